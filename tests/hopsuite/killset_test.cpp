#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "suite_util.hpp"

namespace hop::test {
namespace {

const std::vector<std::string> kReferences = {"hopheap", "hopsweep", "subsettable", "lexorders", "depthcheck"};
const std::vector<std::string> kVariants = {
    "hopheap-bare", "hopheap-total", "hopsweep-bare", "gatescan-capped", "gatescan-fewest",
    "gatescan-allsources", "gatescan-shortfall", "gatescan-blankfill", "gatescan-indexorder", "cheapfirst"};

std::vector<std::string> test_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".in") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Killset, ItsTestsKillEveryVariantWhenTheRealProgramsRunOnThem) {
  TempDir dir;
  const std::string out = dir / "tests";
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = hopsuite({"killset", "--out", out});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_LT(seconds, 60);
  EXPECT_EQ(r.err, "");

  const auto names = test_names(out);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "01");
  std::map<std::string, std::set<std::string>> token_kills, exact_kills;
  for (const std::string& t : names) {
    SCOPED_TRACE(t);
    const std::string input = slurp(out + "/" + t + ".in");
    const std::string answer = slurp(out + "/" + t + ".ans");
    EXPECT_EQ(hopsuite({"check"}, input).status, 0) << input;
    EXPECT_EQ(run_process(program_path("hopheap"), {}, input).out, answer);
    for (const std::string& p : kReferences) {
      const RunResult got = run_process(program_path(p), {}, input);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.out, answer) << p;  // every reference writes exactly the answer
    }
    for (const std::string& p : kVariants) {
      const RunResult got = run_process(program_path(p), {}, input);
      if (got.status != 0 || words(got.out) != words(answer)) token_kills[p].insert(t);
      if (got.status != 0 || got.out != answer) exact_kills[p].insert(t);
    }
  }
  const std::set<std::string> all(names.begin(), names.end());
  for (const std::string& p : kVariants) {
    SCOPED_TRACE(p);
    EXPECT_EQ(exact_kills[p], all);  // no variant writes a line end
    if (p == "hopheap-bare" || p == "hopsweep-bare") {
      EXPECT_TRUE(token_kills[p].empty());
    } else {
      EXPECT_FALSE(token_kills[p].empty());
    }
  }
  EXPECT_EQ(token_kills["gatescan-blankfill"], token_kills["gatescan-allsources"]);

  const auto expectations = lines_of(slurp(out + "/expectations.txt"));
  std::map<std::string, std::string> role;
  for (const std::string& line : expectations) {
    if (line.empty() || line[0] == '#') continue;
    const auto w = words(line);
    ASSERT_EQ(w.size(), 2u) << line;
    role[w[0]] = w[1];
  }
  EXPECT_EQ(role.size(), 15u);
  for (const std::string& p : kReferences) EXPECT_EQ(role[p], "reference");
  for (const std::string& p : kVariants) EXPECT_EQ(role[p], "variant");

  // The printed matrix and its two verdicts.
  EXPECT_NE(r.out.find("kill matrix from the executables in "), std::string::npos);
  for (const std::string& line : lines_of(r.out)) {
    const auto w = words(line);
    if (w.size() < 2 || (w[1] != "variant" && w[1] != "reference")) continue;
    if (w[0] == "hopheap-bare" || w[0] == "hopsweep-bare") {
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

  // Reproducible, and a second run replaces the first set as a whole.
  const std::string first = slurp(out + "/01.in");
  spit(out + "/99.in", "1 0 0\n");
  spit(out + "/99.ans", "0\n");
  ASSERT_EQ(hopsuite({"killset", "--out", out}).status, 0);
  EXPECT_EQ(slurp(out + "/01.in"), first);
  EXPECT_FALSE(std::filesystem::exists(out + "/99.in"));
  EXPECT_EQ(test_names(out), names);
}

TEST(Killset, NeverOverwritesFilesItDidNotWrite) {
  TempDir dir;
  spit(dir / "notes.txt", "mine\n");
  const RunResult refused = hopsuite({"killset", "--out", dir.path().string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("holds other files (\"notes.txt\")"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "01.in"));

  const RunResult forced = hopsuite({"killset", "--out", dir.path().string(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(slurp(dir / "notes.txt"), "mine\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "01.in"));

  // Someone else's tests, without our expectations file, are not ours either.
  TempDir theirs;
  spit(theirs / "01.in", "their test\n");
  EXPECT_EQ(hopsuite({"killset", "--out", theirs.path().string()}).status, 2);
  EXPECT_EQ(slurp(theirs / "01.in"), "their test\n");
  TempDir foreign_expectations;
  spit(foreign_expectations / "expectations.txt", "their notes\n");
  EXPECT_EQ(hopsuite({"killset", "--out", foreign_expectations.path().string()}).status, 2);

  TempDir files;
  spit(files / "plain", "x");
  const RunResult not_a_folder = hopsuite({"killset", "--out", files / "plain"});
  EXPECT_EQ(not_a_folder.status, 2);
  EXPECT_NE(not_a_folder.err.find("exists and is not a folder"), std::string::npos);

  // A symbolic link planted under a test's name is not followed.
  TempDir planted;
  ASSERT_EQ(hopsuite({"killset", "--out", planted.path().string()}).status, 0);
  std::filesystem::remove(planted / "01.ans");
  std::filesystem::create_symlink(files / "plain", planted / "01.ans");
  EXPECT_EQ(hopsuite({"killset", "--out", planted.path().string()}).status, 2);
  EXPECT_EQ(slurp(files / "plain"), "x");

  // Missing parents are created.
  TempDir fresh;
  EXPECT_EQ(hopsuite({"killset", "--out", fresh / "a/b/c"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(fresh / "a/b/c/expectations.txt"));
}

TEST(Killset, MissingExecutablesAreTroubleButTheTestsAreWritten) {
  TempDir bin, out;
  const RunResult r = hopsuite({"killset", "--out", out.path().string(), "--bin", bin.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not found in " + bin.path().string()), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("the matrix below comes from the in-memory runs"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out / "01.in"));
}

}  // namespace
}  // namespace hop::test
