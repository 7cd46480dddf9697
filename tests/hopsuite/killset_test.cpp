// hopsuite killset: the model (judging, cover, confirmation) in memory, and
// the command end to end on setters' folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>

#include "hopsuite/stress/killset.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "suite_util.hpp"
#include "hopsuite/input/validate.hpp"

namespace hop::test {
namespace {

// Keeps the order of solvers::all_programs(). The loops below take their programs from there, so
// one added to that table is tested with no new name here; only the total of 15 in the
// expectations check has to follow.
std::vector<std::string> names_with(solvers::Role role) {
  std::vector<std::string> names;
  for (const solvers::Program& p : solvers::all_programs()) {
    if (p.role == role) names.emplace_back(p.name);
  }
  return names;
}
// Both lists are filled during static initialization, before a test body runs, so
// solvers::all_programs() has to be usable that early.
const std::vector<std::string> kReferences = names_with(solvers::Role::reference);
const std::vector<std::string> kVariants = names_with(solvers::Role::variant);

// Looks at one folder level only and takes the stems of its .in files. A directory iterator gives
// no fixed order, hence the sort. It compares text, which matches number order while names have
// two digits: "02" comes before "10", but "100" would come before "11".
std::vector<std::string> test_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".in") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Checks the written folder against the real executables and not against the model that chose the
// tests. The kill sets are worked out again here from process output, then compared with
// expectations.txt and with the printed matrix.
TEST(Killset, ItsTestsKillEveryVariantWhenTheRealProgramsRunOnThem) {
  TempDir dir;
  const std::string out = dir / "tests";
  const RunResult r = hopsuite({"killset", "--out", out});
  // An assertion and not an expectation, because everything below reads the folder this run wrote.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  const auto names = test_names(out);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "01");
  // Kill sets by program: token_kills compares whitespace-separated words, exact_kills the raw
  // bytes. A program that kills nowhere gets no entry while the sets are filled; operator[]
  // supplies an empty set for it further down.
  std::map<std::string, std::set<std::string>> token_kills, exact_kills;
  for (const std::string& t : names) {
    SCOPED_TRACE(t);
    const std::string input = slurp(out + "/" + t + ".in");
    const std::string answer = slurp(out + "/" + t + ".ans");
    EXPECT_EQ(hopsuite({"check"}, input).status, 0) << input;
    // The .ans file has to be what hopheap prints, byte for byte, so the comparisons below can use
    // it as the reference output.
    EXPECT_EQ(run_process(program_path("hopheap"), {}, input).out, answer);
    for (const std::string& p : kReferences) {
      const RunResult got = run_process(program_path(p), {}, input);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.out, answer) << p;  // every reference writes exactly the answer
    }
    for (const std::string& p : kVariants) {
      const RunResult got = run_process(program_path(p), {}, input);
      // A run that ends with a nonzero status counts as killed under both checks, whatever it
      // printed. Otherwise "2" against "2\n" is a kill only for the exact check, since both hold
      // the single word 2.
      if (got.status != 0 || words(got.out) != words(answer)) token_kills[p].insert(t);
      if (got.status != 0 || got.out != answer) exact_kills[p].insert(t);
    }
  }
  const std::set<std::string> all(names.begin(), names.end());
  for (const std::string& p : kVariants) {
    SCOPED_TRACE(p);
    EXPECT_EQ(exact_kills[p], all);  // no variant writes a line end
    // These two differ from the answer in bytes but not in words on the chosen tests, so a token
    // check has to let them through everywhere. Each other variant needs at least one test that
    // kills it by value or by a failed run.
    if (p == "hopheap-bare" || p == "hopsweep-bare") {
      EXPECT_TRUE(token_kills[p].empty());
    } else {
      EXPECT_FALSE(token_kills[p].empty());
    }
  }
  // The two programs must be killed by the same tests, not merely by equally many; the report says
  // further down that they answer alike on every input.
  EXPECT_EQ(token_kills["gatescan-blankfill"], token_kills["gatescan-allsources"]);

  const auto expectations = lines_of(slurp(out + "/expectations.txt"));
  std::map<std::string, std::string> role;
  for (const std::string& line : expectations) {
    // Blank lines and comment lines carry no entry; each other line is a program name and its
    // role.
    if (line.empty() || line[0] == '#') continue;
    const auto w = words(line);
    // Stops the test before w[1] is read from a line that has no second word.
    ASSERT_EQ(w.size(), 2u) << line;
    role[w[0]] = w[1];
  }
  // References and variants together. The size is taken before the two loops because role[p]
  // inserts an entry for a name that is not there, which would hide a gap in the count.
  EXPECT_EQ(role.size(), 15u);
  for (const std::string& p : kReferences) EXPECT_EQ(role[p], "reference");
  for (const std::string& p : kVariants) EXPECT_EQ(role[p], "variant");

  // The printed matrix and its two verdicts.
  EXPECT_NE(r.out.find("kill matrix from the executables in "), std::string::npos);
  // The report mixes prose with matrix rows. A row is recognised by its second word, the role, and
  // other lines are passed over.
  for (const std::string& line : lines_of(r.out)) {
    const auto w = words(line);
    if (w.size() < 2 || (w[1] != "variant" && w[1] != "reference")) continue;
    if (w[0] == "hopheap-bare" || w[0] == "hopsweep-bare") {
      // "survives" has 8 letters, so the last 8 characters of the row must be that verdict. The
      // row holds a program name longer than that, so the subtraction cannot wrap around.
      EXPECT_EQ(line.substr(line.size() - 8), "survives") << line;
    } else if (w[1] == "variant") {
      EXPECT_EQ(line.find("survives"), std::string::npos) << line;
    } else {
      EXPECT_NE(line.find("agrees on every test"), std::string::npos) << line;
    }
  }
  EXPECT_NE(r.out.find("gatescan-blankfill answers as gatescan-allsources on every input"), std::string::npos);
  EXPECT_NE(r.out.find("an exact-output check kills them on every test, a token-comparing check on none"),
            std::string::npos);

  // Reproducible: a second run into its own folder replaces its own files.
  const std::string first = slurp(out + "/01.in");
  // Runs without --force into a folder that is no longer empty. It is accepted because the files
  // there are on record and unchanged, and the same default seed gives the same tests under the
  // same names.
  ASSERT_EQ(hopsuite({"killset", "--out", out}).status, 0);
  EXPECT_EQ(slurp(out + "/01.in"), first);
  EXPECT_EQ(test_names(out), names);
}

// ---- the model, in memory ----

using hopsuite::stress::KillTest;
using hopsuite::stress::Mask;

// Turns program names into the bit set the model works with, one bit per program, so that the
// tables below can be written with names. An empty set gives 0.
Mask mask_of(const std::set<std::string>& names) {
  Mask m = 0;
  for (const std::string& n : names) m |= hopsuite::stress::bit_of(n);
  return m;
}

hopsuite::Outcome answer(const std::string& out) {
  hopsuite::Outcome o;
  o.kind = hopsuite::OutcomeKind::answer;
  o.out = out;
  return o;
}

// Leaves kind at its default, so the tables below rely on a default Outcome counting as a failed
// run. The reason is only text here.
hopsuite::Outcome failure() {
  hopsuite::Outcome o;
  o.reason = "input ends early";
  return o;
}

// Judging: which variants a test kills under each check, which references it
// catches disagreeing. Every row starts from a test on which hopheap writes
// "2\n", the references what they must, and every variant "2".
TEST(KillsetModel, JudgesEachProgramAgainstTheReference) {
  // One judged test: how its outcomes depart from the common start, and the three masks judge must
  // derive from them.
  struct Row {
    std::string what;
    std::map<std::string, std::optional<std::string>> changes;  // nullopt: the run fails
    std::set<std::string> token, exact, disagreeing;
  };
  const std::set<std::string> all_variants(kVariants.begin(), kVariants.end());
  // Works on a copy, so all_variants stays whole for the other rows.
  auto all_but = [&](const std::string& p) {
    auto s = all_variants;
    s.erase(p);
    return s;
  };
  // In the no-walk row hopheap writes -1, so every "2" is a wrong value and depthcheck's unchanged
  // "1\n" disagrees. In the last row hopheap fails: programs that fail too count as agreeing,
  // which spares cheapfirst, while each variant that still answers "2" is killed under both
  // checks.
  const std::vector<Row> rows = {
      {"variants differ by the line end only", {}, {}, all_variants, {}},
      {"another value", {{"gatescan-capped", "3"}}, {"gatescan-capped"}, all_variants, {}},
      {"a failed run", {{"cheapfirst", std::nullopt}}, {"cheapfirst"}, all_variants, {}},
      {"the same bytes", {{"hopheap-bare", "2\n"}}, {}, all_but("hopheap-bare"), {}},
      {"the same token in other bytes", {{"gatescan-fewest", " 2 \n"}}, {}, all_variants, {}},
      {"a reference with another value", {{"hopsweep", "3\n"}}, {}, all_variants, {"hopsweep"}},
      {"a reference without its line end", {{"lexorders", "2"}}, {}, all_variants, {"lexorders"}},
      {"depthcheck must write 1, not the value", {{"depthcheck", "2\n"}}, {}, all_variants, {"depthcheck"}},
      {"no walk: depthcheck must write -1",
       {{"hopheap", "-1\n"}, {"hopsweep", "-1\n"}, {"subsettable", "-1\n"}, {"lexorders", "-1\n"}},
       all_variants, all_variants, {"depthcheck"}},
      {"every reference fails alike",
       {{"hopheap", std::nullopt}, {"hopsweep", std::nullopt}, {"subsettable", std::nullopt},
        {"lexorders", std::nullopt}, {"depthcheck", std::nullopt}, {"cheapfirst", std::nullopt}},
       all_but("cheapfirst"), all_but("cheapfirst"), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the outcomes are filled in; the problem and its input stay empty, as the expected masks
    // follow from the outcomes alone.
    KillTest t;
    // The outcomes go in by position, in the order of all_programs(), so one is pushed for each
    // program, changed or not. Leaving one out would shift the results of those after it.
    for (const auto& p : solvers::all_programs()) {
      const std::string name(p.name);
      const auto change = row.changes.find(name);
      if (change != row.changes.end()) {
        t.outcomes.push_back(change->second ? answer(*change->second) : failure());
      } else {
        // depthcheck starts from "1\n" because it is judged on whether there is a walk and not on
        // its value. The variants' "2" without a line end is what makes each of them an exact kill
        // from the start.
        t.outcomes.push_back(answer(name == "depthcheck" ? "1\n" : p.role == solvers::Role::reference ? "2\n" : "2"));
      }
    }
    hopsuite::stress::judge(t);
    EXPECT_EQ(t.token_kills, mask_of(row.token));
    EXPECT_EQ(t.exact_kills, mask_of(row.exact));
    EXPECT_EQ(t.disagreeing, mask_of(row.disagreeing));
  }
}

// Builds a pool entry straight from its masks, without running a program. Only n is set in the
// problem, to serve as the size that breaks ties; a disagreement is marked on hopsweep, standing
// for any reference.
KillTest pool_test(std::int32_t size, const std::set<std::string>& kills, bool disagreeing = false) {
  KillTest t;
  t.problem.n = size;
  t.token_kills = mask_of(kills);
  t.disagreeing = disagreeing ? hopsuite::stress::bit_of("hopsweep") : 0;
  return t;
}

// Pins the order of choice: most variants still alive, then smaller size, then earlier place in
// the pool. The result lists tests in the order they were picked, not in pool order.
TEST(KillsetModel, GreedyCoverTakesTheLargestKillThenTheSmallestTest) {
  struct Row {
    std::string what;
    std::vector<KillTest> pool;
    // The first number is an index into the pool. The set holds only the variants newly killed by
    // that pick, which can be fewer than the test kills in all.
    std::vector<std::pair<std::size_t, std::set<std::string>>> chosen;  // test, credited
  };
  // In the first row test 1 kills two variants and is taken first. Test 0 then adds nothing, and
  // test 2 adds cheapfirst, so the picks are 1 and 2. In the disagreement row test 0 kills more
  // but is barred, and cheapfirst stays uncovered.
  const std::vector<Row> rows = {
      {"most kills first",
       {pool_test(3, {"gatescan-capped"}), pool_test(5, {"gatescan-capped", "gatescan-fewest"}),
        pool_test(3, {"cheapfirst"})},
       {{1, {"gatescan-capped", "gatescan-fewest"}}, {2, {"cheapfirst"}}}},
      {"the smaller test on equal kills",
       {pool_test(5, {"gatescan-capped"}), pool_test(3, {"gatescan-fewest"})},
       {{1, {"gatescan-fewest"}}, {0, {"gatescan-capped"}}}},
      {"the earlier test on equal size", {pool_test(3, {"gatescan-capped"}), pool_test(3, {"gatescan-capped"})},
       {{0, {"gatescan-capped"}}}},
      {"never a test on which a reference disagrees",
       {pool_test(2, {"gatescan-capped", "cheapfirst"}, true), pool_test(4, {"gatescan-capped"})},
       {{1, {"gatescan-capped"}}}},
      {"credited only with what is still alive",
       {pool_test(3, {"gatescan-capped", "gatescan-fewest"}),
        pool_test(6, {"gatescan-capped", "gatescan-fewest", "cheapfirst"})},
       {{1, {"gatescan-capped", "gatescan-fewest", "cheapfirst"}}}},
      {"nothing to kill", {pool_test(3, {})}, {}},
      {"an empty pool", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // All variants are asked for, though no row's pool can kill them all. The cover therefore has
    // to end once no usable test adds a kill, instead of waiting until the goal is reached.
    const auto got = hopsuite::stress::greedy_cover(row.pool, hopsuite::stress::variant_mask());
    // Both lists are indexed together below, so a different length has to end the test here.
    ASSERT_EQ(got.size(), row.chosen.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].test, row.chosen[i].first);
      EXPECT_EQ(got[i].credited, mask_of(row.chosen[i].second));
    }
  }
}

// A test may go only if the remaining ones still kill everything it kills. Testing both of two
// equal copies against the full list would drop both, so each removal has to count before the next
// is decided.
TEST(KillsetModel, DropsTestsWhoseKillsTheOthersCover) {
  struct Row {
    std::vector<std::set<std::string>> kills;
    std::vector<std::int32_t> kept;  // by n, which numbers the tests here
  };
  // In the first row tests 1 and 3 kill one variant each and test 2 kills both, so only 2 stays.
  // In the last row the single test kills nothing, which counts as covered, and the list ends up
  // empty.
  const std::vector<Row> rows = {
      {{{"gatescan-capped"}, {"gatescan-capped", "cheapfirst"}, {"cheapfirst"}}, {2}},
      {{{"gatescan-capped"}, {"cheapfirst"}}, {1, 2}},
      {{{"gatescan-capped"}, {"gatescan-capped"}}, {1}},  // the later copy goes first
      {{{}}, {}},
  };
  for (const Row& row : rows) {
    std::vector<KillTest> tests;
    // Numbers the tests from 1 through n, so the survivors can be told apart after drop_redundant
    // has changed the vector in place.
    for (std::size_t i = 0; i < row.kills.size(); ++i) tests.push_back(pool_test(static_cast<std::int32_t>(i + 1), row.kills[i]));
    hopsuite::stress::drop_redundant(tests);
    std::vector<std::int32_t> kept;
    for (const KillTest& t : tests) kept.push_back(t.problem.n);
    EXPECT_EQ(kept, row.kept) << ::testing::PrintToString(row.kept);
  }
}

// Plays the part of the real executables with a function that changes two outcomes and passes the
// others through from memory. The two changes must come back as mismatches, and the masks of the
// test must be recomputed from them.
TEST(KillsetModel, ConfirmationJudgesTheRealOutcomesAndNamesEveryMismatch) {
  hopsuite::input::Problem p;
  p.n = 3;
  p.k = 2;
  p.edges = {{1, 2, 1}, {2, 3, 1}};
  // evaluate runs the programs in memory and judges them. The next check makes sure no reference
  // disagrees yet, so that a later disagreement can only come from confirm.
  std::vector<KillTest> tests{hopsuite::stress::evaluate(p)};
  ASSERT_EQ(tests[0].disagreeing, 0u);
  const auto mismatches = hopsuite::stress::confirm(tests, [](const solvers::Program& prog, const std::string& input) {
    if (prog.name == "hopsweep") return answer("5\n");
    if (prog.name == "hopheap-bare") return failure();
    return hopsuite::outcome_in_memory(prog, input);
  });
  // Two of the programs were altered, so two mismatches are due. Each holds an index into
  // all_programs() and both outcomes, and they come in that table's order.
  ASSERT_EQ(mismatches.size(), 2u);
  EXPECT_EQ(solvers::all_programs()[mismatches[0].program].name, "hopsweep");
  EXPECT_EQ(mismatches[0].real.out, "5\n");
  EXPECT_EQ(mismatches[0].in_memory.out, "1\n");
  EXPECT_EQ(solvers::all_programs()[mismatches[1].program].name, "hopheap-bare");
  // The masks now follow the real outcomes: hopsweep's "5\n" against hopheap's "1\n" is a
  // disagreement, and the failed hopheap-bare is a token kill, which its lacking line end alone
  // would not make it.
  EXPECT_EQ(tests[0].disagreeing, mask_of({"hopsweep"}));
  EXPECT_NE(tests[0].token_kills & mask_of({"hopheap-bare"}), 0u);
}

// What the whole model promises, for a few seeds: valid unit-weight tests
// with k >= 1, no reference disagreeing, nothing redundant, and every
// variant but the two -bare ones killed under a token check.
TEST(KillsetModel, BuildsAValidCoverOfTheVariants) {
  for (const std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    // The seed, the pool and the bounds are all given here, so each round builds its set from
    // stated values and not from the command's defaults.
    const hopsuite::stress::KillSet set = hopsuite::stress::build_kill_set({.seed = seed, .pool = 1500, .bounds = hopsuite::stress::kill_bounds(6)});
    EXPECT_EQ(set.fault_count, 0u);
    ASSERT_FALSE(set.tests.empty());
    Mask killed = 0;
    for (std::size_t i = 0; i < set.tests.size(); ++i) {
      const KillTest& t = set.tests[i];
      EXPECT_TRUE(hopsuite::input::check_input(t.input).valid()) << t.input;
      EXPECT_TRUE(hopsuite::input::unit_weights(t.problem));
      EXPECT_GE(t.problem.k, 1);
      EXPECT_EQ(t.disagreeing, 0u);
      Mask others = 0;
      // Gathers the kills of every test but this one. If this test kills 011 and the others
      // together 110, the check below leaves 001, a variant only this test kills. A result of 0
      // would mean the test could be dropped.
      for (std::size_t j = 0; j < set.tests.size(); ++j) others |= j == i ? 0 : set.tests[j].token_kills;
      EXPECT_NE(t.token_kills & ~others, 0u) << "redundant: " << t.input;
      killed |= t.token_kills;
    }
    // Equality works both ways: no other variant may survive, and neither -bare program may be
    // killed by a token check.
    EXPECT_EQ(killed, hopsuite::stress::variant_mask() & ~mask_of({"hopheap-bare", "hopsweep-bare"}));
  }
}

// ---- the folder is the setter's ----

// Every name in the folder with its bytes ("-> target" for a link).
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // A link is recorded by its target and not by what it points to, so replacing a link with a
    // copy of the file shows up as a change. The map sorts by name, so two snapshots can be
    // compared directly.
    s[e.path().filename().string()] =
        e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string() : slurp(e.path());
  }
  return s;
}

// Gives the runs in these tests the same pool and the default seed, so that repeated runs produce
// the same files and snapshots can be compared. Further options are appended at the end.
RunResult killset_into(const std::string& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"killset", "--out", dir, "--pool", "500"};
  args.insert(args.end(), more.begin(), more.end());
  return hopsuite(args);
}

// The folder holds a test 01 and an expectations.txt of the setter's. Without --force the run must
// refuse and change nothing; with it, the new files must move to names not yet in use.
TEST(Killset, ForceLeavesTheSettersTestsAloneAndTakesFreeNumbers) {
  TempDir dir;
  const std::string d = dir.path().string();
  spit(dir / "01.in", "their test\n");
  spit(dir / "01.ans", "their answer\n");
  spit(dir / "notes.txt", "mine\n");
  spit(dir / "expectations.txt", "my own expectations\n");
  const auto before = snapshot(dir.path());

  const RunResult refused = killset_into(d);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "hopsuite: killset: " + d +
                             " holds files hopsuite did not write (\"01.ans\", \"01.in\", \"expectations.txt\", "
                             "\"notes.txt\"); choose an empty or new folder, or use --force to add the tests beside "
                             "them (they are left alone and the tests take free numbers)\n");
  EXPECT_EQ(snapshot(dir.path()), before);

  const RunResult forced = killset_into(d, {"--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  const auto after = snapshot(dir.path());
  // at() throws when a file has gone, so a removal fails the test just as changed bytes do.
  for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
  const auto names = test_names(dir.path());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "01");
  EXPECT_EQ(names[1], "02");  // the first of ours
  const std::string manifest = slurp(dir / "hopsuite-manifest.txt");
  // The blank before and the line end after pin the whole name in a record line. The setter's
  // 01.in must not be on record, or a later run could take it for its own and replace it.
  EXPECT_EQ(manifest.find(" 01.in\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(" 02.in\n"), std::string::npos) << manifest;
  // expectations.txt was taken, so ours goes under the next name, which starts counting at 2.
  EXPECT_NE(slurp(dir / "expectations-2.txt").find("gatescan-capped variant\n"), std::string::npos);
  EXPECT_NE(forced.out.find("  program              role       02  "), std::string::npos) << forced.out;
}

TEST(Killset, ASecondRunNeverTouchesWhatTheSetterAddedOrChanged) {
  TempDir dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(killset_into(d).status, 0);
  const auto ours = snapshot(dir.path());

  // The setter adds the next test in the folder's naming.
  const hopsuite::package::FreeTest next = hopsuite::package::next_free_test(d);
  // The pair is written to the number killset itself would take next, the place where a rerun
  // could most easily collide with it.
  spit(dir / next.input_name(), "1 0 0\n");
  spit(dir / next.answer_name(), "0\n");
  const auto with_theirs = snapshot(dir.path());
  const RunResult refused = killset_into(d);
  EXPECT_EQ(refused.status, 2);
  // The list is sorted by name, so the .ans file comes before the .in file of the same test.
  EXPECT_NE(refused.err.find("holds files hopsuite did not write (\"" + next.answer_name() + "\", \"" +
                             next.input_name() + "\")"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(snapshot(dir.path()), with_theirs);

  ASSERT_EQ(killset_into(d, {"--force"}).status, 0);
  EXPECT_EQ(snapshot(dir.path()), with_theirs);  // same seed: our files come out the same

  // An answer of ours the setter edited is theirs from now on.
  spit(dir / "01.ans", "7\n");
  // The bytes of 01.ans no longer match the hash on record, and that alone moves the file from
  // ours to the setter's. The message gives this reason, since the name is one killset had
  // written.
  const RunResult changed = killset_into(d);
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.err.find("\"01.ans (changed since hopsuite wrote it)\""), std::string::npos) << changed.err;
  ASSERT_EQ(killset_into(d, {"--force"}).status, 0);
  EXPECT_EQ(slurp(dir / "01.ans"), "7\n");
  EXPECT_EQ(slurp(dir / "01.in"), ours.at("01.in"));  // the test beside it is no longer ours to remove
  EXPECT_EQ(slurp(dir / next.input_name()), "1 0 0\n");
  // Once the answer is the setter's it must leave the record. If it stayed there, a later run
  // could again treat it as a file to replace.
  const std::string manifest = slurp(dir / "hopsuite-manifest.txt");
  EXPECT_EQ(manifest.find(" 01.ans\n"), std::string::npos) << manifest;
}

TEST(Killset, AFailedWriteLeavesNoFileBehind) {
  TempDir dir;
  // Neither a nor b exists yet, so the run has to create both folders before its first write
  // fails.
  const std::string d = dir / "a/b";
  // No file may grow past 0 bytes; SIGXFSZ ignored, so writes fail with EFBIG.
  const RunResult full = run_process(
      "/bin/bash",
      {"-c", "ulimit -f 0; trap '' XFSZ; exec \"$@\"", "bash", program_path("hopsuite"), "killset", "--out", d,
       "--pool", "500"},
      "");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
  // The folder itself has to be there, since snapshot throws on a path that does not exist; what
  // must be gone are the files, temporary ones included.
  EXPECT_TRUE(snapshot(d).empty()) << ::testing::PrintToString(snapshot(d));
  // Needs no --force, which shows that the failed run left nothing a later one would take for the
  // setter's.
  const RunResult again = killset_into(d);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(std::filesystem::exists(d + "/01.in"));
}

// Everything that can be checked is checked before the first file is written.
TEST(Killset, RefusesUpFrontAndWritesNothing) {
  // empty_bin is a real folder without programs, so its row fails on the executables and not on a
  // bad path.
  TempDir dir, empty_bin;
  spit(dir / "plain", "x");
  std::filesystem::create_directory(dir / "foreign-record");
  spit(dir / "foreign-record/hopsuite-manifest.txt", "my notes\n");
  struct Row {
    std::vector<std::string> args;
    std::string fragment;
  };
  // The fragments are beginnings of messages, so text that depends on the program list or on
  // further advice can follow them.
  const std::vector<Row> rows = {
      {{"--out", ""}, "hopsuite: killset: --out is empty; name the folder for the tests\n"},
      {{"--out", dir / "new", "--bin", empty_bin.path().string()},
       "hopsuite: killset: not found in " + empty_bin.path().string() + ": hopheap, "},
      {{"--out", dir / "plain"}, "hopsuite: killset: " + dir / "plain" + " exists and is not a folder\n"},
      {{"--out", dir / "foreign-record", "--force"},
       "hopsuite: killset: " + dir / "foreign-record/hopsuite-manifest.txt" + " is not hopsuite's record"},
  };
  const auto before = snapshot(dir.path());
  for (const Row& row : rows) {
    std::vector<std::string> args{"killset"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = hopsuite(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tries only the start of the text, so it is 0 exactly when the message
    // begins with the fragment.
    EXPECT_EQ(r.err.rfind(row.fragment, 0), 0u);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
  // Option values refused as they stand, before any work.
  for (const auto& [option, value] : std::vector<std::pair<std::string, std::string>>{
           {"--seed", "-1"}, {"--seed", "100000000000000000000"}, {"--timeout", "nan"}, {"--timeout", "0"},
           {"--memory", "0"}, {"--pool", "0"}}) {
    // Each value is bad in its own way: negative, too large for 64 bits, not a number, or zero
    // where something above zero is needed. The message must quote the value as it was typed.
    const RunResult r = hopsuite({"killset", "--out", dir / "new", option, value});
    SCOPED_TRACE(option + " " + value + ": " + r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'" + value + "'"), std::string::npos);
  }
  // Also shows that the folder "new" was not created by any of the refused runs.
  EXPECT_EQ(snapshot(dir.path()), before);
  // Looked at on its own because a snapshot does not go down into subfolders.
  EXPECT_EQ(snapshot(dir / "foreign-record"), (std::map<std::string, std::string>{{"hopsuite-manifest.txt", "my notes\n"}}));
}

// Makes a record that lists the given files with the hashes of the given bytes. Written beside
// files with those bytes, it makes them pass as the work of an earlier run; with other bytes, as
// changed since.
std::string manifest_of(const std::map<std::string, std::string>& files) {
  hopsuite::folder::Manifest m;
  for (const auto& [name, bytes] : files) m.emplace(name, hopsuite::folder::sha256_hex(bytes));
  return hopsuite::folder::render_manifest(m);
}

// A manifest edited by hand must not turn a setter's file into one that
// killset replaces or removes: it may list only names killset writes.
TEST(Killset, RefusesAManifestListingANameItNeverWrites) {
  const std::string code = "int main() { return 0; }\n";
  // Each name misses the naming by a little: 7.in has no leading zero, 00 is no test number, .txt
  // is no test file, and numbered expectations files start at 2 and carry no zero in front.
  for (const std::string name : {"solution.cpp", "7.in", "00.ans", "01.txt", "expectations-1.txt", "expectations-02.txt"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string d = dir.path().string();
    spit(dir / name, code);
    // The hash on record is the right one for the file, so only the name can be the reason for the
    // refusal.
    spit(dir / "hopsuite-manifest.txt", manifest_of({{name, code}}));
    const auto before = snapshot(dir.path());
    // --force must not help: it allows adding beside files of the setter's, not trusting a record
    // that lists a name killset does not use.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--force"}}) {
      const RunResult r = killset_into(d, more);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "hopsuite: killset: " + dir / "hopsuite-manifest.txt" + " lists \"" + name +
                           "\", a file hopsuite never writes there; the record was edited by hand, so hopsuite "
                           "replaces and removes nothing in " + d + " (take that line out, or choose another folder)\n");
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

// Each file of an earlier run that a run replaces or removes is named.
// A temporary file an interrupted killset left is its own, not the setter's:
// removed and named, never a reason to refuse the folder; a live run's stays.
TEST(Killset, ALeftoverOfAnInterruptedRunIsRemovedNotRefused) {
  TempDir dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(killset_into(d).status, 0);
  // A child that has ended and been waited for leaves a process id that no longer belongs to a
  // running process. Without the wait it would linger as a zombie, and its id would still be in
  // use.
  const pid_t gone = fork();
  // _exit leaves the child at once, without running the exit handlers or flushing the output
  // buffers it copied from the test program.
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // A temporary name is a dot, the final name, then the process id of the writer and a number. The
  // id is what tells an abandoned file from one still being written.
  const std::string stale = ".02.ans.hopsuite-" + std::to_string(gone) + "-3";
  spit(dir / stale, slurp(dir / "02.ans"));  // the bytes its manifest lists
  const RunResult again = killset_into(d);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("removed (left by an interrupted run): " + stale + "\n"), std::string::npos) << again.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / stale));
  // The same shape of name, but with the id of this test program, which is running, so the file
  // must be neither removed nor accepted as killset's own.
  const std::string live = ".02.ans.hopsuite-" + std::to_string(getpid()) + "-3";
  spit(dir / live, "7");
  EXPECT_EQ(killset_into(d).status, 2);  // someone else's file as far as killset can tell
  EXPECT_TRUE(std::filesystem::exists(dir.path() / live));
}

TEST(Killset, NamesEveryEarlierFileItReplacesOrRemoves) {
  TempDir dir;
  const std::string d = dir.path().string();
  const RunResult first = killset_into(d);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.find("replaced"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("removed"), std::string::npos) << first.out;
  const auto ours = snapshot(dir.path());
  // The planted test 20 below is only a leftover if the real set does not reach that number.
  ASSERT_EQ(ours.count("20.in"), 0u);

  // As an earlier run with other tests would have left the folder: another
  // answer under 01.ans, a test 20 and a second expectations file.
  auto earlier = ours;
  // The manifest does not list itself, so it is taken out before the forged record is made from
  // the map.
  earlier.erase("hopsuite-manifest.txt");
  earlier["01.ans"] = "5\n";
  earlier["20.in"] = "1 0 0\n";
  earlier["20.ans"] = "0\n";
  earlier["expectations-2.txt"] = "# hopsuite killset\n";
  for (const auto& [name, bytes] : earlier) spit(dir / name, bytes);
  spit(dir / "hopsuite-manifest.txt", manifest_of(earlier));

  const RunResult again = killset_into(d);
  ASSERT_EQ(again.status, 0) << again.err;
  const auto lines = lines_of(again.out);
  EXPECT_EQ(lines.at(1), "replaced (written by an earlier killset, unchanged since): 01.ans") << again.out;
  EXPECT_EQ(lines.at(2),
            "removed (written by an earlier killset, unchanged since, no longer in the set): 20.ans, 20.in, "
            "expectations-2.txt")
      << again.out;
  // After the forged state is cleaned up, the folder, record included, is the same as after the
  // first run.
  EXPECT_EQ(snapshot(dir.path()), ours);

  // Nothing to replace or remove: nothing named.
  const RunResult same = killset_into(d);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, first.out);
}

TEST(Killset, OneTestIsNamedOnce) {
  TempDir dir;
  const RunResult r = hopsuite({"killset", "--out", dir / "t", "--pool", "1"});
  // Only status 2, a refusal, is ruled out: a pool of one test need not kill all the variants, and
  // this test is about the wording of the summary.
  ASSERT_NE(r.status, 2) << r.err;
  // With a single test the text must say "1 test" and give one name, not a range from 01.in to
  // itself.
  EXPECT_EQ(r.out.rfind("kill set: 1 test in " + dir / "t" + " (01.in, NAME.ans = hopheap's exact output", 0), 0u)
      << r.out;
}

// What sits under the manifest's name or a listed name is opened without
// blocking and read only so far: a FIFO or a giant is refused at once.
TEST(Killset, AFifoOrAGiantInTheFolderIsRefusedAtOnce) {
  const std::string rest = "; hopsuite keeps its record of the files it wrote under this name, so it cannot write "
                           "into ";
  {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "hopsuite-manifest.txt").c_str(), 0644), 0);
    const RunResult r = hopsuite({"killset", "--out", dir.path().string(), "--pool", "500"}, "", 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hopsuite: killset: cannot read " + dir / "hopsuite-manifest.txt" + ": a FIFO, not a regular file" +
                         rest + dir.path().string() + " (move that file, or choose another folder)\n");
  }
  {
    // A listed test that is now a FIFO is no longer ours.
    TempDir dir;
    // The record lists 01.in with a hash, but a FIFO sits under that name. It has to count as
    // changed without being read for a hash, since opening it in the usual blocking way would wait
    // for a writer.
    spit(dir / "hopsuite-manifest.txt", manifest_of({{"01.in", "1 0 0\n"}}));
    ASSERT_EQ(::mkfifo((dir / "01.in").c_str(), 0644), 0);
    const RunResult r = hopsuite({"killset", "--out", dir.path().string(), "--pool", "500"}, "", 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("holds files hopsuite did not write (\"01.in (changed since hopsuite wrote it)\")"),
              std::string::npos)
        << r.err;
  }
  {
    // Sparse: no disk, but far past what a record of hopsuite's ever holds.
    TempDir dir;
    // Begins with the proper marker line, so the file cannot be turned away as something other
    // than a record; the refusal has to come from its size.
    spit(dir / "hopsuite-manifest.txt", std::string(hopsuite::folder::kManifestMarker) + "\n");
    // One byte above the limit. The message below spells the limit out as 16777216, which is 16 *
    // 1024 * 1024, so changing the constant means changing that text too.
    std::filesystem::resize_file(dir / "hopsuite-manifest.txt", hopsuite::folder::kMaxManifestBytes + 1);
    const RunResult r = hopsuite({"killset", "--out", dir.path().string(), "--pool", "500"}, "", 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hopsuite: killset: " + dir / "hopsuite-manifest.txt" +
                         " holds more than 16777216 bytes, far more than hopsuite's record of the files it wrote" +
                         rest + dir.path().string() + " (move that file, or choose another folder)\n");
  }
}

// Every file under `dir`, by its path relative to it; a link by its target,
// a folder by "<folder>" (so empty ones show).
std::map<std::string, std::string> tree(const std::filesystem::path& dir) {
  std::map<std::string, std::string> s;
  // The recursive iterator does not enter folders reached through a link by default, so what lies
  // behind a link stays out of the map.
  for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string name = std::filesystem::relative(it->path(), dir).string();
    // Asked before is_directory, which follows links: a link to a folder would otherwise be
    // recorded as a folder.
    if (it->is_symlink()) {
      s[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      s[name] = "<folder>";
    } else {
      s[name] = slurp(it->path());
    }
  }
  return s;
}

RunResult package_into(const std::string& dir, std::vector<std::string> more = {}) {
  // The layout goes in front of the caller's options, and killset_into puts both after its own.
  more.insert(more.begin(), {"--layout", "package"});
  return killset_into(dir, more);
}

TEST(KillsetPackage, WritesASkeletonWhoseInputsAreStrictlyValid) {
  TempDir dir;
  const std::string d = dir / "pkg";
  const RunResult r = package_into(d);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto files = tree(d);
  std::vector<std::string> tests;
  for (const auto& [name, bytes] : files) {
    // "data/secret/" has 12 characters and ".in" has 3, hence 12 and 15: of the 17 characters in
    // data/secret/01.in, substr(12, 2) leaves "01".
    if (name.starts_with("data/secret/") && name.ends_with(".in")) tests.push_back(name.substr(12, name.size() - 15));
  }
  ASSERT_FALSE(tests.empty());
  // Exactly the skeleton: nothing of the flat layout, every test with its answer.
  std::map<std::string, std::string> expected_names{
      {"data", "<folder>"}, {"data/secret", "<folder>"}, {"problem.yaml", ""}, {"hopsuite-manifest.txt", ""}};
  for (std::size_t i = 0; i < tests.size(); ++i) {
    // The numbers must run from 01 without gaps: index 0 gives "01", index 8 "09" and index 9
    // "10".
    EXPECT_EQ(tests[i], (i < 9 ? "0" : "") + std::to_string(i + 1));
    expected_names["data/secret/" + tests[i] + ".in"] = "";
    expected_names["data/secret/" + tests[i] + ".ans"] = "";
  }
  // Only names are compared, as the expected map has no real contents. Both lists come from sorted
  // maps, so equal vectors mean that no file is lacking and none is extra.
  std::vector<std::string> got_names, want_names;
  for (const auto& [name, bytes] : files) got_names.push_back(name);
  for (const auto& [name, bytes] : expected_names) want_names.push_back(name);
  EXPECT_EQ(got_names, want_names);
  EXPECT_EQ(r.out.rfind("kill set: " + std::to_string(tests.size()) + " tests in " + d +
                            " (data/secret/01.in to data/secret/" + tests.back() +
                            ".in, NAME.ans = hopheap's exact output, problem.yaml; hopsuite-manifest.txt lists",
                        0),
            0u)
      << r.out;

  for (const std::string& t : tests) {
    SCOPED_TRACE(t);
    const std::string input = files.at("data/secret/" + t + ".in");
    const RunResult checked = hopsuite({"check", "--strict", d + "/data/secret/" + t + ".in"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    // With --judge package a valid input ends with 42, the accepting status of validators in the
    // problem package format, and not with 0.
    EXPECT_EQ(hopsuite({"check", "--judge", "package"}, input).status, 42);
    EXPECT_EQ(run_process(program_path("hopheap"), {}, input).out, files.at("data/secret/" + t + ".ans"));
  }
  // problem.yaml invents nothing: comments only.
  for (const std::string& line : lines_of(files.at("problem.yaml"))) EXPECT_EQ(line.rfind("# ", 0), 0u) << line;
  // The record lists every file written, by its path in the package.
  std::map<std::string, std::string> written = files;
  // Folders are not recorded, and the manifest cannot hold its own hash, so these three are left
  // out before the record is rebuilt and compared byte for byte.
  for (const std::string name : {"data", "data/secret", "hopsuite-manifest.txt"}) written.erase(name);
  EXPECT_EQ(files.at("hopsuite-manifest.txt"), manifest_of(written));
}

TEST(KillsetPackage, ARerunReplacesOnlyItsOwnFiles) {
  TempDir dir;
  const std::string d = dir.path().string();
  const RunResult first = package_into(d);
  ASSERT_EQ(first.status, 0) << first.err;
  const auto ours = tree(d);
  // As in the flat layout, the planted test 20 has to lie beyond the real set to count as a
  // leftover.
  ASSERT_EQ(ours.count("data/secret/20.in"), 0u);

  // Same seed, same package; the same report.
  const RunResult same = package_into(d);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, first.out);
  EXPECT_EQ(tree(d), ours);

  // As an earlier run with other tests would have left it: another answer,
  // a test 20 and another problem.yaml, all on record.
  auto earlier = ours;
  for (const std::string name : {"data", "data/secret", "hopsuite-manifest.txt"}) earlier.erase(name);
  earlier["data/secret/01.ans"] = "5\n";
  earlier["data/secret/20.in"] = "1 0 0\n";
  earlier["data/secret/20.ans"] = "0\n";
  earlier["problem.yaml"] = "# an older one\n";
  // Overwrites the package with the earlier state. The record written next carries the hashes of
  // exactly these bytes, so all of them count as unchanged and may be replaced or removed.
  for (const auto& [name, bytes] : earlier) spit(dir / name, bytes);
  spit(dir / "hopsuite-manifest.txt", manifest_of(earlier));
  const RunResult again = package_into(d);
  ASSERT_EQ(again.status, 0) << again.err;
  const auto lines = lines_of(again.out);
  EXPECT_EQ(lines.at(1), "replaced (written by an earlier killset, unchanged since): data/secret/01.ans, problem.yaml")
      << again.out;
  EXPECT_EQ(lines.at(2),
            "removed (written by an earlier killset, unchanged since, no longer in the set): data/secret/20.ans, "
            "data/secret/20.in")
      << again.out;
  EXPECT_EQ(tree(d), ours);

  // A leftover of an interrupted run in data/secret is ours: removed, named.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = ".02.in.hopsuite-" + std::to_string(gone) + "-1";
  spit(dir / ("data/secret/" + stale), slurp(dir / "data/secret/02.in"));  // the bytes its manifest lists
  const RunResult cleaned = package_into(d);
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_NE(cleaned.out.find("removed (left by an interrupted run): data/secret/" + stale + "\n"), std::string::npos)
      << cleaned.out;
  EXPECT_EQ(tree(d), ours);
}

TEST(KillsetPackage, RefusesAFolderWithTheSettersFiles) {
  TempDir dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(package_into(d).status, 0);
  // A folder killset does not use is reported by its own name, data/sample, and not file by file.
  std::filesystem::create_directories(dir / "data/sample");
  spit(dir / "data/sample/1.in", "1 0 0\n");
  spit(dir / "data/secret/notes.txt", "mine\n");
  spit(dir / "data/secret/01.ans", "7\n");  // an answer of ours, edited
  const auto before = tree(d);
  const RunResult refused = package_into(d);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find(" holds files hopsuite did not write (\"data/sample\", \"data/secret/01.ans (changed "
                             "since hopsuite wrote it)\", \"data/secret/notes.txt\")"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(tree(d), before);

  // --force: the setter's files stay; the edited test's number is theirs now.
  const RunResult forced = package_into(d, {"--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  const auto after = tree(d);
  for (const std::string name : {"data/sample/1.in", "data/secret/notes.txt", "data/secret/01.ans"}) {
    EXPECT_EQ(after.at(name), before.at(name)) << name;
  }
  // An input is kept with its answer: since 01.ans now belongs to the setter, replacing or
  // removing 01.in could leave a test whose two halves do not belong together.
  EXPECT_EQ(after.at("data/secret/01.in"), before.at("data/secret/01.in"));  // kept: its answer is not ours
  EXPECT_EQ(slurp(dir / "hopsuite-manifest.txt").find(" data/secret/01.ans\n"), std::string::npos);

  // A setter's own problem.yaml, and a data folder that is a link elsewhere.
  TempDir theirs, elsewhere;
  spit(theirs / "problem.yaml", "name: Mine\n");
  // The link leads out of the package, so writing through it would put tests into a folder the
  // setter did not name.
  std::filesystem::create_directory_symlink(elsewhere.path(), theirs / "data");
  const auto theirs_before = tree(theirs.path());
  const RunResult linked = package_into(theirs.path().string());
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.err.find("(\"data\", \"problem.yaml\")"), std::string::npos) << linked.err;
  // --force allows files beside the setter's, but it does not turn a link into a folder killset
  // may write through. The run is refused, and the target must still be empty.
  const RunResult through = package_into(theirs.path().string(), {"--force"});
  EXPECT_EQ(through.status, 2);
  EXPECT_EQ(through.out, "");
  EXPECT_NE(through.err.find(theirs / "data" + " is not a folder"), std::string::npos) << through.err;
  EXPECT_TRUE(tree(elsewhere.path()).empty());
  // Removes the link itself and not the folder it points to, so the next run can create a real
  // data folder.
  std::filesystem::remove(theirs / "data");
  const RunResult beside = package_into(theirs.path().string(), {"--force"});
  ASSERT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(slurp(theirs / "problem.yaml"), "name: Mine\n");
  EXPECT_TRUE(std::filesystem::exists(theirs / "data/secret/01.in"));
  // The setter's problem.yaml stays and none is written beside it, so the summary must not claim
  // one.
  EXPECT_EQ(beside.out.find("problem.yaml"), std::string::npos) << beside.out;
}

// Each layout's record lists only its own names: a package name in a flat
// folder's record, or a flat name in a package's, is refused.
TEST(KillsetPackage, EachLayoutRefusesARecordOfNamesItNeverWrites) {
  const std::string code = "int main() { return 0; }\n";
  struct Row {
    std::string name;
    std::vector<std::string> layout;
  };
  // Most rows are names that fit the other layout; data/secret/1.in lacks the leading zero, and
  // data/sample is not where killset puts tests. The last row gives no layout, so it also shows
  // that the default refuses package names.
  for (const Row& row : std::vector<Row>{{"01.in", {"--layout", "package"}},
                                         {"expectations.txt", {"--layout", "package"}},
                                         {"data/secret/1.in", {"--layout", "package"}},
                                         {"data/sample/01.in", {"--layout", "package"}},
                                         {"data/secret/01.in", {"--layout", "flat"}},
                                         {"problem.yaml", {}}}) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string d = dir.path().string();
    // For a bare name such as 01.in the parent is the temporary folder itself, and creating a
    // folder that already exists does nothing.
    std::filesystem::create_directories((dir.path() / row.name).parent_path());
    spit(dir / row.name, code);
    spit(dir / "hopsuite-manifest.txt", manifest_of({{row.name, code}}));
    const auto before = tree(d);
    const RunResult r = killset_into(d, row.layout);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(" lists \"" + row.name + "\", a file hopsuite never writes there"), std::string::npos) << r.err;
    EXPECT_EQ(tree(d), before);
  }
  TempDir dir;
  // A layout name that is not known must be refused with the option named, and not replaced by the
  // default.
  const RunResult bad = killset_into(dir.path().string(), {"--layout", "tree"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--layout"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace hop::test
