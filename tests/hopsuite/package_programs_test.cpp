// A package's own input validators and checker: found in both formats,
// built, run on every test, probed for holes and held to right and wrong
// outputs. The fifteen run in memory here; the package's programs run as
// the setter's programs always do, supervised and walled off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hopsuite/audit/package_programs.hpp"
#include "hopsuite/audit/schedule.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/input/probes.hpp"
#include "hopsuite/render/words.hpp"
#include "suite_util.hpp"

#include <nlohmann/json.hpp>

namespace hop::test {
namespace {

namespace fs = std::filesystem;
using hopsuite::audit::HoleKind;

// Ends in a slash so that a fixture's name can be appended. It is a plain pointer, so a literal
// must be wrapped in std::string before the two can be added.
const char* const kFixtures = "tests/hopsuite/fixtures/";

// One cache for the whole suite: each program is compiled once.
const std::string& cache_dir() {
  // Held through a pointer that is never deleted, so the folder stays in place for as long as any
  // test may use it. `cache` must come before `path`, which is read from it.
  static const TempDir* cache = new TempDir();
  static const std::string path = cache->path().string();
  return path;
}

// Starts from the default Bounds and narrows them by the flags given, so the tests can write
// bounds the way they stand on a command line.
hopsuite::input::Bounds bounds_of(const std::string& args) {
  return hopsuite::input::narrowed(hopsuite::input::Bounds{}, hopsuite::input::parse_bound_args(args));
}

// The audit of a package with its programs, the fifteen in memory.
hopsuite::audit::Report audit_programs(const std::string& dir, const hopsuite::input::Bounds& bounds = {}) {
  hopsuite::package::Package folder = hopsuite::package::discover(dir);
  hopsuite::audit::Options o;
  o.bounds = bounds;
  o.jobs = 2;
  hopsuite::Limits limits;
  limits.seconds = 20;
  limits.memory_mib = 512;
  // The programs are built before the audit runs, and folder.errors is handed to the build, so
  // `folder` cannot be const. run_audit then makes the report, and audit_package_programs comes
  // last because it works on that report.
  const hopsuite::audit::PackagePrograms programs =
      hopsuite::audit::build_package_programs(folder, cache_dir(), limits, 2, folder.errors);
  hopsuite::audit::Report r = hopsuite::audit::run_audit(folder, o, hopsuite::audit::in_memory());
  hopsuite::audit::audit_package_programs(programs, folder, o, r);
  return r;
}

// Each hole as "kind what", sorted, of the program at `path`.
std::multiset<std::string> holes_of(const hopsuite::audit::Report& r, const std::string& path) {
  // A multiset, so a hole reported twice shows up twice. An unknown path gives an empty set, just
  // like a program without holes, so a test that expects none should also look the program up with
  // program_at.
  std::multiset<std::string> holes;
  for (const auto& p : r.package_programs) {
    if (p.program.path != path) continue;
    for (const auto& h : p.holes) holes.insert(std::string(hopsuite::render::hole_kind_name(h.kind)) + " " + h.what);
  }
  return holes;
}

// The reference points into `r`, so the report has to outlive it. An unknown path throws, which
// ends the test at once.
const hopsuite::audit::ProgramReport& program_at(const hopsuite::audit::Report& r, const std::string& path) {
  for (const auto& p : r.package_programs) {
    if (p.program.path == path) return p;
  }
  throw std::runtime_error("no program " + path);
}

TEST(PackagePrograms, AreFoundInBothFormats) {
  using hopsuite::package::Convention;
  using hopsuite::package::ProgramKind;
  struct Case {
    std::string fixture;
    std::vector<std::string> programs;  // "path kind convention [not run]"
    std::vector<std::string> invalid_inputs;
  };
  const std::vector<Case> cases = {
      {"open-checked",
       {"input_validators/strict validator open", "output_validator checker open"},
       {"data/invalid_input/self_loop.in", "data/invalid_input/vertex_above_n.in"}},
      {"open-weak",
       {"input_validators/extra.ctd validator open not-run", "input_validators/weak.cpp validator open",
        "output_validator checker open"},
       {"data/invalid_input/cycle.in", "data/invalid_input/self_loop.in"}},
      {"polygon-checked", {"files/validator.cpp validator testlib", "files/check.cpp checker testlib"}, {}},
  };
  for (const Case& c : cases) {
    const hopsuite::package::Package f = hopsuite::package::discover(source_path(kFixtures + c.fixture));
    std::vector<std::string> seen;
    for (const auto& p : f.programs) {
      // Turns each program into one short line, so that a single comparison covers path, kind,
      // convention, whether it is left out, and the order in which programs are found.
      seen.push_back(p.path + (p.kind == ProgramKind::checker ? " checker" : " validator") +
                     (p.convention == Convention::testlib ? " testlib" : " open") + (p.not_run ? " not-run" : ""));
    }
    EXPECT_EQ(seen, c.programs) << c.fixture;
    EXPECT_EQ(f.invalid_inputs, c.invalid_inputs) << c.fixture;
    EXPECT_TRUE(f.errors.empty()) << c.fixture << ": " << (f.errors.empty() ? "" : f.errors.front());
  }
  // A Polygon validator is compiled with the package's resources.
  const hopsuite::package::Package polygon = hopsuite::package::discover(source_path(kFixtures + std::string("polygon-weak")));
  // Must stop the test when nothing was found, as front() on an empty list is undefined.
  ASSERT_FALSE(polygon.programs.empty());
  EXPECT_EQ(polygon.programs.front().resources, std::vector<std::string>{"files/testlib.h"});
}

TEST(PackagePrograms, ArgumentsComeFromTheTestThenItsGroup) {
  TempDir dir;
  const fs::path pkg = dir.path() / "p";
  fs::create_directories(pkg / "data/secret/g");
  spit(pkg / "problem.yaml", "problem_format_version: 2025-09\n");
  // The group names its validators, so v and w each get their own arguments. The checker has a
  // plain list, as there is just the one.
  spit(pkg / "data/secret/g/test_group.yaml",
       "input_validator_args:\n  v: [--max-n, \"5\"]\n  w: [--max-k, \"2\"]\noutput_validator_args: [float, \"1e-6\"]\n");
  spit(pkg / "data/secret/g/01.in", "2 1 1\n1 2 3\n");
  spit(pkg / "data/secret/g/01.ans", "3\n");
  // A list without validator names, which args_for must hand out for v as well. It gives 3 where
  // the group says 5, so the two sources can be told apart.
  spit(pkg / "data/secret/g/01.yaml", "input_validator_args: [--max-n, \"3\"]\n");
  spit(pkg / "data/secret/g/02.in", "2 1 1\n1 2 3\n");
  spit(pkg / "data/secret/g/02.ans", "3\n");
  const hopsuite::package::Package f = hopsuite::package::discover(pkg.string());
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(hopsuite::package::args_for(f.groups[0].validator_args, "v"), (std::vector<std::string>{"--max-n", "5"}));
  EXPECT_EQ(hopsuite::package::args_for(f.groups[0].validator_args, "w"), (std::vector<std::string>{"--max-k", "2"}));
  // A validator that the map does not name gets no arguments, not those of another one.
  EXPECT_TRUE(hopsuite::package::args_for(f.groups[0].validator_args, "other").empty());
  EXPECT_EQ(f.groups[0].checker_args, (std::vector<std::string>{"float", "1e-6"}));
  ASSERT_EQ(f.tests.size(), 2u);
  ASSERT_TRUE(f.tests[0].validator_args);
  EXPECT_EQ(hopsuite::package::args_for(*f.tests[0].validator_args, "v"), (std::vector<std::string>{"--max-n", "3"}));
  // Test 02 has no settings of its own, which is kept as an unset value and not as an empty list.
  // That difference tells a test that inherits from its group from one that asks for no arguments.
  EXPECT_FALSE(f.tests[1].validator_args);
  EXPECT_TRUE(f.errors.empty());
}

TEST(PackagePrograms, StrictProgramsHaveNoHoles) {
  struct Case {
    std::string fixture, bounds, validator, checker;
  };
  // The Polygon validator's bounds are in its source; hopsuite is told them.
  const std::vector<Case> cases = {
      {"open-checked", "", "input_validators/strict", "output_validator"},
      {"polygon-checked", "--max-n 8 --max-m 20 --min-k 1 --max-k 5 --min-weight 1 --max-weight 100 --strict",
       "files/validator.cpp", "files/check.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto r = audit_programs(source_path(kFixtures + c.fixture), bounds_of(c.bounds));
    ASSERT_EQ(r.package_programs.size(), 2u);
    const auto& v = program_at(r, c.validator);
    EXPECT_EQ(v.built.empty(), false) << v.not_run;
    // The text behind << is evaluated only when the check fails. By then there is at least one
    // hole, so taking the first is allowed.
    EXPECT_TRUE(v.holes.empty()) << *holes_of(r, c.validator).begin() << " " << v.holes.front().input;
    EXPECT_EQ(v.tests_accepted, r.tests.size());
    // Guards the next check, which would also hold with 0 probes given and 0 rejected.
    EXPECT_GT(v.invalid_given, 10u);
    EXPECT_EQ(v.invalid_rejected, v.invalid_given);
    EXPECT_EQ(v.valid_accepted, v.valid_given);
    const auto& k = program_at(r, c.checker);
    EXPECT_TRUE(k.holes.empty()) << (k.holes.empty() ? "" : k.holes.front().what + ": " + k.holes.front().message);
    EXPECT_EQ(k.right_accepted, k.right_given);
    EXPECT_EQ(k.wrong_rejected, k.wrong_given);
    // At least one right output for each test must have been tried, so the equal counts above
    // cannot be two zeros.
    EXPECT_GE(k.right_given, r.tests.size());
    EXPECT_TRUE(r.package_errors.empty()) << r.package_errors.front();
  }
}

TEST(PackagePrograms, WeakProgramsShowEachOfTheirHoles) {
  const auto open = audit_programs(source_path(kFixtures + std::string("open-weak")));
  // The program stays in the report with a reason instead of being dropped, so a setter learns
  // that it was not checked.
  EXPECT_EQ(program_at(open, "input_validators/extra.ctd").not_run,
            "a ctd validator: hopsuite does not run that language");
  // Near the small group's tests (max-weight 20) and the others (the data model's INF).
  const std::multiset<std::string> validator = holes_of(open, "input_validators/weak.cpp");
  // One hole a kind, the smallest probe shown, the other groups named.
  EXPECT_EQ(validator, (std::multiset<std::string>{"accepts-invalid-probe self-loop", "accepts-invalid-probe vertex-zero",
                                                   "accepts-invalid-probe weight-above-max",
                                                   "accepts-invalid-case a data/invalid_input case"}));
  for (const auto& h : program_at(open, "input_validators/weak.cpp").holes) {
    // A hole from the package's own invalid_input files did not come from a probe of a group, so
    // the checks on groups and size do not apply to it.
    if (h.kind != HoleKind::accepts_invalid_probe) continue;
    // Three groups show the same hole, but it is reported once, under the small group, with the
    // other two in `also`.
    EXPECT_EQ(h.where, "secret/small") << h.what;
    EXPECT_EQ(h.also, (std::vector<std::string>{"sample", "secret/large"})) << h.what;
    EXPECT_LT(h.input.size(), 200u) << h.input;  // small enough to paste
    // The suite's own input check has to agree that the probe is invalid under the small group's
    // bounds. Otherwise the hole would blame the validator for accepting a valid input.
    EXPECT_FALSE(hopsuite::input::check_input(h.input, bounds_of(h.where == "secret/small" ? "--max-n 6 --max-k 4 "
                                                                                     "--min-weight 1 --max-weight 20"
                                                                                   : ""))
                     .valid())
        << h.input;
  }
  const std::multiset<std::string> checker = holes_of(open, "output_validator");
  for (const char* what : {"the right answer + 1", "the right answer - 1", "an empty output", "two numbers"}) {
    EXPECT_EQ(checker.count(std::string("accepts-wrong-output ") + what), 1u) << what;
  }
  // Each hole must be a wrong output let through: this checker is too lenient, and a right output
  // it rejected or a crash would appear under another kind.
  for (const std::string& h : checker) EXPECT_TRUE(h.starts_with("accepts-wrong-output ")) << h;
  EXPECT_EQ(open.exit_status, 1);

  const auto polygon = audit_programs(source_path(kFixtures + std::string("polygon-weak")),
                                      bounds_of("--max-n 8 --max-m 20 --min-k 1 --max-k 5 --min-weight 1 "
                                                "--max-weight 100 --strict"));
  const std::multiset<std::string> kinds = holes_of(polygon, "files/validator.cpp");
  EXPECT_EQ(kinds, (std::multiset<std::string>{"accepts-invalid-probe cycle", "accepts-invalid-probe self-loop",
                                          "accepts-invalid-probe vertex-above-n", "accepts-invalid-probe vertex-zero"}));
  const std::multiset<std::string> lenient = holes_of(polygon, "files/check.cpp");
  EXPECT_EQ(lenient.count("accepts-wrong-output an empty output"), 1u);
  EXPECT_EQ(lenient.count("accepts-wrong-output the right answer + 1"), 1u);
  // The weak checker must still accept the plain right answer, so its holes come from leniency
  // alone.
  EXPECT_EQ(lenient.count("rejects-right-output the right answer"), 0u);
}

// The configurable validator misses one rule at a time: the probes find
// exactly that hole, and nothing else.
TEST(PackagePrograms, EachProbeKindFindsTheValidatorThatMissesIt) {
  const std::string bounds = "--max-n 5 --max-m 4 --min-k 1 --max-k 3 --min-weight 1 --max-weight 9 --strict";
  // Lies well inside the bounds, with n = 3 of 5, m = 2 of 4, k = 2 of 3 and weights up to 4 of 9,
  // so the unchanged test is valid and a hole can only come from a probe.
  const std::string base = "3 2 2\n1 2 3\n2 3 4\n";
  std::set<std::string> made;
  for (const hopsuite::input::Probe& p : hopsuite::input::make_probes(base, bounds_of(bounds))) {
    made.insert(std::string(hopsuite::input::probe_kind_name(p.kind)));
  }
  // Names some kinds that must be there, because the loop below skips a kind that was not made and
  // would otherwise pass without trying it.
  for (const char* kind : {"crlf", "cycle", "vertex-zero", "m-above-max", "m-at-max", "k-below-min", "weight-at-max"}) {
    EXPECT_EQ(made.count(kind), 1u) << kind;
  }
  // The empty name comes first and stands for the complete validator, which must show no hole at
  // all.
  std::vector<std::string> misses{""};
  for (const hopsuite::input::ProbeKind k : hopsuite::input::all_probe_kinds()) {
    // A kind that cannot be made from this base is left out, since no probe would exist to expose
    // the missing rule.
    if (made.count(std::string(hopsuite::input::probe_kind_name(k)))) misses.emplace_back(hopsuite::input::probe_kind_name(k));
  }
  for (const std::string& miss : misses) {
    SCOPED_TRACE(miss.empty() ? "no miss" : miss);
    TempDir dir;
    const fs::path pkg = dir.path() / "p";
    fs::create_directories(pkg / "data/secret/g");
    fs::create_directories(pkg / "input_validators");
    fs::copy_file(source_path(kFixtures + std::string("validators/configurable.cpp")),
                  pkg / "input_validators/configurable.cpp");
    spit(pkg / "problem.yaml", "problem_format_version: 2025-09\n");
    std::string args;
    // Rewrites the flags as a quoted YAML list: "--max-n 5" becomes "--max-n", "5". The rule to
    // skip travels as an argument too, so the source file is the same in each round.
    for (const std::string& w : words(bounds + (miss.empty() ? "" : " --miss " + miss))) {
      args += (args.empty() ? "" : ", ") + ("\"" + w + "\"");
    }
    spit(pkg / "data/secret/g/test_group.yaml", "input_validator_args: [" + args + "]\n");
    spit(pkg / "data/secret/g/01.in", base);
    spit(pkg / "data/secret/g/01.ans", "4\n");
    // The audit gets the same bounds as the validator. If they differed, a probe just past one
    // limit could be within the other and show up as a second hole.
    const auto r = audit_programs(pkg.string(), bounds_of(bounds));
    const std::multiset<std::string> holes = holes_of(r, "input_validators/configurable.cpp");
    if (miss.empty()) {
      EXPECT_TRUE(holes.empty()) << ::testing::PrintToString(holes);
      continue;
    }
    // Kinds with "-at-" in the name, such as m-at-max, sit exactly on a limit and are valid, so
    // the faulty validator shows itself by rejecting them. The other kinds are invalid, and the
    // fault is accepting them.
    const bool valid_kind = miss.find("-at-") != std::string::npos;
    EXPECT_EQ(holes, (std::multiset<std::string>{(valid_kind ? "rejects-valid-probe " : "accepts-invalid-probe ") +
                                                  miss}));
  }
}

// A checker that crashes or answers outside its contract on a right
// answer, and a validator that crashes on a valid test, are faults of the
// package; the solutions' answers it judged are judge errors.
TEST(PackagePrograms, ProgramsThatFailAreHoles) {
  TempDir dir;
  const fs::path pkg = dir.path() / "p";
  fs::create_directories(pkg / "data/secret");
  fs::create_directories(pkg / "input_validators/crashes");
  fs::create_directories(pkg / "output_validator");
  spit(pkg / "problem.yaml", "problem_format_version: 2025-09\n");
  spit(pkg / "data/secret/01.in", "2 1 1\n1 2 3\n");
  spit(pkg / "data/secret/01.ans", "3\n");
  // The shell sends the signal to itself, so the program dies from a signal and has no exit status
  // of its own to judge.
  spit(pkg / "input_validators/crashes/run", "#!/bin/sh\nkill -SEGV $$\n");
  // Exit status 3 is neither of the checker's two verdicts, and the line on standard error is
  // there to be quoted in the hole's message.
  spit(pkg / "output_validator/run", "#!/bin/sh\necho 'cannot read the answer' >&2\nexit 3\n");
  const auto r = audit_programs(pkg.string());
  const auto& v = program_at(r, "input_validators/crashes");
  // The validator would crash on any input, yet only the valid test is reported, once.
  ASSERT_EQ(v.holes.size(), 1u);
  EXPECT_EQ(v.holes[0].kind, HoleKind::rejects_valid_test);
  EXPECT_EQ(v.holes[0].where, "secret/01");
  EXPECT_NE(v.holes[0].message.find("signal"), std::string::npos) << v.holes[0].message;
  const auto& k = program_at(r, "output_validator");
  EXPECT_EQ(k.right_accepted, 0u);
  ASSERT_FALSE(k.holes.empty());
  for (const auto& h : k.holes) {
    // A broken run is not a verdict, so it must be recorded as `fails` and not as a right output
    // rejected.
    EXPECT_EQ(h.kind, HoleKind::fails) << h.what;
    EXPECT_EQ(h.message, "exit status 3: cannot read the answer");
  }
  EXPECT_EQ(r.exit_status, 1);
}

// End to end through the real hopsuite: the terminal, the JSON document and
// the exit status; the lenient checker lets the off-by-one submission pass.
TEST(PackagePrograms, TheAuditReportsHolesAndTheCheckersVerdicts) {
  // The second folder is a fresh cache for this run, kept apart from the one the other tests
  // share, so the real program has to build everything itself.
  TempDir dir, cache;
  const fs::path pkg = dir.path() / "open-weak";
  // Works on a copy, so the fixture in the source tree is out of the audit's reach.
  fs::copy(source_path(kFixtures + std::string("open-weak")), pkg, fs::copy_options::recursive);
  const fs::path json_file = dir.path() / "audit.json";
  RunOptions options;
  options.timeout_seconds = 300;
  // Going through env sets XDG_CACHE_HOME for the child alone and leaves the environment of the
  // test process untouched.
  const RunResult run = run_process("/usr/bin/env",
                                    {"XDG_CACHE_HOME=" + cache.path().string(), program_path("hopsuite"), "audit",
                                     pkg.string(), "--json", json_file.string(), "--wide"},
                                    "", options);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  // The probe's only edge runs from 1 to 1, which is the self-loop. The doubled backslashes are
  // meant: the report prints the input on one line with its line ends written as \n.
  EXPECT_NE(run.out.find("  HOLE: accepts an invalid input: self-loop (probe for group secret/small; also "
                         "sample secret/large); rule: no self-loop; input: \"3 1 2\\n1 1 5\\n\"\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("not run: input_validators/extra.ctd (a ctd validator: hopsuite does not run that language)"),
            std::string::npos);
  // The checker accepts the right answer plus one, so a submission that is off by one never gets
  // the WA its folder promises.
  EXPECT_NE(run.out.find("off_by_one.cpp  MISSED wrong_answer: never WA"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("your solutions' answers are judged by the package's checker"), std::string::npos);

  const nlohmann::json doc = nlohmann::json::parse(slurp(json_file));
  EXPECT_EQ(doc.at("checker_judges"), true);
  std::set<std::string> kinds;
  for (const auto& p : doc.at("package_programs")) {
    // A set of path and kind, so several holes of one kind count once and the check does not
    // depend on how many probes got through.
    for (const auto& h : p.at("holes")) kinds.insert(p.at("path").get<std::string>() + " " + h.at("kind").get<std::string>());
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"input_validators/weak.cpp accepts-invalid-probe",
                                          "input_validators/weak.cpp accepts-invalid-case",
                                          "output_validator accepts-wrong-output"}));
  // Every answer of the submissions went through the checker, which accepted them all.
  std::size_t judged = 0;
  for (const auto& t : doc.at("tests")) {
    for (const auto& r : t.at("solution_runs")) {
      // Must stop the test here if no checker result is present, since the next line reads its
      // verdict.
      ASSERT_TRUE(r.at("checker").is_object()) << r.dump();
      EXPECT_EQ(r.at("checker").at("verdict"), "AC");
      ++judged;
    }
  }
  // Without the count, a document with no tests or no runs would pass both loops without a single
  // check.
  EXPECT_EQ(judged, 12u);
}

TEST(PackagePrograms, CheckerProbesOfATest) {
  using hopsuite::audit::output_probes;
  const auto probes = output_probes("7", hopsuite::Compare::tokens, {{"hopdepth", "9\n"}, {"cheapfirst", "8\n"}});
  std::vector<std::string> right, wrong;
  for (const auto& p : probes) (p.right ? right : wrong).push_back(p.output);
  // Under token comparison the spacing around 7 does not matter, so a missing line end, an extra
  // empty line and leading blanks are all right outputs that a checker has to accept.
  EXPECT_EQ(right, (std::vector<std::string>{"7\n", "7", "7\n\n", "  7\n"}));
  // The variant answering 8 says what "+ 1" says: one probe.
  EXPECT_EQ(wrong, (std::vector<std::string>{"8\n", "6\n", "-1\n", "9\n", "", "7 7\n"}));

  // With exact comparison only the canonical bytes count as right, so the spacing variants are
  // gone. Of the wrong outputs, 0 is -1 + 1, while the usual "-1" drops out because it is the
  // right answer here, and no -2 is tried.
  const auto none = output_probes("-1", hopsuite::Compare::exact, {});
  right.clear();
  wrong.clear();
  for (const auto& p : none) (p.right ? right : wrong).push_back(p.output);
  EXPECT_EQ(right, (std::vector<std::string>{"-1\n"}));
  EXPECT_EQ(wrong, (std::vector<std::string>{"0\n", "1\n", "", "-1 -1\n"}));
}

}  // namespace
}  // namespace hop::test
