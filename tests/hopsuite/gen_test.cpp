// hopsuite gen end to end: golden bytes for fixed seeds, the promises of
// its options, and clear errors for options that cannot be met.
#include <gtest/gtest.h>

#include <set>

#include "hopsuite/input/generator.hpp"
#include "support/graphs.hpp"
#include "hopsuite/input/rng.hpp"
#include "solvers/solvers.hpp"
#include "suite_util.hpp"
#include "hopsuite/input/validate.hpp"

namespace hop::test {
namespace {

namespace input = hopsuite::input;

using hopsuite::input::GenOptions;

// Compares the whole of stdout with a stored file, so a change in the order of the random draws,
// in spacing or in the final line end fails here even when the new graph would be just as good.
TEST(Gen, WritesTheGoldenBytesForFixedSeeds) {
  struct Row {
    std::vector<std::string> args;
    std::string golden;
    // Rows that leave this out demand an empty stderr, so an unexpected warning fails the test
    // too.
    std::string err = "";
  };
  // The last row asks for n = 5 and m = 10 without cycles, loops or parallel edges. That is 5 * 4
  // / 2 = 10, so each possible pair must be used exactly once.
  const std::vector<Row> rows = {
      {{}, "gen-default.in"},
      {{"-n", "8", "-m", "12", "-k", "3", "--seed", "42"}, "gen-n8-m12-k3-seed42.in"},
      {{"-n", "6", "-m", "7", "-k", "5", "--unit", "--plant", "--seed", "7"}, "gen-unit-plant-seed7.in"},
      // A planted walk with k >= n: the references answer -1 by their guard, and gen says so.
      {{"-n", "4", "-m", "10", "-k", "6", "--cycles", "--self-loops", "--parallel", "--plant", "--seed", "9"},
       "gen-cycles-loops-parallel-plant-seed9.in",
       "hopsuite: gen: warning: the planted walk has k = 6 >= n = 4 hops; the reference solvers answer -1 on "
       "this input by their hop-count guard\n"},
      {{"-n", "5", "-m", "10", "-k", "4", "--min-weight", "-5", "--max-weight", "5", "--seed", "3"},
       "gen-complete-dag-seed3.in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.golden);
    std::vector<std::string> args{"gen"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = hopsuite(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, slurp(source_path("tests/hopsuite/golden/" + row.golden)));
  }
}

// The warning is given exactly when k >= n, where hopheap's guard answers -1.
TEST(Gen, WarnsWhenThePlantedWalkMeetsTheHopCountGuard) {
  // The four pairs sit on both sides of k = n. With n = 1 the one possible edge is the self-loop 1
  // to 1, so six edges fit only because parallel edges and self-loops are both allowed.
  for (const auto& [n, k] : std::vector<std::pair<int, int>>{{3, 2}, {3, 3}, {3, 4}, {1, 1}}) {
    SCOPED_TRACE(::testing::Message() << "n " << n << " k " << k);
    const RunResult r = hopsuite({"gen", "-n", std::to_string(n), "-m", "6", "-k", std::to_string(k), "--cycles",
                                  "--self-loops", "--parallel", "--plant"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.empty(), k < n) << r.err;
    // Ties the warning to what the solver really prints: below the guard the planted walk has to
    // give an answer other than -1.
    EXPECT_EQ(run_entry(solvers::hopheap, r.out) == "-1\n", k >= n) << r.out;
  }
}

TEST(Gen, HelpSaysWhichOptionsLeaveTheDataModel) {
  const RunResult r = hopsuite({"gen", "--help"});
  EXPECT_EQ(r.status, 0);
  // The help wraps its lines, so a phrase may be split across two of them. Joining the words with
  // single blanks lets the searches below ignore where the breaks fall.
  std::string text;  // the help with its line breaks undone
  for (const auto& w : words(r.out)) text += w + " ";
  EXPECT_NE(text.find("--cycles and --self-loops produce inputs that check rejects"), std::string::npos) << r.out;
  EXPECT_NE(text.find("the reference solvers answer -1 by their hop-count guard"), std::string::npos) << r.out;
}

TEST(Gen, SameSeedSameBytesOtherSeedOtherBytes) {
  const std::vector<std::string> args{"gen", "-n", "30", "-m", "60", "-k", "7", "--plant"};
  // Each call extends its own copy of the arguments, so the seed is the sole difference between
  // runs.
  auto with_seed = [&](const char* seed) {
    auto a = args;
    a.insert(a.end(), {"--seed", seed});
    return hopsuite(a).out;
  };
  EXPECT_EQ(with_seed("5"), with_seed("5"));
  EXPECT_NE(with_seed("5"), with_seed("6"));
}

// The random draws are plain integer arithmetic: these values hold on every
// machine. They were computed apart from this code, from the published
// definitions of splitmix64 and xoshiro256**.
TEST(Gen, RandomDrawsAreFixedArithmetic) {
  hopsuite::input::Rng raw(1);
  EXPECT_EQ(raw.next(), 0xb3f2af6d0fc710c5ULL);
  EXPECT_EQ(raw.next(), 0x853b559647364ceaULL);
  EXPECT_EQ(raw.next(), 0x92f89756082a4514ULL);
  // Seed 0 must work as well: xoshiro256** would stay at zero forever from an all-zero state, and
  // the splitmix64 step in between prevents that.
  EXPECT_EQ(hopsuite::input::Rng(0).next(), 0x99ec5f36cb75f2b4ULL);

  // The draws, the shuffle and the small range all read one stream in this order. If an earlier
  // step used up more or fewer raw values, the later expectations would fail too.
  hopsuite::input::Rng rng(1);
  std::vector<std::uint64_t> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(rng.below(1000));
  EXPECT_EQ(draws, (std::vector<std::uint64_t>{557, 522, 900, 383}));
  std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8};
  rng.shuffle(items);
  EXPECT_EQ(items, (std::vector<int>{1, 6, 8, 2, 5, 3, 7, 4}));
  std::vector<std::int64_t> small;
  // Both ends of the range are included: -3 and 3 each turn up in the expected values.
  for (int i = 0; i < 8; ++i) small.push_back(rng.between(-3, 3));
  EXPECT_EQ(small, (std::vector<std::int64_t>{-2, 2, 2, 3, 1, -2, -3, 2}));
}

std::string hopheap_on(const hopsuite::input::Problem& p) {
  return run_entry(solvers::hopheap, hopsuite::input::to_text(p));
}

// Draws random options that can be met, generates a graph from each and checks the result against
// the options themselves, with no stored output.
TEST(Gen, KeepsEveryPromiseOfItsOptions) {
  // The fixed seed makes the same 400 rounds run every time, so a failure can be repeated.
  hopsuite::input::Rng pick(2024);
  for (int round = 0; round < 400; ++round) {
    input::GenOptions o;
    o.seed = pick.next();
    o.n = static_cast<std::int32_t>(pick.between(1, 12));
    o.cycles = pick.chance(1, 3);
    o.self_loops = pick.chance(1, 4);
    o.parallel = pick.chance(1, 3);
    o.weights.unit = pick.chance(1, 4);
    o.weights.min = static_cast<std::int32_t>(pick.between(-5, 5));
    // Built upwards from the minimum, so the range is never empty.
    o.weights.max = o.weights.min + static_cast<std::int32_t>(pick.between(0, 20));
    const std::uint64_t n = static_cast<std::uint64_t>(o.n);
    // The number of distinct edges that fit. For n = 4 it is 6 without cycles and 12 with them,
    // and self-loops add 4 more.
    const std::uint64_t room = (o.cycles ? n * (n - 1) : n * (n - 1) / 2) + (o.self_loops ? n : 0);
    if (room == 0) continue;
    // With parallel edges m may reach twice the room, and beyond the room repeated pairs are
    // unavoidable.
    o.m = static_cast<std::int32_t>(pick.between(0, o.parallel ? 2 * static_cast<std::int64_t>(room)
                                                                : static_cast<std::int64_t>(room)));
    // Without cycles a walk cannot repeat a vertex, so it has at most n - 1 hops.
    o.k = static_cast<std::int32_t>(pick.between(0, o.cycles ? o.m : std::min(o.m, o.n - 1)));
    o.plant = pick.chance(1, 2) && (o.k == 0 || o.n > 1 || o.self_loops);
    SCOPED_TRACE(::testing::Message() << "seed " << o.seed << " n " << o.n << " m " << o.m << " k " << o.k
                                      << " cycles " << o.cycles << " loops " << o.self_loops
                                      << " parallel " << o.parallel << " plant " << o.plant);
    const hopsuite::input::Problem p = hopsuite::input::generate(o);
    ASSERT_EQ(p.edges.size(), static_cast<std::size_t>(o.m));
    EXPECT_EQ(p.n, o.n);
    EXPECT_EQ(p.k, o.k);
    std::set<std::pair<int, int>> pairs;
    for (const auto& e : p.edges) {
      EXPECT_TRUE(e.u >= 1 && e.u <= o.n && e.v >= 1 && e.v <= o.n);
      if (!o.self_loops) {
        EXPECT_NE(e.u, e.v);
      }
      // Unit weights override the drawn range, which may not even contain 1, as with -5 to -3.
      if (o.weights.unit) {
        EXPECT_EQ(e.w, 1);
      }
      if (!o.weights.unit) {
        EXPECT_TRUE(e.w >= o.weights.min && e.w <= o.weights.max) << e.w;
      }
      // The set merges repeated pairs, so its size equals the edge count only when no pair occurs
      // twice.
      pairs.insert({e.u, e.v});
    }
    if (!o.parallel) {
      EXPECT_EQ(pairs.size(), p.edges.size()) << "parallel edges";
    }
    hopsuite::input::Bounds bounds;
    bounds.min_weight = o.weights.unit ? 1 : o.weights.min;
    bounds.max_weight = o.weights.unit ? 1 : o.weights.max;
    // Cycles and self-loops lie outside the data model, so the validator is asked only about
    // graphs without them. Parallel edges stay in, since it must accept those.
    if (!o.cycles && !o.self_loops) {
      EXPECT_TRUE(hopsuite::input::check_input(hopsuite::input::to_text(p), bounds).valid()) << hopsuite::input::to_text(p);
    }
    if (o.plant && !o.cycles && o.k < o.n) {
      EXPECT_NE(hopheap_on(p), "-1\n") << hopsuite::input::to_text(p);
    }
  }
}

// If vertices were numbered in topological order, no edge would go from a higher number to a lower
// one, and in reverse order all 200 would. A random numbering gives about 100, and the limits
// leave wide room around that.
TEST(Gen, VertexNumbersDoNotFollowTheHiddenOrder) {
  input::GenOptions o;
  o.n = 40;
  o.m = 200;
  int backwards = 0;
  for (const auto& e : hopsuite::input::generate(o).edges) backwards += e.u > e.v;
  EXPECT_GT(backwards, 40);
  EXPECT_LT(backwards, 160);
}

TEST(Gen, OptionsThatCannotBeMetAreClearErrors) {
  struct Row {
    std::vector<std::string> args;
    std::string fragment;
  };
  // The second row breaks two rules, as k = 3 is above m = 2 as well as not below n = 3, and the
  // message must still name the limit on k.
  const std::vector<Row> rows = {
      {{"-n", "3", "-m", "4"}, "m = 4 edges do not fit: at most 3 distinct pairs"},
      {{"-n", "3", "-m", "2", "-k", "3", "--plant"}, "k must be below n"},
      {{"-n", "5", "-m", "2", "-k", "3", "--plant"}, "only m = 2 edges"},
      {{"-n", "0"}, "n must be at least 1"},
      {{"-n", "1", "-m", "1"}, "allow --self-loops"},
      {{"--min-weight", "5", "--max-weight", "4"}, "--min-weight is above --max-weight"},
      {{"-k", "-1"}, "k must be at least 0"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"gen"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = hopsuite(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // A search from the end limited to position 0 matches only a prefix.
    EXPECT_EQ(r.err.rfind("hopsuite: gen: ", 0), 0u);
    EXPECT_NE(r.err.find(row.fragment), std::string::npos);
  }
  // Option values that are not numbers of their kind are refused as they stand.
  for (const auto& [args, fragment] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-n", "x"}, "'x' is not a whole number"},
           {{"-m", "4294967297"}, "'4294967297' is not a whole number from -2147483648 to 2147483647"},
           {{"--max-weight", "1e400"}, "'1e400' is not a whole number"},
           {{"--seed", "-1"}, "'-1' is not a seed"},
           {{"--seed", "100000000000000000000"}, "is not a seed"}}) {
    // 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits, and the long seed is above
    // the largest 64-bit value. Both must be refused, not wrapped.
    std::vector<std::string> a{"gen"};
    a.insert(a.end(), args.begin(), args.end());
    const RunResult bad = hopsuite(a);
    SCOPED_TRACE(bad.err);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find(fragment), std::string::npos);
  }
}

TEST(Gen, LargeInputsAreQuick) {
  // About 5 * 10^9 pairs are possible here, too many to list and more than 32 bits can count.
  const RunResult r = hopsuite({"gen", "-n", "100000", "-m", "300000", "-k", "20", "--plant"});
  EXPECT_EQ(r.status, 0);
  // One header line and 300000 edge lines.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 300001);
}

}  // namespace
}  // namespace hop::test
