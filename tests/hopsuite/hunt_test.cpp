// hopsuite hunt: the shrinker through its interface, and the command end
// to end on every program.
#include <gtest/gtest.h>

#include "support/graphs.hpp"
#include "solvers/solvers.hpp"
#include "hopsuite/outcome.hpp"
#include "hopsuite/suite.hpp"
#include "suite_util.hpp"
#include "support/table.hpp"

namespace hop::test {
namespace {

// The minimal input printed between "minimal input (...):" and the blank line.
std::string minimal_input(const std::string& out) {
  const auto start = out.find("):\n", out.find("minimal input ("));
  if (start == std::string::npos) return "";
  const auto end = out.find("\n\n", start + 3);
  return out.substr(start + 3, end + 1 - (start + 3));
}

struct Parsed {
  std::int32_t n = 0, k = 0;
  std::vector<Triple> edges;
};

Parsed parse(const std::string& input) {
  std::istringstream in(input);
  Parsed p;
  std::size_t m = 0;
  in >> p.n >> m >> p.k;
  for (std::size_t i = 0; i < m; ++i) {
    Triple t{};
    in >> t.u >> t.v >> t.w;
    p.edges.push_back(t);
  }
  return p;
}

std::string text(const Parsed& p) {
  TestGraph g;
  g.n = p.n;
  g.k = p.k;
  g.edges = p.edges;
  return to_input(g);
}

bool tokens_differ(Entry variant, const std::string& input) {
  return words(run_entry(solvers::hopheap, input)) != words(run_entry(variant, input));
}

// No single step of the shrinker makes the input smaller while the variant still differs.
void expect_one_minimal(Entry variant, const Parsed& p) {
  for (std::size_t i = 0; i < p.edges.size(); ++i) {
    Parsed c = p;
    c.edges.erase(c.edges.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_FALSE(tokens_differ(variant, text(c))) << "edge " << i + 1 << " can go";
  }
  if (p.k > 0) {
    Parsed c = p;
    c.k = p.k - 1;
    EXPECT_FALSE(tokens_differ(variant, text(c))) << "k can be smaller";
  }
  for (std::int32_t v = 1; v <= p.n && p.n > 1; ++v) {
    Parsed c;
    c.n = p.n - 1;
    c.k = p.k;
    for (const Triple& e : p.edges) {
      if (e.u != v && e.v != v) c.edges.push_back({e.u > v ? e.u - 1 : e.u, e.v > v ? e.v - 1 : e.v, e.w});
    }
    EXPECT_FALSE(tokens_differ(variant, text(c))) << "vertex " << v << " can go";
    if (c.k > 0) {
      --c.k;
      EXPECT_FALSE(tokens_differ(variant, text(c))) << "vertex " << v << " can go with one hop";
    }
  }
  for (std::size_t i = 0; i < p.edges.size(); ++i) {
    if (p.edges[i].w <= 1) continue;
    Parsed c = p;
    c.edges[i].w = 1;
    EXPECT_FALSE(tokens_differ(variant, text(c))) << "weight of edge " << i + 1 << " can be 1";
  }
}

TEST(Hunt, FindsAndShrinksADifferenceForEverySeparableVariant) {
  // Every variant but the copies that differ only by the line end.
  std::vector<std::pair<std::string, Entry>> variants;
  for (const solvers::Program& p : solvers::all_programs()) {
    const auto* kin = hopsuite::kinship_of(p.name);
    if (p.role == solvers::Role::variant && !(kin && kin->line_end_only)) variants.emplace_back(p.name, p.entry);
  }
  for (const auto& [name, entry] : variants) {
    for (const char* seed : {"1", "7"}) {
      SCOPED_TRACE(name + " seed " + seed);
      const RunResult r = hopsuite({"hunt", name, "--compare", "tokens", "--seed", seed});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find(name + " against hopheap (compare: tokens, seed " + seed + "): differs on test "),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("confirmed by the executables in "), std::string::npos);
      const std::string input = minimal_input(r.out);
      ASSERT_FALSE(input.empty()) << r.out;
      const RunResult ref = run_process(program_path("hopheap"), {}, input);
      const RunResult got = run_process(program_path(name), {}, input);
      EXPECT_NE(words(ref.out), words(got.out)) << input;
      EXPECT_NE(r.out.find("\nhopheap:"), std::string::npos);
      EXPECT_EQ(hopsuite({"check"}, input).status, 0) << input;
      expect_one_minimal(entry, parse(input));
    }
  }
}

TEST(Hunt, UnitWeightsStayUnitWhileShrinking) {
  const RunResult r = hopsuite({"hunt", "gatescan-indexorder", "--compare", "tokens", "--seed", "3", "--unit"});
  ASSERT_EQ(r.status, 0) << r.out;
  const Parsed p = parse(minimal_input(r.out));
  for (const Triple& e : p.edges) EXPECT_EQ(e.w, 1);
}

TEST(Hunt, BareProgramsDifferOnlyInTheLineEnd) {
  for (const hopsuite::Kinship& kin : hopsuite::kinships()) {
    if (!kin.line_end_only) continue;
    const std::string name(kin.program);
    SCOPED_TRACE(name);
    const RunResult exact = hopsuite({"hunt", name});
    ASSERT_EQ(exact.status, 0) << exact.out;
    EXPECT_EQ(minimal_input(exact.out), "1 0 0\n");  // the smallest valid input there is
    EXPECT_NE(exact.out.find("hopheap:" + std::string(name.size() - 6, ' ') + "\"0\\n\"\n" + name + ": \"0\"\n"),
              std::string::npos)
        << exact.out;
    EXPECT_NE(exact.out.find("note: the two differ only in whitespace"), std::string::npos);

    const RunResult tokens = hopsuite({"hunt", name, "--compare", "tokens", "--tests", "20000"});
    EXPECT_EQ(tokens.status, 1);
    EXPECT_NE(tokens.out.find("no difference found: " + name + " against hopheap (compare: tokens, seed 1), 20000 tests"),
              std::string::npos)
        << tokens.out;
    EXPECT_NE(tokens.out.find("a token comparison never tells them apart"), std::string::npos);
  }
}

TEST(Hunt, ReferenceSolversShowNoDifference) {
  for (const solvers::Program& p : solvers::all_programs()) {
    if (p.role != solvers::Role::reference || p.name == solvers::kReferenceAnswer) continue;
    const std::string name(p.name);
    SCOPED_TRACE(name);
    const RunResult r = hopsuite({"hunt", name, "--tests", "20000", "--max-n", "7"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("no difference found: " + name + " against hopheap (compare: exact bytes"),
              std::string::npos)
        << r.out;
  }
  EXPECT_NE(hopsuite({"hunt", "depthcheck", "--tests", "10"}).out.find("held to unit weights only"),
            std::string::npos);
}

TEST(Hunt, IsReproducible) {
  const std::vector<std::string> args{"hunt", "cheapfirst", "--compare", "tokens", "--seed", "11", "--no-confirm"};
  const RunResult a = hopsuite(args);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, hopsuite(args).out);
  EXPECT_EQ(a.out.find("confirmed"), std::string::npos);
}

TEST(Hunt, AnExecutableThatDisagreesWithItsInMemoryTwinIsReported) {
  TempDir bin;
  link_real_programs(bin, {"hopheap-total"});
  write_script(bin, "hopheap-total", "printf 42");
  const RunResult r = hopsuite({"hunt", "hopheap-total", "--compare", "tokens", "--bin", bin.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("NOT CONFIRMED by the executables:\n  the executable hopheap-total wrote \"42\""),
            std::string::npos)
      << r.out;

  TempDir empty;
  const RunResult missing = hopsuite({"hunt", "cheapfirst", "--bin", empty.path().string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("hopheap not found in " + empty.path().string()), std::string::npos) << missing.out;
}

TEST(Hunt, SecondsIsAHardLimitAndTheExhaustiveSolversStayWithinMemory) {
  // Before the bound, the first took 24 s and the second reached 14 GB.
  for (const std::string& name : names_of({solvers::Family::exhaustive})) {
    const char* program = name.c_str();
    SCOPED_TRACE(program);
    hopsuite::Limits limits;
    limits.seconds = 30;
    limits.memory_mib = 1024;
    const hopsuite::Outcome o = hopsuite::run_supervised(
        program_path("hopsuite"), "hopsuite", "", limits,
        {"hunt", program, "--max-n", program == std::string("lexorders") ? "12" : "30", "--seconds", "2"});
    EXPECT_EQ(o.kind, hopsuite::OutcomeKind::failure) << o.reason;  // status 1: nothing found
    EXPECT_LT(o.seconds, 15);
    EXPECT_NE(o.out.find(std::string("(") + program + " costs "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("no difference found"), std::string::npos) << o.out;
  }
}

TEST(Hunt, MinNAndMinKHoldWhileShrinking) {
  for (const char* variant : {"gatescan-capped", "gatescan-fewest", "cheapfirst", "hopheap-total"}) {
    SCOPED_TRACE(variant);
    const RunResult r = hopsuite({"hunt", variant, "--compare", "tokens", "--min-n", "4", "--min-k", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Parsed p = parse(minimal_input(r.out));
    EXPECT_GE(p.n, 4);
    EXPECT_GE(p.k, 2);
    EXPECT_NE(r.out.find("confirmed by the executables"), std::string::npos);
  }
}

TEST(Hunt, OutWritesOnlyANewFile) {
  TempDir dir;
  const std::string file = dir / "found.in";
  const RunResult r = hopsuite({"hunt", "cheapfirst", "--compare", "tokens", "--out", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file), minimal_input(r.out));
  EXPECT_NE(r.out.find("written to " + file + "\n"), std::string::npos);

  // An existing file, the setter's or not, is refused before any search.
  spit(dir / "mine.in", "setter's own\n");
  for (const std::string& taken : {file, dir / "mine.in"}) {
    const std::string before = slurp(taken);
    const RunResult again = hopsuite({"hunt", "cheapfirst", "--compare", "tokens", "--out", taken});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "hopsuite: hunt: --out: " + taken +
                             " already exists; a new file is never written over another, name a new one\n");
    EXPECT_EQ(slurp(taken), before);
  }
  const RunResult nowhere = hopsuite({"hunt", "cheapfirst", "--out", dir / "no/such/folder.in"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("no folder " + dir / "no/such"), std::string::npos) << nowhere.err;
  // Nothing else was left in the folder: no temporary files.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u);
}

TEST(Hunt, BadRequestsAreClearErrors) {
  struct Row {
    std::vector<std::string> args;
    std::string fragment;
  };
  const std::vector<Row> rows = {
      {{"hunt", "hopheap"}, "hopheap is the reference"},
      {{"hunt", "nosuch"}, "unknown program \"nosuch\"; one of: hopheap, hopsweep"},
      {{"hunt", "cheapfirst", "--max-weight", "1073741823"}, "below INF"},
      {{"hunt", "cheapfirst", "--min-weight", "5", "--max-weight", "2"}, "--min-weight is above --max-weight"},
      {{"hunt", "cheapfirst", "--compare", "bytes"}, "--compare"},
      {{"hunt"}, "program"},
      {{"hunt", "cheapfirst", "--min-n", "9", "--max-n", "8"}, "--min-n and --min-k must not exceed the largest n, 8"},
      {{"hunt", "lexorders", "--min-k", "11", "--max-n", "30"}, "the largest n, 10 for lexorders"},
      {{"hunt", "cheapfirst", "--seconds", "nan"}, "'nan' is not a number of seconds (0 or more"},
      {{"hunt", "cheapfirst", "--seconds", "-1"}, "'-1' is not a number of seconds"},
      {{"hunt", "cheapfirst", "--seed", "-1"}, "'-1' is not a seed: a whole number from 0 to 18446744073709551615"},
      {{"hunt", "cheapfirst", "--seed", "100000000000000000000"}, "is not a seed"},
      {{"hunt", "cheapfirst", "--max-weight", "1e400"}, "'1e400' is not a whole number from -2147483648 to 2147483647"},
  };
  for (const Row& row : rows) {
    const RunResult r = hopsuite(row.args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(row.fragment), std::string::npos);
  }
}

}  // namespace
}  // namespace hop::test
