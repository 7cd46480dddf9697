// hopsuite audit: judging in memory from hand-set outcomes, the folder's
// naming, --fix's tests, and the command end to end on hand-made folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "report_package.hpp"
#include "hopsuite/audit/audit.hpp"
#include "hopsuite/audit/fix.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/render/report.hpp"
#include "hopsuite/render/words.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/folder/leftovers.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace audit = hopsuite::audit;
namespace package = hopsuite::package;
namespace render = hopsuite::render;
using hopsuite::Compare;
using nlohmann::json;

std::vector<std::string> variant_names() {
  std::vector<std::string> names;
  for (const auto& p : hop::solvers::all_programs()) {
    if (p.role == hop::solvers::Role::variant) names.emplace_back(p.name);
  }
  return names;
}

// Filled during static initialization, so all_programs() has to work before main starts. The names
// are copied into strings and keep the order of all_programs().
const std::vector<std::string> kVariants = variant_names();

// The position found here serves as an index into a test's runs and into a report's programs as
// well, because record() pushes one run per program in the order of all_programs(). An unknown
// name marks the test as failed but doesn't stop it: the caller goes on with index 0, so later
// messages may speak of the first program.
std::size_t index_of(std::string_view program) {
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == program) return i;
  }
  ADD_FAILURE() << "no program " << program;
  return 0;
}

// The bytes are kept exactly as given, line end included, so a caller picks between "7\n" and "7"
// to tell the same value from the same output.
hopsuite::Outcome answer(std::string out) {
  hopsuite::Outcome o;
  o.kind = hopsuite::OutcomeKind::answer;
  o.out = std::move(out);
  return o;
}

// Unlike non_answer(), this lets the caller choose the reason, and the reason matters: a failure
// saying "cannot allocate memory" is expected to count as a limit, while another failure of a
// reference counts as a disagreement.
hopsuite::Outcome failed(std::string reason) {
  hopsuite::Outcome o;
  o.kind = hopsuite::OutcomeKind::failure;
  o.reason = std::move(reason);
  return o;
}

hopsuite::Outcome non_answer(hopsuite::OutcomeKind kind) {
  hopsuite::Outcome o;
  o.kind = kind;
  o.reason = "stand-in";
  return o;
}

// A test as the engine records it: every program run in memory on `input`.
audit::TestRecord record(const std::string& name, const std::string& input,
                         std::optional<std::string> answer_file) {
  audit::TestRecord t;
  // The answer's name is set only when there is an answer, and this has to come before answer_file
  // is moved from below. The group stays empty; a test that needs one sets it on the finished
  // record.
  t.files = {name, name + ".in", answer_file ? std::optional<std::string>(name + ".ans") : std::nullopt, "", false};
  audit::validate(t, input, {});
  t.answer_bytes = std::move(answer_file);
  const audit::Runner run = audit::in_memory();
  // One run is pushed for each program, in the order of all_programs(), which is what makes
  // index_of() valid for runs. The second part of Input, the path, is left empty, so the bytes in
  // input are what the programs get.
  for (const auto& p : hop::solvers::all_programs()) t.runs.push_back({.outcome = run(p, audit::Input{input, {}})});
  return t;
}

// Settings and tests have to be in place before judge(), which fills in the cells, verdicts,
// answer statuses and exit status of the report. The tests come by value, so a caller can judge
// the same records again after changing a copy.
audit::Report judged(std::vector<audit::TestRecord> tests, Compare compare) {
  audit::Report r;
  r.settings.compare = compare;
  r.tests = std::move(tests);
  audit::judge(r);
  return r;
}

// Returns a reference into r, so the report has to outlive its use. When the report is a
// temporary, read what is needed within the same expression.
const audit::ProgramVerdict& verdict_of(const audit::Report& r, std::string_view program) {
  return r.programs[index_of(program)];
}

// 7 is the answer (1->2->3).
const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";
// Unit weights, n = 4: depthcheck is held.
const std::string kUnit = "4 3 3\n2 3 1\n3 4 1\n1 2 1\n";
// A cycle: outside the data model.
const std::string kCyclic = "3 3 2\n1 2 5\n2 3 7\n3 2 1\n";

// One row of the judging table. The real programs run on input first, then overrides replaces the
// outcomes of the programs it names. cells and verdicts list just the programs worth checking in
// that row, so an empty map checks none, while answer_status is compared in each row.
struct JudgeCase {
  std::string what;
  std::string input;
  std::optional<std::string> answer_file;
  std::map<std::string, hopsuite::Outcome> overrides;
  Compare compare;
  std::map<std::string, std::string> cells;     // program -> expected cell
  std::map<std::string, std::string> verdicts;  // program -> expected verdict
  std::string answer_status;
};

TEST(AuditJudge, CellsVerdictsAndAnswerStatusFromHandSetOutcomes) {
  using K = hopsuite::OutcomeKind;
  // The same outcome reads differently by role. A crash makes a reference disagree but leaves a
  // variant surviving, a plain failure kills a variant, and running out of time or memory faults
  // neither. Without an answer from hopheap there is nothing to compare with, so the other
  // programs are not held and the answer file is unchecked. On kTypical hopheap-total writes the
  // sum 5 + 7 = 12 against the answer 7, hence its kill.
  const std::vector<JudgeCase> cases = {
      {"the real programs on a plain test", kTypical, "7\n", {}, Compare::tokens,
       {{"hopheap", "reference"}, {"hopsweep", "agrees"}, {"subsettable", "agrees"}, {"depthcheck", "not held"},
        {"hopheap-total", "kills"}, {"gatescan-capped", "kills"}, {"cheapfirst", "same"},
        {"hopheap-bare", "inseparable"}, {"hopsweep-bare", "inseparable"}},
       {{"hopsweep", "agrees"}, {"cheapfirst", "survives"}, {"hopheap-total", "killed"},
        {"hopheap-bare", "inseparable"}}, "right"},
      {"an answer file with other whitespace is right but untidy", kTypical, "  7", {}, Compare::tokens, {}, {}, "untidy"},
      {"a wrong answer file", kTypical, "8\n", {}, Compare::tokens, {}, {}, "wrong"},
      {"a missing answer file", kTypical, std::nullopt, {}, Compare::tokens, {}, {}, "missing"},
      {"under exact bytes the -bare programs are killed", kTypical, "7\n", {}, Compare::exact,
       {{"hopheap-bare", "kills"}, {"hopsweep-bare", "kills"}, {"cheapfirst", "kills"}},
       {{"hopheap-bare", "killed"}, {"hopsweep-bare", "killed"}}, "right"},
      {"a reference with another answer disagrees", kTypical, "7\n", {{"hopsweep", answer("8\n")}},
       Compare::tokens, {{"hopsweep", "disagrees"}}, {{"hopsweep", "disagrees"}}, "right"},
      {"a reference that fails on a valid input disagrees", kTypical, "7\n",
       {{"lexorders", non_answer(K::crash)}}, Compare::tokens, {{"lexorders", "disagrees"}},
       {{"lexorders", "disagrees"}}, "right"},
      {"a reference out of time could not answer within the limits", kTypical, "7\n",
       {{"hopsweep", non_answer(K::timeout)}, {"subsettable", non_answer(K::memory_limit)}}, Compare::tokens,
       {{"hopsweep", "limits"}, {"subsettable", "limits"}}, {{"hopsweep", "limits"}, {"subsettable", "limits"}},
       "right"},
      {"hopheap out of time: nothing is judged, the answer is unchecked", kTypical, "7\n",
       {{"hopheap", non_answer(K::timeout)}}, Compare::tokens,
       {{"hopheap", "limits"}, {"hopsweep", "not held"}, {"gatescan-capped", "not held"}},
       {{"hopheap", "limits"}, {"gatescan-capped", "survives"}}, "unchecked"},
      {"hopheap failing on a valid input is a fault", kTypical, "7\n", {{"hopheap", non_answer(K::failure)}},
       Compare::tokens, {{"hopheap", "disagrees"}}, {{"hopheap", "disagrees"}}, "unchecked"},
      {"a variant failing on its own is killed", kTypical, "7\n", {{"cheapfirst", non_answer(K::failure)}},
       Compare::tokens, {{"cheapfirst", "kills"}}, {{"cheapfirst", "killed"}}, "right"},
      {"a variant past a limit or crashing is shown so and not killed", kTypical, "7\n",
       {{"cheapfirst", non_answer(K::timeout)}, {"gatescan-fewest", non_answer(K::output_too_large)},
        {"gatescan-capped", non_answer(K::memory_limit)}, {"hopheap-total", non_answer(K::crash)}},
       Compare::tokens,
       {{"cheapfirst", "limits"}, {"gatescan-fewest", "limits"}, {"gatescan-capped", "limits"}, {"hopheap-total", "crash"}},
       {{"cheapfirst", "survives"}, {"gatescan-capped", "survives"}, {"hopheap-total", "survives"}}, "right"},
      {"a reference whose allocation failed was out of memory, not wrong", kTypical, "7\n",
       {{"hopsweep", failed("cannot allocate memory")}, {"hopheap", failed("cannot allocate memory")}}, Compare::tokens,
       {{"hopsweep", "not held"}, {"hopheap", "limits"}}, {{"hopheap", "limits"}}, "unchecked"},
      {"a held reference whose allocation failed could not answer within the limits", kTypical, "7\n",
       {{"hopsweep", failed("cannot allocate memory")}}, Compare::tokens, {{"hopsweep", "limits"}},
       {{"hopsweep", "limits"}}, "right"},
      {"depthcheck is held on unit weights: its 1 stands for any walk", kUnit, "1\n", {}, Compare::tokens,
       {{"depthcheck", "agrees"}}, {{"depthcheck", "agrees"}}, "right"},
      {"depthcheck writing -1 where a walk exists disagrees", kUnit, "1\n", {{"depthcheck", answer("-1\n")}},
       Compare::tokens, {{"depthcheck", "disagrees"}}, {{"depthcheck", "disagrees"}}, "right"},
      {"an invalid input judges nothing and kills nothing", kCyclic, "7\n", {}, Compare::tokens,
       {{"hopheap", "invalid"}, {"hopheap-total", "invalid"}, {"gatescan-capped", "invalid"}},
       {{"hopheap-total", "survives"}, {"gatescan-capped", "survives"}, {"hopsweep", "agrees"}}, "right"},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    audit::TestRecord t = record("01", c.input, c.answer_file);
    // The override lands on a finished record, before judging, so the programs it doesn't name
    // keep their real outcomes and the row shows the effect of the named ones alone.
    for (const auto& [program, outcome] : c.overrides) t.runs[index_of(program)].outcome = outcome;
    const audit::Report r = judged({t}, c.compare);
    for (const auto& [program, cell] : c.cells) {
      EXPECT_EQ(render::cell_name(r.tests[0].runs[index_of(program)].cell), cell) << program;
    }
    for (const auto& [program, verdict] : c.verdicts) {
      EXPECT_EQ(render::verdict_name(verdict_of(r, program).verdict), verdict) << program;
    }
    EXPECT_EQ(render::answer_status_name(r.tests[0].answer_status), c.answer_status);
    // Under exact bytes one test kills every variant (none writes a line end).
    EXPECT_EQ(r.exit_status, c.compare == Compare::exact ? 0 : 1);
  }
}

TEST(AuditJudge, VerdictsNameTheirTestsAndTheExitStatusNeedsEverything) {
  // Two tests with different answers, 7 and 1, so that a verdict can name one test or both.
  std::vector<audit::TestRecord> tests = {record("01", kTypical, "7\n"), record("02", kUnit, "1\n")};
  const audit::Report a = judged(tests, Compare::tokens);
  // The sums differ from the answers on both tests: 12 against 7 on 01, and 1 + 1 + 1 = 3 against
  // 1 on 02.
  EXPECT_EQ(verdict_of(a, "hopheap-total").tests, (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(render::verdict_text(verdict_of(a, "gatescan-capped")), "killed by 01");
  EXPECT_EQ(render::verdict_text(verdict_of(a, "depthcheck")), "agrees; not held on 01");
  EXPECT_EQ(render::verdict_text(verdict_of(a, "hopheap-bare")),
            "inseparable from hopheap under token comparison (only the line end differs)");

  // Every variant killed on one test or another: the stand-in outcomes make it so.
  for (audit::TestRecord& t : tests) {
    for (const std::string& v : kVariants) {
      // 99 is neither 7 nor 1, so each variant changed here is killed on both tests. The two bare
      // programs are left out because under token comparison they can't be told apart from their
      // references and don't count as survivors.
      if (v != "hopheap-bare" && v != "hopsweep-bare") t.runs[index_of(v)].outcome = answer("99");
    }
  }
  // This is the baseline for the blocks below. They copy tests and change one thing, so an exit
  // status of 1 there comes from that change and not from a surviving variant.
  EXPECT_EQ(judged(tests, Compare::tokens).exit_status, 0);
  // Each failure alone fails the audit.
  {
    auto bad = tests;
    bad[1].answer_bytes = "2\n";
    const audit::Report r = judged(bad, Compare::tokens);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(render::answer_status_name(r.tests[1].answer_status), "wrong");
  }
  {
    // With every variant killed, a missing answer file alone fails it,
    auto bad = tests;
    bad[1].answer_bytes.reset();
    const audit::Report r = judged(bad, Compare::tokens);
    EXPECT_EQ(render::answer_status_name(r.tests[1].answer_status), "missing");
    EXPECT_EQ(r.exit_status, 1);
  }
  {
    // and so does one that cannot be checked.
    auto bad = tests;
    // The time-out goes on an added third test. Tests 01 and 02 keep their reference answers and
    // go on killing the variants, so the unchecked answer on 03 is the one thing left to fail the
    // audit.
    bad.push_back(record("03", kTypical, "7\n"));
    bad[2].runs[index_of("hopheap")].outcome = non_answer(hopsuite::OutcomeKind::timeout);
    const audit::Report r = judged(bad, Compare::tokens);
    EXPECT_EQ(render::answer_status_name(r.tests[2].answer_status), "unchecked");
    EXPECT_EQ(r.exit_status, 1);
  }
  {
    auto bad = tests;
    // One reference differing from hopheap on one test, 6 against 7, is enough to fail the audit,
    // although the variants are still killed and the answer files are right.
    bad[0].runs[index_of("hopsweep")].outcome = answer("6\n");
    const audit::Report r = judged(bad, Compare::tokens);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(render::verdict_text(verdict_of(r, "hopsweep")), "DISAGREES on 01");
  }
  {
    auto bad = tests;
    // The added test has a cycle, so it lies outside the data model. In a folder that is a fault
    // by itself, even with the variants killed elsewhere; ListedInputsFailOnlyByADisagreement
    // shows the other mode.
    bad.push_back(record("03", kCyclic, "7\n"));
    EXPECT_EQ(judged(bad, Compare::tokens).exit_status, 1);
  }
  {
    // A reference out of time is not a fault.
    auto slow = tests;
    slow[0].runs[index_of("lexorders")].outcome = non_answer(hopsuite::OutcomeKind::timeout);
    const audit::Report r = judged(slow, Compare::tokens);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(render::verdict_text(verdict_of(r, "lexorders")), "could not answer within the limits on 01");
  }
  EXPECT_EQ(judged({}, Compare::tokens).exit_status, 1);  // no tests kill nothing
}

TEST(AuditJudge, NotesSayWhatEachCellSaw) {
  using K = hopsuite::OutcomeKind;
  struct NoteCase {
    std::string input;
    std::string program;
    std::optional<hopsuite::Outcome> outcome;  // the real program's when none
    std::string note;
  };
  // The rows follow one program through different outcomes. cheapfirst shows three grades of the
  // same value 7: no line end, other whitespace, and equal bytes. In the row with input "3 1 2"
  // the single edge 1->2 allows one hop where two are asked, so depthcheck answers -1 and agrees
  // that there is no walk.
  const std::vector<NoteCase> cases = {
      {kTypical, "hopheap", std::nullopt, "reference"},
      {kTypical, "hopsweep", std::nullopt, "agrees"},
      {kTypical, "hopsweep", answer("8\n"), "DISAGREES"},
      {kTypical, "hopsweep", non_answer(K::timeout), "could not answer within the limits (stand-in)"},
      {kTypical, "depthcheck", std::nullopt, "not held: weights not all 1"},
      {kUnit, "depthcheck", std::nullopt, "agrees (1: a walk exists)"},
      {"3 1 2\n1 2 1\n", "depthcheck", std::nullopt, "agrees (-1: no walk)"},
      {kTypical, "cheapfirst", std::nullopt, "same value, no line end"},
      {kTypical, "cheapfirst", answer(" 7 \n"), "same value, other whitespace"},
      {kTypical, "cheapfirst", answer("7\n"), "same"},
      {kTypical, "hopheap-total", std::nullopt, "differs"},
      {kTypical, "gatescan-fewest", non_answer(K::failure), "failed: stand-in"},
      {kTypical, "hopheap-bare", std::nullopt, "same value, no line end"},
      {kCyclic, "hopheap-total", std::nullopt, "-"},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.program + " on " + c.input);
    // No answer file is given, since the note of a program depends on the reference run and not on
    // the setter's answer.
    audit::TestRecord t = record("01", c.input, std::nullopt);
    if (c.outcome) t.runs[index_of(c.program)].outcome = *c.outcome;
    const audit::Report r = judged({t}, Compare::tokens);
    EXPECT_EQ(render::note_text(r, r.tests[0], index_of(c.program)), c.note);
  }
}

TEST(AuditJudge, ListedInputsFailOnlyByADisagreement) {
  // run's inputs: no answer files, and an invalid input is reported, not failed.
  std::vector<audit::TestRecord> tests = {record("a.in", kTypical, std::nullopt), record("b.in", kUnit, std::nullopt),
                                          record("c.in", kCyclic, std::nullopt)};
  for (audit::TestRecord& t : tests) {
    for (const std::string& v : kVariants) {
      // As in the test above, 99 differs from the reference answers on the two valid inputs, so
      // the separable variants start out killed. The cyclic input kills nothing whatever is
      // written for it.
      if (v != "hopheap-bare" && v != "hopsweep-bare") t.runs[index_of(v)].outcome = answer("99");
    }
  }
  // Differs from judged() in the mode, which has to be set before judge() because it decides
  // whether missing answer files, invalid inputs and survivors count as faults.
  const auto listed = [](std::vector<audit::TestRecord> ts) {
    audit::Report r;
    package_of(r).mode = package::Mode::listed;
    r.tests = std::move(ts);
    audit::judge(r);
    return r;
  };
  const audit::Report clean = listed(tests);
  EXPECT_EQ(clean.exit_status, 0);
  for (const audit::TestRecord& t : clean.tests) EXPECT_EQ(render::answer_status_name(t.answer_status), "none");
  // A survivor of the inputs named is information, not a fault.
  auto survivor = tests;
  // Giving cheapfirst a copy of the reference outcome on each input makes it the same everywhere,
  // so it can't be killed and has to come out as a survivor.
  for (audit::TestRecord& t : survivor) t.runs[index_of("cheapfirst")].outcome = *t.reference();
  EXPECT_EQ(listed(survivor).exit_status, 0);
  EXPECT_EQ(verdict_of(listed(survivor), "cheapfirst").verdict, audit::Verdict::survives);
  auto disagreement = tests;
  // The second input has unit weights and the answer 1, so 5 from a reference is a true
  // disagreement, the one fault that still fails in this mode.
  disagreement[1].runs[index_of("lexorders")].outcome = answer("5\n");
  EXPECT_EQ(listed(disagreement).exit_status, 1);
  // The same tests as a folder fail: no answer files, and an invalid input.
  EXPECT_EQ(judged(tests, Compare::tokens).exit_status, 1);
}

// Untidy answers warn unless strict; a group's kills; tests adding nothing; a package fault fails.
TEST(AuditJudge, PackageFactsGroupsAndAnswerLint) {
  audit::TestRecord a = record("secret/g1/01", kTypical, "7\n");
  // The answer "1" lacks the line end that hopheap writes. Its value is right, so under token
  // comparison it is untidy and not wrong.
  audit::TestRecord b = record("secret/g1/02", kUnit, "1");
  audit::TestRecord c = record("secret/g2/01", kTypical, "7\n");
  // judge() collects a group's tests by this name, so it has to equal a name given in r.groups
  // below.
  a.files.group = b.files.group = "secret/g1";
  c.files.group = "secret/g2";
  audit::Report r;
  r.tests = {a, b, c};
  // Only the name of each group is filled in. Its tests and kills are left empty for judge() to
  // work out.
  r.groups = {{{"secret/g1", {}, {}, {}}, {}, {}, {}, {}}, {{"secret/g2", {}, {}, {}}, {}, {}, {}, {}}};
  audit::judge(r);
  EXPECT_EQ(r.tests[1].answer_status, audit::AnswerStatus::untidy);
  // The members are indices into r.tests, not names: tests 0 and 1 belong to the first group and
  // test 2 to the second.
  EXPECT_EQ(r.groups[0].tests, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(r.groups[1].tests, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(r.groups[0].kills.empty());
  EXPECT_FALSE(r.groups[1].kills.empty());
  // The third test is the first one again: it adds nothing.
  ASSERT_FALSE(r.adds_nothing.empty());
  EXPECT_EQ(r.adds_nothing.back(), "secret/g2/01");
  EXPECT_NE(render::table(r).find("02.ans: warning, not canonical"), std::string::npos);
  // The untidy answer alone never fails a loose audit.
  audit::Report tidy = r;
  // The copy carries the results of the first judging, and judging it again has to replace them:
  // with the answer now equal to the reference output, the status turns from untidy to right.
  tidy.tests[1].answer_bytes = tidy.tests[1].reference()->out;
  audit::judge(tidy);
  EXPECT_EQ(tidy.tests[1].answer_status, audit::AnswerStatus::right);
  EXPECT_EQ(r.exit_status, tidy.exit_status);
  r.settings.strict = true;
  audit::judge(r);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(render::table(r).find("answer file not canonical"), std::string::npos);
  // Strictness is taken back so that the package error is looked at on its own. The text searched
  // for in the table ties the failure to its cause, which the exit status can't do.
  r.settings.strict = false;
  r.package_errors = {"data/secret/g2/02.ans has no .in"};
  audit::judge(r);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(render::table(r).find("package FAULT: data/secret/g2/02.ans has no .in"), std::string::npos);
}

TEST(AuditFolder, FindsTestsInBothNamingsAndListsTheRest) {
  TempDir dir;
  // The names cover the ways a file can belong to a test: an input with .ans or .out, a bare
  // number with .a, an input without an answer, and answers whose input doesn't exist (x.ans and
  // 9.a). For b both b.ans and b.out are there.
  for (const char* f : {"10.in", "10.ans", "2.in", "2.out", "b.in", "b.ans", "b.out", "c.in", "007", "007.a",
                        "008", "notes.txt", "x.ans", "9.a", "gen.py"}) {
    spit(dir.path() / f, "1 0 0\n");
  }
  std::filesystem::create_directory(dir.path() / "sub");
  const package::Package f = package::discover(dir.path().string());
  std::vector<std::string> got;
  for (const package::TestFiles& t : f.tests) got.push_back(t.name + "=" + t.input + "+" + t.answer.value_or("none"));
  // Numbered tests come first and by value, not by text: 2, 007, 008, 10, then b and c. A plain
  // text sort would put 007 before 2 and 10 before 2.
  EXPECT_EQ(got, (std::vector<std::string>{"2=2.in+2.out", "007=007+007.a", "008=008+none", "10=10.in+10.ans",
                                           "b=b.in+b.ans", "c=c.in+none"}));
  // b.out is left over because b.ans was taken as the answer. The subfolder is listed with a slash
  // at its end, and the list is in text order.
  EXPECT_EQ(f.ignored, (std::vector<std::string>{"9.a", "b.out", "gen.py", "notes.txt", "sub/", "x.ans"}));
}

TEST(AuditFolder, NewTestsTakeTheNextFreeNumberInTheFolderOwnNaming) {
  struct Case {
    std::vector<std::string> files;
    std::string input, answer;
  };
  // The width of the numbers carries on, so 009 leads to 010 and 2 leads to 3, while 09 and 10
  // lead to 11. The answer ending follows the folder too. An empty folder, or one whose names hold
  // no number, starts at 01.in and 01.ans.
  const std::vector<Case> cases = {
      {{}, "01.in", "01.ans"},
      {{"01.in", "01.ans", "02.in", "02.ans"}, "03.in", "03.ans"},
      {{"1.in", "1.out", "2.in", "2.out"}, "3.in", "3.out"},
      {{"001", "001.a", "009", "009.a"}, "010", "010.a"},
      {{"typical.in", "typical.ans"}, "01.in", "01.ans"},
      {{"09.in", "09.ans", "10.in", "10.ans"}, "11.in", "11.ans"},
      {{"01.in", "01.ans", "02.ans", "03.in"}, "04.in", "04.ans"},  // 02.ans is taken, 03 is a test
      {{"01.in", "01.ans", "02.ans.bak", "02.ans"}, "03.in", "03.ans"},
      // A stray answer under another answer name still holds its number.
      {{"test1.in", "test1.out", "test2.in", "test2.out", "test3.ans"}, "test4.in", "test4.out"},
      {{"01", "01.a", "02.a"}, "03", "03.a"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder, since files left from the one before would take numbers and
    // change the next name.
    TempDir dir;
    std::string trace;
    for (const std::string& f : c.files) {
      spit(dir.path() / f, "1 0 0\n");
      trace += f + " ";
    }
    SCOPED_TRACE(trace);
    const package::NewNames n = package::next_names(package::discover(dir.path().string()), {});
    EXPECT_EQ(n.input, c.input);
    EXPECT_EQ(n.answer, c.answer);
  }
}

// A test is written as a unit: an input never shows without its answer.
TEST(AuditFix, ATestIsWrittenWholeOrNotAtAll) {
  TempDir dir;
  hopsuite::package::write_test(dir.path().string(), {"01.in", "01.ans"}, kTypical, "7\n");
  EXPECT_EQ(slurp(dir / "01.in"), kTypical);
  EXPECT_EQ(slurp(dir / "01.ans"), "7\n");
  // The input's name is taken: the answer written for it is removed again
  // and the setter's file stays as it was.
  spit(dir.path() / "02.in", "mine\n");
  // The input is taken but the answer's name is free, so this reaches the case where one half
  // could be written and the other not. The call has to throw and leave neither a new answer nor a
  // changed input.
  EXPECT_THROW(hopsuite::package::write_test(dir.path().string(), {"02.in", "02.ans"}, kTypical, "7\n"), hopsuite::Trouble);
  EXPECT_EQ(slurp(dir / "02.in"), "mine\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "02.ans"));
  // Listing the whole folder also catches a temporary file left under another name, which the
  // checks of single names above would miss.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"01.ans", "01.in", "02.in"}));
}

TEST(AuditFix, FindsAValidSmallKillerForEverySeparableVariantWithinTheShape) {
  hopsuite::input::Bounds bounds;
  bounds.max_n = 6;
  bounds.min_k = 2;
  // Each round starts from a folder with one test, of unit weights or of mixed ones. The weights
  // of that test decide the shape of the search: unit weights have to narrow it to the range 1 to
  // 1, and other weights must not.
  for (const bool unit : {true, false}) {
    audit::Report folder = judged({record("01", unit ? kUnit : kTypical, std::nullopt)}, Compare::tokens);
    const hopsuite::input::SmallBounds shape = audit::shape_of(folder, bounds);
    EXPECT_EQ(shape.max_n, 6);
    EXPECT_EQ(shape.weights.min == 1 && shape.weights.max == 1, unit);
    for (const std::string& v : kVariants) {
      // An inseparable variant has no killer under token comparison, so asking for one would fail
      // the assertion below.
      if (!audit::separable(v, Compare::tokens)) continue;
      SCOPED_TRACE(v + (unit ? " unit" : ""));
      const auto p = audit::find_killer(v, shape, bounds, Compare::tokens, 1, 200000);
      ASSERT_TRUE(p);
      EXPECT_LE(p->n, 6);
      EXPECT_GE(p->k, 2);
      if (unit) {
        EXPECT_TRUE(hopsuite::input::unit_weights(*p));
      }
      // The found problem is written out as text, run and judged from the start, so the kill is
      // confirmed by the same path a folder's test takes and not just by the search that proposed
      // it.
      audit::TestRecord t = record("new", hopsuite::input::to_text(*p), std::nullopt);
      EXPECT_TRUE(t.valid()) << hopsuite::input::to_text(*p);
      t.answer_bytes = t.reference()->out;
      const audit::Report r = judged({t}, Compare::tokens);
      EXPECT_EQ(render::cell_name(r.tests[0].runs[index_of(v)].cell), "kills") << hopsuite::input::to_text(*p);
      for (const auto& prog : hop::solvers::all_programs()) {
        if (prog.role == hop::solvers::Role::reference) {
          // The check is that no reference disagrees, and not that each agrees, because a
          // reference may be not held on some inputs, as depthcheck is when the weights are not
          // all 1.
          EXPECT_NE(render::cell_name(r.tests[0].runs[index_of(prog.name)].cell), "disagrees") << prog.name;
        }
      }
    }
  }
}

// ---- end to end, through the real hopsuite executable ----

struct FileState {
  // Content and time of change together show whether a file was touched. A file rewritten with the
  // same bytes still gets a new time and compares as changed.
  std::string bytes;
  std::int64_t mtime_ns;
};

// Maps the name of each entry directly in dir to its state and doesn't descend into subfolders.
// Two snapshots compare equal only if no name was added or removed and no state changed.
std::map<std::string, FileState> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, FileState> s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // The time comes from lstat, so for a link it is the link's own. The seconds are widened to 64
    // bits before they are multiplied by 1000000000, which a 32-bit product could not hold.
    s[e.path().filename().string()] = {slurp(e.path()),
                                       std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return s;
}

// Comparing two snapshot maps compares their pairs, and that needs this operator for the values.
// The compiler finds it because it stands in the same namespace as FileState.
bool operator==(const FileState& a, const FileState& b) { return a.bytes == b.bytes && a.mtime_ns == b.mtime_ns; }

// Hand-made tests with answer files: some variants survive them.
void hand_made_folder(const TempDir& dir) {
  spit(dir.path() / "01.in", kTypical);
  spit(dir.path() / "01.ans", "7\n");
  spit(dir.path() / "02.in", kUnit);
  spit(dir.path() / "02.ans", "1\n");
  spit(dir.path() / "notes.txt", "my generator's notes\n");
}

// Compares the whole first word, so hopheap doesn't match the line of hopheap-bare. If no line
// fits, the result is empty, a search in it finds nothing, and the caller's check fails with the
// full output shown.
std::string line_of(const std::string& out, const std::string& program) {
  for (const std::string& l : lines_of(out)) {
    const auto w = words(l);
    if (!w.empty() && w[0] == program) return l;
  }
  return "";
}

TEST(AuditCommand, SaysWhichVariantsSurviveAndLeavesTheFolderAsItWas) {
  TempDir dir;
  hand_made_folder(dir);
  const auto before = snapshot(dir.path());
  // The report goes into the audited folder itself, so it has to be taken out of the second
  // snapshot before the two are compared.
  const std::string report = dir / "report.json";
  const RunResult r = hopsuite({"audit", (dir.path() / "").string(), "--json", report, "-j", "2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  auto after = snapshot(dir.path());
  after.erase("report.json");
  EXPECT_EQ(after, before);

  EXPECT_NE(line_of(r.out, "cheapfirst").find("survives every test"), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "gatescan-capped").find("killed by 01 "), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "hopheap-bare").find("inseparable from hopheap"), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "depthcheck").find("agrees; not held on 01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ignored (not tests): notes.txt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("audit FAILED: separable variants survive ("), std::string::npos) << r.out;

  // The document: the agreed fields, and the same verdicts.
  const json doc = json::parse(slurp(report));
  std::set<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.insert(k);
  // The exact set of keys is compared, so a field that is added, dropped or renamed fails here,
  // and a change to the document has to be made in this list as well.
  EXPECT_EQ(keys, (std::set<std::string>{"tool", "folder", "layout", "compare", "strict", "limits", "exit_status",
                                         "ignored", "added", "package_errors", "groups", "reached", "identical",
                                         "adds_nothing", "tests", "programs", "solutions", "time_limit",
                                         "unsupported", "runs_reused", "runs_made", "schema_version",
                                         "package_programs", "checker_judges"}));
  EXPECT_EQ(doc["schema_version"], 1);
  // No solution, no limit: the judge's side is there, and empty.
  EXPECT_EQ(doc["solutions"], json::array());
  EXPECT_EQ(doc["unsupported"], json::array());
  EXPECT_EQ(doc["package_programs"], json::array());
  EXPECT_EQ(doc["checker_judges"], false);
  EXPECT_TRUE(doc["time_limit"]["seconds"].is_null());
  EXPECT_EQ(doc["tool"], "hopsuite audit");
  EXPECT_EQ(doc["compare"], "tokens");
  EXPECT_EQ(doc["exit_status"], 1);
  EXPECT_EQ(doc["ignored"], json::array({"notes.txt"}));
  ASSERT_EQ(doc["tests"].size(), 2u);
  // The second test is 02, the unit-weight one, so depthcheck is held here and the answer is 1.
  const json& t = doc["tests"][1];
  std::set<std::string> test_keys;
  for (const auto& [k, v] : t.items()) test_keys.insert(k);
  EXPECT_EQ(test_keys, (std::set<std::string>{"name", "input", "answer_file", "n", "m", "k", "valid", "problems",
                                              "unit_weights", "reference", "answer_status", "group", "sample", "runs",
                                              "solution_runs"}));
  EXPECT_EQ(t["solution_runs"], json::array());
  EXPECT_EQ(t["name"], "02");
  EXPECT_EQ(t["answer_file"], "02.ans");
  EXPECT_EQ(t["n"], 4);
  EXPECT_EQ(t["unit_weights"], true);
  // The reference answer appears without its line end, while the answer in a run below keeps the
  // bytes as written, "1\n".
  EXPECT_EQ(t["reference"], "1");
  EXPECT_EQ(t["answer_status"], "right");
  ASSERT_EQ(t["runs"].size(), 15u);
  for (const json& run : t["runs"]) {
    std::set<std::string> run_keys;
    for (const auto& [k, v] : run.items()) run_keys.insert(k);
    EXPECT_EQ(run_keys, (std::set<std::string>{"program", "outcome", "answer", "reason", "seconds", "peak_mib", "cell", "fault",
                                               "note", "verdict", "cpu_seconds", "retimed", "reused"}));
    if (run["program"] == "hopheap") {
      EXPECT_EQ(run["answer"], "1\n");
      EXPECT_EQ(run["cell"], "reference");
      EXPECT_EQ(run["verdict"], "AC");
    }
  }
  for (const json& p : doc["programs"]) {
    // A survivor has an empty list of tests, since the list names the tests that killed it;
    // gatescan-capped below shows the filled case.
    if (p["name"] == "cheapfirst") {
      EXPECT_EQ(p["verdict"], "survives");
      EXPECT_EQ(p["tests"], json::array());
    }
    if (p["name"] == "gatescan-capped") {
      EXPECT_EQ(p["verdict"], "killed");
      EXPECT_EQ(p["tests"], json::array({"01"}));
      EXPECT_EQ(p["text"], "killed by 01");
    }
  }
}

// A report file names a setter's own file only to refuse it; an earlier
// report of the audit is replaced.
TEST(AuditCommand, ReportsNeverReplaceASettersFile) {
  TempDir dir;
  hand_made_folder(dir);
  const std::string own = dir / "notes.txt";
  // Both options have to refuse the file the same way: status 2, nothing on standard output, and
  // the notes unchanged afterwards.
  for (const char* option : {"--json", "--html"}) {
    const RunResult r = hopsuite({"audit", dir.path().string(), option, own});
    EXPECT_EQ(r.status, 2) << option << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(slurp(own), "my generator's notes\n");
  const std::string report = dir / "report.json";
  // Status 1 means that the audit ran and variants survived these tests; a refused report would
  // give 2. The second run meets the report of the first and has to replace it without a word on
  // standard error.
  EXPECT_EQ(hopsuite({"audit", dir.path().string(), "--json", report}).status, 1);
  const RunResult again = hopsuite({"audit", dir.path().string(), "--json", report});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(again.err, "");
}

// What is there when the report is written decides, not what was there when
// the audit began: --fix may have written a test under the report's name.
TEST(AuditCommand, AReportIsDecidedWhenItIsWrittenAndTwoReportsNeedTwoFiles) {
  TempDir dir;
  spit(dir.path() / "typical.in", kTypical);
  spit(dir.path() / "typical.ans", "7\n");
  // The folder holds no numbered test, so the first one --fix adds is 01.in. That name is free
  // when the command starts and taken when the report is due, which is the very case under test.
  const RunResult r = hopsuite({"audit", dir.path().string(), "--fix", "--json", dir / "01.in"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(dir / "01.in" + " exists and is not an audit report"), std::string::npos) << r.err;
  // rfind with position 0 asks whether the text starts with "{". Finding nothing means that no
  // JSON document was written over the test.
  EXPECT_EQ(slurp(dir / "01.in").rfind("{", 0), std::string::npos);  // still the test --fix wrote
  // The refused report doesn't undo the work of --fix: the added tests stay, and a plain audit of
  // the folder now passes.
  EXPECT_EQ(hopsuite({"audit", dir.path().string()}).status, 0);

  // The two paths differ as text but name one file, so comparing the strings alone would not catch
  // the clash. It has to be refused before anything is written, hence the check that r doesn't
  // exist.
  const RunResult same = hopsuite({"audit", dir.path().string(), "--json", dir / "r", "--html", dir / "./r"});
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "hopsuite: audit: --json and --html name the same file " + dir / "r" + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "r"));
}

// An interrupted --fix can leave a temporary file; the next one removes it
// when its run is gone, and never one of a run still going.
TEST(AuditCommand, FixRemovesTheLeftoversOfAnInterruptedRunOnly) {
  TempDir dir;
  hand_made_folder(dir);
  // The child ends at once and waitpid collects it, which gives a process number whose run is
  // over. The number of this test process serves as the one still going.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = ".03.ans.hopsuite-" + std::to_string(gone) + "-0";
  const std::string live = ".03.in.hopsuite-" + std::to_string(getpid()) + "-0";
  // The content has to be exactly "7", because the journal below lists the hash of these bytes for
  // 03.ans.
  spit(dir.path() / stale, "7");
  // The journal the run wrote first vouches for the temporary file.
  spit(dir.path() / (".hopsuite-journal-" + std::to_string(gone) + "-1"),
       hopsuite::folder::render_journal({{"03.ans", hopsuite::folder::sha256_hex("7")}, {"03.in", hopsuite::folder::sha256_hex(kTypical)}}));
  // This name carries the number of the running test process, so the file has to survive the
  // clean-up even though the journal above also names 03.in.
  spit(dir.path() / live, "3 0 1");
  const RunResult r = hopsuite({"audit", dir.path().string(), "--fix"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("--fix: removed " + stale + ", left by an interrupted run\n"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / stale));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / live));
}

// Names from the folder cannot steer the terminal, and a link out of the
// folder is not read.
TEST(AuditCommand, NamesAreShownEscapedAndLinksOutOfTheFolderAreNotTests) {
  TempDir dir;
  hand_made_folder(dir);
  // The names hold a terminal control sequence, a line break and a byte that is not valid UTF-8.
  // Printed as they are, the first could set the window title and the second could forge a line of
  // the table.
  const std::string title = "t\x1b]0;owned\x07.in", broken = "x\ny.in", raw = "r\xff.in";
  for (const std::string& name : {title, broken, raw}) spit(dir.path() / name, kCyclic);
  TempDir outside;
  spit(outside.path() / "secret", "top secret line\n");
  // The link points at a file outside the audited folder, so 05 must not become a test, and the
  // text of its target must not show in the output.
  std::filesystem::create_symlink(outside.path() / "secret", dir.path() / "05.in");
  std::filesystem::create_symlink(dir.path() / "01.in", dir.path() / "06.in");  // inside: a test
  // The report is written to the other folder, so it adds no file to the one being audited.
  const std::string report = outside / "a.json";
  const RunResult r = hopsuite({"audit", dir.path().string(), "--json", report});
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  EXPECT_EQ(r.out.find("\xff"), std::string::npos);
  // A name with control bytes is shown in quotes with visible escapes, so the output holds a
  // backslash and the letters x1b where the name has the single byte.
  EXPECT_NE(r.out.find("\"t\\x1b]0;owned\\x07\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"x\\ny\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("top secret"), std::string::npos);
  const json doc = json::parse(slurp(report));
  std::set<std::string> names;
  for (const json& t : doc["tests"]) names.insert(t["name"].get<std::string>());
  // 05 is missing from the tests and, further down, has to be among the ignored files, so the
  // setter still learns that it was passed over. 06 links to 01.in within the folder and counts as
  // a test.
  EXPECT_EQ(names.count("05"), 0u);
  EXPECT_EQ(names.count("06"), 1u);
  // Each name still tells its file apart: UTF-8 as it is, other bytes escaped.
  EXPECT_EQ(names.count("t\x1b]0;owned\x07"), 1u);
  EXPECT_EQ(names.count("\"r\\xff\""), 1u);
  EXPECT_NE(std::find(doc["ignored"].begin(), doc["ignored"].end(), "05.in"), doc["ignored"].end());
}

// The audit reads no test past the cap, and says which file and why.
TEST(AuditCommand, ATestOverTheInputCapIsTroubleBeforeAnyVerdict) {
  TempDir dir;
  spit(dir.path() / "01.in", "3 2 2\n1 2 5\n2 3 7\n");  // 18 bytes
  spit(dir.path() / "01.ans", "7\n");
  // The file has exactly 18 bytes, so a cap of 18 still lets it through: status 1 is an ordinary
  // audit with survivors. One byte less gives status 2 and no verdicts.
  EXPECT_EQ(hopsuite({"audit", dir.path().string(), "--max-input-bytes", "18"}).status, 1);
  const RunResult r = hopsuite({"audit", dir.path().string(), "--max-input-bytes", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("hopsuite: audit: cannot read " + dir / "01.in" + ": more than 17 bytes", 0), 0u) << r.err;
}

TEST(AuditCommand, FixAddsKillingTestsAndKeepsEveryFileThenASecondAuditPasses) {
  // Both naming styles go through the whole cycle: audit with --fix, compare the old files, check
  // the new ones, audit again. The numbered folder starts from a single unit-weight test, so it
  // also shows that the added tests keep to unit weights.
  for (const bool numbered : {false, true}) {
    SCOPED_TRACE(numbered ? "NN and NN.a" : "NN.in and NN.ans");
    TempDir dir;
    if (numbered) {
      spit(dir.path() / "1", kUnit);
      spit(dir.path() / "1.a", "1\n");
    } else {
      hand_made_folder(dir);
    }
    const auto before = snapshot(dir.path());
    // The report is put next to the folder and not inside it, so the snapshots below see nothing
    // but the setter's files and those added by --fix.
    const std::string report = dir.path().parent_path() / (dir.path().filename().string() + ".json");
    const RunResult fixed = hopsuite({"audit", dir.path().string(), "--fix", "--json", report});
    std::filesystem::remove(report.c_str());
    ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    auto after = snapshot(dir.path());
    // If a file had been deleted, after[name] would create an empty state, which differs from the
    // old one, so a loss is caught as well as a change.
    for (const auto& [name, state] : before) EXPECT_EQ(after[name], state) << name;  // byte and time
    EXPECT_NE(fixed.out.find("audit passed"), std::string::npos) << fixed.out;
    EXPECT_NE(fixed.out.find(numbered ? "added by --fix: 2 and 2.a, killing" : "added by --fix: 03.in and 03.ans, killing"),
              std::string::npos)
        << fixed.out;
    for (const auto& [name, state] : after) {
      if (before.count(name)) continue;
      // Each new test is valid and its answer file holds hopheap's answer.
      const bool is_answer = name.ends_with(numbered ? ".a" : ".ans");
      if (is_answer) continue;
      EXPECT_EQ(hopsuite({"check", (dir.path() / name).string()}).status, 0) << name;
      // Gets the answer's name from the input's. For 03.in the last three characters are cut and
      // .ans is added, giving 03.ans; for the bare name 2 nothing is cut and .a makes 2.a.
      const std::string answer = name.substr(0, name.size() - (numbered ? 0 : 3)) + (numbered ? ".a" : ".ans");
      // The real hopheap gets the new input on standard input, and its output has to equal the
      // answer file byte for byte, line end included.
      EXPECT_EQ(run_process(program_path("hopheap"), {}, state.bytes).out, after[answer].bytes) << name;
      if (numbered) {
        EXPECT_TRUE(hopsuite::input::unit_weights(*hopsuite::input::check_input(state.bytes).problem)) << name;
      }
    }
    // Taken after --fix, so the second audit is checked to change neither the old tests nor the
    // added ones.
    const auto once = snapshot(dir.path());
    const RunResult again = hopsuite({"audit", dir.path().string()});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(snapshot(dir.path()), once);
  }
}

TEST(AuditCommand, AWrongAnswerFileIsCaughtAndNamed) {
  TempDir dir;
  hand_made_folder(dir);
  // One answer is made wrong and the other is removed, so the report has to tell the two faults
  // apart and count them separately.
  spit(dir.path() / "01.ans", "8\n");
  std::filesystem::remove(dir.path() / "02.ans");
  const RunResult r = hopsuite({"audit", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("    01.ans: WRONG answer: the file says 8, the reference answer is 7\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    no answer file (02.ans); the reference answer is 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 wrong answer file; 1 missing answer file"), std::string::npos) << r.out;
}

TEST(AuditCommand, StandInProgramsShowDisagreementsLimitsAndInvalidInputs) {
  TempDir bin;
  link_real_programs(bin, {"hopsweep", "lexorders"});
  // The script reads its input to the end and writes 8 for whatever it gets, which is wrong on
  // both valid tests, whose answers are 7 and 1.
  write_script(bin, "hopsweep", "cat >/dev/null; echo 8");
  // Sleeping 30 seconds runs far past the --timeout of 1 given below, so this reference ends as a
  // time-out and not as a disagreement.
  write_script(bin, "lexorders", "sleep 30");
  TempDir dir;
  hand_made_folder(dir);
  spit(dir.path() / "03.in", kCyclic);
  spit(dir.path() / "03.ans", "7\n");
  const RunResult r = hopsuite({"audit", dir.path().string(), "--bin", bin.path().string(), "--timeout", "1"});
  EXPECT_EQ(r.status, 1);
  // 03 is not named although the script writes 8 there too: its input has a cycle, and an invalid
  // input judges nobody.
  EXPECT_NE(line_of(r.out, "hopsweep").find("DISAGREES on 01 02"), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "lexorders").find("could not answer within the limits on 01 02"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    hopsweep DISAGREES: wrote 8, the reference answer is 7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    03.in: outside the data model, not counted for kills:\n      3:1: directed cycle"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    lexorders could not answer within the limits: timeout"), std::string::npos) << r.out;
}

TEST(AuditCommand, UsageAndEnvironmentTroubleIsStatusTwoWithNothingOnStandardOutput) {
  TempDir dir;
  hand_made_folder(dir);
  TempDir empty_bin;
  spit(dir.path() / "other.json", "{\"mine\": 1}\n");
  // Each row has one thing wrong: a folder that doesn't exist, a file in place of a folder, a
  // --bin without programs, time limits that are no positive number, an unknown comparison, a
  // report over somebody's own JSON file, crossed weight bounds, and no folder at all.
  const std::vector<std::vector<std::string>> cases = {
      {"audit", (dir.path() / "no-such-folder").string()},
      {"audit", (dir.path() / "01.in").string()},
      {"audit", dir.path().string(), "--bin", empty_bin.path().string()},
      {"audit", dir.path().string(), "--timeout", "nan"},
      {"audit", dir.path().string(), "--timeout", "0"},
      {"audit", dir.path().string(), "--compare", "bytes"},
      {"audit", dir.path().string(), "--json", (dir.path() / "other.json").string()},
      {"audit", dir.path().string(), "--min-weight", "5", "--max-weight", "4"},
      {"audit"},
  };
  // Taken after other.json is written, so the comparison at the end also shows that this file was
  // neither replaced nor touched.
  const auto before = snapshot(dir.path());
  for (const auto& args : cases) {
    std::string trace;
    for (const auto& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    const RunResult r = hopsuite(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(AuditCommand, ExactComparisonKillsEveryVariantOnEveryTest) {
  TempDir dir;
  hand_made_folder(dir);
  const RunResult r = hopsuite({"audit", dir.path().string(), "--compare", "exact"});
  // With exact bytes "7" and "7\n" differ, so even the bare programs count as separable and are
  // killed. No variant survives and the folder passes without any added test.
  EXPECT_EQ(r.status, 0) << r.out;  // no variant writes a line end
  EXPECT_NE(line_of(r.out, "cheapfirst").find("killed by 01 02"), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "hopheap-bare").find("killed by 01 02"), std::string::npos) << r.out;
  EXPECT_NE(line_of(r.out, "hopsweep-bare").find("killed by 01 02"), std::string::npos) << r.out;
}

TEST(AuditCommand, TheBundledExamplesPassAndStayAsTheyWere) {
  // The examples are read where they lie in the source tree and not from a copy, so a run that
  // wrote there would change the sources. The snapshots guard against that.
  const auto before = snapshot(source_path("examples"));
  const RunResult r = hopsuite({"audit", source_path("examples")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(snapshot(source_path("examples")), before);
}

// The engine over the real executables and over the entry functions agree on
// generated folders, cell by cell.
TEST(AuditCommand, ExecutablesAndEntryFunctionsGiveTheSameCellsOnGeneratedTests) {
  TempDir dir;
  for (int seed = 1; seed <= 6; ++seed) {
    const std::string s = std::to_string(seed);
    // The sizes grow with the seed while k cycles: seed 1 gives n = 4, m = 4, k = 2, and seed 6
    // gives n = 9, m = 14, k = 1. Odd seeds have unit weights, so depthcheck is held on some tests
    // and not on others.
    std::vector<std::string> args{"gen", "--seed", s, "-n", std::to_string(3 + seed), "-m", std::to_string(2 * seed + 2),
                                  "-k", std::to_string(1 + seed % 3), "--max-weight", "5"};
    if (seed % 2) args.push_back("--unit");
    if (seed % 3 == 0) args.push_back("--plant");
    const RunResult g = hopsuite(args);
    ASSERT_EQ(g.status, 0) << g.err;
    spit(dir.path() / ("0" + s + ".in"), g.out);
    // The answer file is hopheap's own output for the input, which is why each answer status below
    // has to be right.
    spit(dir.path() / ("0" + s + ".ans"), run_process(program_path("hopheap"), {}, g.out).out);
  }
  audit::Options o;
  o.jobs = 2;
  const package::Package f = package::discover(dir.path().string());
  // Both audits use the same package and options and differ only in how a program is run, so a
  // difference in the results comes from the runner.
  const audit::Report real = audit::run_audit(f, o, audit::executables(HOP_BIN_DIR, o.limits));
  const audit::Report memory = audit::run_audit(f, o, audit::in_memory());
  ASSERT_EQ(real.tests.size(), 6u);
  for (std::size_t t = 0; t < real.tests.size(); ++t) {
    EXPECT_EQ(render::answer_status_name(real.tests[t].answer_status), "right");
    for (std::size_t i = 0; i < real.tests[t].runs.size(); ++i) {
      // The cell and the raw output are compared separately, since two outputs can differ in
      // whitespace and still lead to the same cell.
      EXPECT_EQ(real.tests[t].runs[i].cell, memory.tests[t].runs[i].cell) << t << " " << i;
      EXPECT_EQ(real.tests[t].runs[i].outcome.out, memory.tests[t].runs[i].outcome.out) << t << " " << i;
    }
  }
  for (std::size_t i = 0; i < real.programs.size(); ++i) {
    EXPECT_EQ(render::verdict_text(real.programs[i]), render::verdict_text(memory.programs[i]));
  }
}

TEST(AuditEngine, ExecutablesReadTheTestFileAndAFileGoneIsTroubleNotAMissingProgram) {
  TempDir dir;
  spit(dir / "01.in", kTypical);
  const audit::Runner run = audit::executables(HOP_BIN_DIR, {});
  const auto& hopheap = *hopsuite::program_named("hopheap");
  // The file, not the bytes handed along, is what the program reads.
  EXPECT_EQ(run(hopheap, audit::Input{"3 0 1\n", dir / "01.in"}).out, "7\n");
  // With an empty path there is no file to open, and the bytes handed along are used.
  EXPECT_EQ(run(hopheap, audit::Input{kTypical, ""}).out, "7\n");
  // A try block is used instead of EXPECT_THROW because the message matters too: it has to name
  // the test file that is gone and not blame the program. Reaching the line after the call means
  // nothing was thrown.
  try {
    run(hopheap, audit::Input{kTypical, dir / "gone.in"});
    ADD_FAILURE() << "no trouble";
  } catch (const hopsuite::Trouble& t) {
    EXPECT_EQ(std::string(t.what()), "cannot read " + dir / "gone.in" + ": No such file or directory");
  }
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

TEST(AuditCommand, ThePageAndTheDocumentShowFolderNamesAsText) {
  TempDir dir;
  hand_made_folder(dir);
  // The tag is a legal file name because it holds no slash, so it gets into the page the same way
  // a setter's file name would.
  spit(dir.path() / "<script>alert(1).in", kTypical);
  spit(dir.path() / "<script>alert(1).ans", "7\n");
  const std::string page = dir.path().parent_path() / (dir.path().filename().string() + ".html");
  const std::string doc = dir.path().parent_path() / (dir.path().filename().string() + ".json");
  const RunResult r = hopsuite({"audit", dir.path().string(), "--html", page, "--json", doc});
  // Both files are read before they are removed. They lie beside the folder, so the TempDir's own
  // folder doesn't contain them.
  const std::string html = slurp(page), text = slurp(doc);
  std::filesystem::remove(page.c_str());
  std::filesystem::remove(doc.c_str());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // No "<script" may occur anywhere in the page, so this also requires the page to have no script
  // element of its own.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)"), std::string::npos);
  // JSON needs no HTML escapes, so the document keeps the name as it is. The test has index 2
  // because names without a number come after 01 and 02.
  EXPECT_EQ(json::parse(text)["tests"][2]["input"], "<script>alert(1).in");
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// The document of a package: its layout, its groups with their tests and
// kills, what the tests reach, the tests adding nothing; then --fix's test
// named in the package's own terms.
TEST(AuditCommand, ThePackageDocumentHasItsGroupsKillsAndWeakTests) {
  TempDir dir;
  const std::filesystem::path package = dir.path() / "package";
  // Works on a copy, because the second command runs --fix and adds files to the package.
  std::filesystem::copy(source_path("examples/package"), package, std::filesystem::copy_options::recursive);
  const std::string doc = dir / "audit.json";
  const RunResult r = hopsuite({"audit", package.string(), "--json", doc, "-j", "2"});
  ASSERT_EQ(r.status, 1) << r.out << r.err;  // gatescan-indexorder survives
  const json d = json::parse(slurp(doc));
  EXPECT_EQ(d["layout"], "package");
  EXPECT_EQ(d["strict"], false);
  EXPECT_EQ(d["package_errors"], json::array());
  EXPECT_EQ(d["identical"], json::array());
  EXPECT_EQ(d["tests"][0]["name"], "sample/01");
  EXPECT_EQ(d["tests"][0]["group"], "sample");
  EXPECT_EQ(d["tests"][0]["sample"], true);
  EXPECT_EQ(d["tests"][1]["sample"], false);

  ASSERT_EQ(d["groups"].size(), 3u);
  // Gathers the kills over the groups, to be compared after the loop with the programs the
  // document calls killed. A program is killed exactly when at least one group kills it.
  std::set<std::string> killed_by_groups;
  for (const json& g : d["groups"]) {
    SCOPED_TRACE(g["name"].get<std::string>());
    // Its tests are those of the document that say they are in it.
    std::vector<std::string> tests;
    std::set<std::string> kills;
    for (const json& t : d["tests"]) {
      // The expected members and kills are built from the tests and their cells and then compared
      // with what the group says of itself, so two parts of the same document check each other.
      if (t["group"] != g["name"]) continue;
      tests.push_back(t["name"]);
      for (const json& run : t["runs"]) {
        if (run["cell"] == "kills") kills.insert(run["program"].get<std::string>());
      }
    }
    EXPECT_FALSE(tests.empty());
    EXPECT_EQ(g["tests"].get<std::vector<std::string>>(), tests);
    const auto group_kills = g["kills"].get<std::vector<std::string>>();
    EXPECT_FALSE(group_kills.empty());
    // The kills are compared as sets, so their order is free, while the list of tests above has to
    // match in order too.
    EXPECT_EQ(std::set<std::string>(group_kills.begin(), group_kills.end()), kills);
    killed_by_groups.insert(kills.begin(), kills.end());
    EXPECT_EQ(g["reached"].size(), 8u);
  }
  std::set<std::string> killed;
  for (const json& p : d["programs"]) {
    if (p["verdict"] == "killed") killed.insert(p["name"].get<std::string>());
  }
  EXPECT_EQ(killed_by_groups, killed);
  EXPECT_EQ(killed.count("gatescan-indexorder"), 0u);

  const json& group1 = d["groups"][1];
  EXPECT_EQ(group1["name"], "secret/group1");
  EXPECT_EQ(group1["args"], "--max-n 10 --min-weight 1 --max-weight 1");
  EXPECT_EQ(group1["args_from"], "data/secret/group1/test_group.yaml");
  EXPECT_EQ(group1["unknown_args"], json::array());
  EXPECT_EQ(group1["arg_errors"], json::array());
  // A null reached_by says that the group allows n up to 10 but none of its tests has that size.
  // Braces holding only pairs that start with a string become a JSON object, which is what the
  // comparison needs.
  EXPECT_EQ(group1["reached"][1], (json{{"bound", "max-n"}, {"value", 10}, {"reached_by", nullptr}}));
  EXPECT_EQ(group1["reached"][7], (json{{"bound", "max-weight"}, {"value", 1}, {"reached_by", "secret/group1/01"}}));
  EXPECT_EQ(d["reached"].size(), 8u);

  // group2 kills only what the tests before it already kill.
  const json& group2 = d["groups"][2];
  EXPECT_EQ(group2["name"], "secret/group2");
  // These tests kill nothing that the remaining tests don't kill already. Three plain strings in
  // braces become a JSON array, and the order counts.
  EXPECT_EQ(d["adds_nothing"], (json{"secret/group1/03", "secret/group2/01", "secret/group2/02"}));

  // --fix puts a test into the weak group, named as the package names it.
  const std::string fixed = dir / "fixed.json";
  // The first audit failed because gatescan-indexorder survived, so one added test that kills it
  // is enough for status 0. --group decides where that test goes.
  const RunResult f = hopsuite({"audit", package.string(), "--fix", "--group", "secret/group2", "--json", fixed});
  ASSERT_EQ(f.status, 0) << f.out << f.err;
  const json added = json::parse(slurp(fixed))["added"];
  ASSERT_EQ(added.size(), 1u);
  // The group already has 01 and 02, so the new test takes 03, and the paths of its files are
  // given relative to the package.
  EXPECT_EQ(added[0]["name"], "secret/group2/03");
  EXPECT_EQ(added[0]["group"], "secret/group2");
  EXPECT_EQ(added[0]["input"], "data/secret/group2/03.in");
  EXPECT_EQ(added[0]["description"], "data/secret/group2/03.yaml");
  EXPECT_EQ(added[0]["test_line"], "");
  EXPECT_EQ(added[0]["kills"], (json{"gatescan-indexorder"}));
}

}  // namespace
}  // namespace hop::test
