// A setter's package with its own submissions, audited end to end through
// the real hopsuite: expected verdicts, the time limit and its margins, and
// what hopsuite cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "suite_util.hpp"

namespace hop::test {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SolutionAudit, APackageSubmissionsAreJudgedAgainstTheirExpectedVerdicts) {
  const std::string pkg = source_path("tests/hopsuite/fixtures/setter");
  const RunResult r = hopsuite({"audit", pkg}, "", 300);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string& out = r.out;
  // Filed as accepted, but it answers over at most k hops.
  // The solutions' own table leads, each by its file name where no other has it.
  EXPECT_TRUE(has(out, "\n  solution       verdict ")) << out;
  EXPECT_TRUE(has(out, "\n  at_most_k.cpp  MISSED accepted: WA on sample/01 ")) << out;
  EXPECT_TRUE(has(out, "\n  right.cpp      as expected (accepted) ")) << out;
  EXPECT_TRUE(has(out, "\n  wrong.cpp      as expected (wrong_answer), WA on sample/01 ")) << out;
  EXPECT_LT(out.find("\n  solution       verdict "), out.find("\n  program ")) << out;
  EXPECT_TRUE(has(out, "as expected (run_time_error), RTE on sample/01 ")) << out;
  EXPECT_TRUE(has(out, "as expected (time_limit_exceeded), TLE on sample/01 ")) << out;
  // The limit comes from problem.yaml; a legacy package: x 5 (time_multiplier), the slow accepted one breaks it.
  EXPECT_TRUE(has(out, "time limit 0.4 s CPU (problem.yaml)")) << out;
  EXPECT_TRUE(has(out, "slowest accepted run: submissions/accepted/steady.cpp on ")) << out;
  EXPECT_TRUE(has(out, "suggested limit: 2 s (the slowest accepted run x 5.0, rounded up to 1 s)\n")) << out;
  EXPECT_TRUE(has(out, "WARNING: the slowest accepted run x 5.0 = ")) << out;
  // steady.cpp's quarter second is within a factor two of the limit: timed again alone.
  EXPECT_TRUE(has(out, "4 runs near the limit timed again alone, three times each; the median counts\n")) << out;
  // A folder submission: its two files compiled together.
  EXPECT_TRUE(has(out, "\n  multi          as expected (accepted) ")) << out;
  EXPECT_TRUE(has(out, "audit FAILED: solutions miss their expected verdict (submissions/accepted/at_most_k.cpp)\n"))
      << out;
}

TEST(SolutionAudit, SolutionsNamedOnTheCommandLineAndTheirTrouble) {
  const std::string fixtures = source_path("tests/hopsuite/fixtures/solutions");
  // A Python solution and a wrong one filed as such: the bundled tests pass.
  const RunResult ok = hopsuite({"audit", source_path("examples"), "--solution", fixtures + "/right.py", "--solution",
                                 fixtures + "/wrong.cpp=wrong_answer"});
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  EXPECT_TRUE(has(ok.out, "/right.py")) << ok.out;
  EXPECT_TRUE(has(ok.out, "no time limit (--time-limit, or the package's): no TLE by CPU time\n")) << ok.out;
  // run judges solutions too, on its inputs.
  const RunResult run = hopsuite({"run", source_path("examples/typical.in"), "--solution",
                                  fixtures + "/wrong.cpp=accepted"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(has(run.out, "MISSED accepted: WA on ")) << run.out;

  TempDir dir;
  spit(dir / "broken.cpp", "int main() { return missing; }\n");
  const RunResult broken = hopsuite({"audit", source_path("examples"), "--solution", dir / "broken.cpp"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.out, "");
  EXPECT_TRUE(has(broken.err, "cannot compile " + dir / "broken.cpp")) << broken.err;
  EXPECT_TRUE(has(broken.err, "missing")) << broken.err;
  const RunResult mistyped = hopsuite({"audit", source_path("examples"), "--solution", fixtures + "/right.cpp=acepted"});
  EXPECT_EQ(mistyped.status, 2);
  EXPECT_TRUE(has(mistyped.err, "accepted, rejected, wrong_answer, time_limit_exceeded, run_time_error")) << mistyped.err;
}

}  // namespace
}  // namespace hop::test
