// Auditing setters' packages end to end through the real hopsuite: the open
// format and the Polygon-style fixture, --fix in each, and the faults of a
// package.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// Every file under `root` (relative path -> bytes).
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = slurp(e.path());
  }
  return files;
}

// A copy of a bundled package in a fresh folder.
std::string copy_of(const TempDir& dir, const std::string& source, const std::string& name) {
  const std::string to = dir / name;
  fs::copy(source_path(source), to, fs::copy_options::recursive);
  return to;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PackageAudit, TheOpenPackageIsAuditedFixedInItsGroupAndThenPasses) {
  TempDir dir;
  const std::string pkg = copy_of(dir, "examples/package", "pkg");
  const auto before = files_under(pkg);

  const RunResult first = hopsuite({"audit", pkg});
  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(has(first.out, "audit of " + pkg + " (package): 6 tests in 3 groups")) << first.out;
  EXPECT_TRUE(has(first.out, "gatescan-indexorder  variant    survives every test")) << first.out;
  EXPECT_TRUE(has(first.out, "  gatescan-indexorder  .       .              .              .\n")) << first.out;
  EXPECT_TRUE(has(first.out, "  hopheap-total        x       x              .              x\n")) << first.out;
  EXPECT_TRUE(has(first.out, "validator arguments --max-n 10 --min-weight 1 --max-weight 1 "
                             "(data/secret/group1/test_group.yaml)")) << first.out;
  EXPECT_TRUE(has(first.out, "reached: min-weight 1 by secret/group1/01, max-weight 1 by secret/group1/01\n"));
  EXPECT_TRUE(has(first.out, "tests that kill no variant the tests before them leave alive: secret/group1/03 "
                             "secret/group2/01 secret/group2/02\n")) << first.out;
  EXPECT_TRUE(has(first.out, "audit FAILED: separable variants survive (gatescan-indexorder)\n"));
  EXPECT_EQ(files_under(pkg), before);

  // A grouped data/secret needs a group named; an unknown one stops before any run.
  const RunResult unnamed = hopsuite({"audit", pkg, "--fix"});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.out, "");
  EXPECT_TRUE(has(unnamed.err, "name the one to add tests to with --group (sample, secret/group1, secret/group2)"))
      << unnamed.err;
  const RunResult unknown = hopsuite({"audit", pkg, "--fix", "--group", "group9"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "hopsuite: audit: no group group9 in the package (its groups: sample, secret/group1, "
                         "secret/group2)\n");
  // The samples are shown in the statement: writing there needs --yes.
  const RunResult sample = hopsuite({"audit", pkg, "--fix", "--group", "sample"});
  EXPECT_EQ(sample.status, 2);
  EXPECT_EQ(sample.out, "");
  EXPECT_EQ(sample.err, "hopsuite: audit: --group sample: sample tests are shown in the problem statement; add --yes "
                        "to add tests there all the same\n");
  EXPECT_EQ(files_under(pkg), before);

  const RunResult fixed = hopsuite({"audit", pkg, "--fix", "--group", "group1", "--wide"});
  EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
  EXPECT_TRUE(has(fixed.out, "added by --fix: data/secret/group1/04.in and data/secret/group1/04.ans (described in "
                             "data/secret/group1/04.yaml), killing gatescan-indexorder\n")) << fixed.out;
  auto after = files_under(pkg);
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_EQ(after[path], bytes) << path;
    after.erase(path);
  }
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after["data/secret/group1/04.yaml"],
            "description: \"kills gatescan-indexorder (added by hopsuite audit --fix)\"\n");
  // The new test keeps the group's bounds.
  const RunResult check = hopsuite({"check", "--strict", "--max-n", "10", "--min-weight", "1", "--max-weight", "1",
                                    pkg + "/data/secret/group1/04.in"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(after["data/secret/group1/04.ans"],
            run_process(program_path("hopheap"), {}, after["data/secret/group1/04.in"]).out);

  const RunResult again = hopsuite({"audit", pkg});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(has(again.out, "7 tests in 3 groups")) << again.out;

  // run takes the package as its inputs.
  const RunResult run = hopsuite({"run", pkg});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.out, "secret/group1/04: valid")) << run.out;
}

TEST(PackageAudit, ThePolygonPackageIsAuditedAndFixedBesideItsProblemXml) {
  TempDir dir;
  const std::string pkg = copy_of(dir, "tests/hopsuite/fixtures/polygon", "pg");
  const auto before = files_under(pkg);
  const RunResult first = hopsuite({"audit", pkg});
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(has(first.out, "audit of " + pkg + " (polygon): 5 tests in 2 groups")) << first.out;
  EXPECT_TRUE(has(first.out, "  1: 3 tests\n")) << first.out;
  EXPECT_TRUE(has(first.out, "    tests: tests/04 tests/05\n")) << first.out;
  // problem.xml's limits: 1000 ms, and 256 MiB for the setter's solutions.
  EXPECT_TRUE(has(first.out, "time limit 1 s CPU (problem.xml)")) << first.out;
  EXPECT_TRUE(has(first.out, "solutions run under 256 MiB, the package's memory limit (--memory sets another)\n"))
      << first.out;
  EXPECT_TRUE(has(first.out, "\n  wrong.cpp  as expected (wrong-answer), WA on ")) << first.out;
  // A solution over that limit is MLE, which counts as a run-time error.
  const RunResult hog = hopsuite({"audit", pkg, "--wide", "--solution",
                                  source_path("tests/hopsuite/fixtures/solutions/hog.cpp") + "=run_time_error"});
  EXPECT_TRUE(has(hog.out, "\n  hog.cpp    as expected (run_time_error), RTE on tests/01 ")) << hog.out;
  // Named solutions come before the package's own, and all of them before
  // the fifteen: hog.cpp's column is the first.
  const std::string row = hog.out.substr(hog.out.find("\n  tests/01  ") + 1);
  const std::vector<std::string> cells = words(row.substr(0, row.find('\n')));
  ASSERT_EQ(cells.size(), 1 + 15 + 3u) << hog.out;
  // On a loaded machine its CPU time may come near the limit, and it is timed again alone (*).
  EXPECT_TRUE(cells[1] == "MLE" || cells[1] == "MLE*") << hog.out;

  const RunResult fixed = hopsuite({"audit", pkg, "--fix", "--group", "2"});
  EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
  EXPECT_TRUE(has(fixed.out, "added by --fix: ../pg-hopsuite-1/tests/06 and ../pg-hopsuite-1/tests/06.a, killing"))
      << fixed.out;
  EXPECT_TRUE(has(fixed.out, "add to problem.xml as test 6: <test method=\"manual\" group=\"2\" points=\"30\"/>\n")) << fixed.out;
  EXPECT_EQ(files_under(pkg), before);  // problem.xml and the tests stay the setter's
  const auto side = files_under(dir / "pg-hopsuite-1");
  ASSERT_EQ(side.size(), 2u);
  EXPECT_TRUE(side.count("tests/06") && side.count("tests/06.a"));

  // A group problem.xml does not have stops before anything runs.
  const RunResult unknown = hopsuite({"audit", pkg, "--fix", "--group", "7"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "hopsuite: audit: no group 7 in problem.xml's testset tests\n");
}

TEST(PackageAudit, FaultsOfAPackageAndUntidyAnswersAreReported) {
  TempDir dir;
  const std::string pkg = copy_of(dir, "examples/package", "pkg");
  // An answer with the right value but no line end: a warning, a fault under --strict.
  const std::string right = slurp(source_path("examples/package/data/sample/01.ans"));
  ASSERT_EQ(right, "7\n") << "the fixture's sample answer changed";
  spit(pkg + "/data/sample/01.ans", "7");
  const RunResult loose = hopsuite({"audit", pkg, "--fix", "--group", "group1"});
  EXPECT_EQ(loose.status, 0) << loose.out;
  EXPECT_TRUE(has(loose.out, "data/sample/01.ans: warning, not canonical")) << loose.out;
  const RunResult strict = hopsuite({"audit", pkg, "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_TRUE(has(strict.out, "data/sample/01.ans: NOT CANONICAL")) << strict.out;
  EXPECT_TRUE(has(strict.out, "audit FAILED: 1 answer file not canonical\n")) << strict.out;

  // An answer without its input, and identical inputs.
  spit(pkg + "/data/secret/group2/09.ans", "3\n");
  fs::copy_file(pkg + "/data/secret/group2/01.in", pkg + "/data/secret/group2/05.in");
  fs::copy_file(pkg + "/data/secret/group2/01.ans", pkg + "/data/secret/group2/05.ans");
  const RunResult faulty = hopsuite({"audit", pkg});
  EXPECT_EQ(faulty.status, 1);
  EXPECT_TRUE(has(faulty.out, "package FAULT: data/secret/group2/09.ans")) << faulty.out;
  EXPECT_TRUE(has(faulty.out, "identical inputs: secret/group2/01 = secret/group2/05\n")) << faulty.out;
  EXPECT_TRUE(has(faulty.out, "audit FAILED: 1 fault of the package")) << faulty.out;
}

}  // namespace
}  // namespace hop::test
