// A standard Polygon export end to end through the real hopsuite: its
// generated tests made by its generator, its answers by the main solution,
// in a cache of hopsuite's own; and the faults of a package that cannot
// make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = slurp(e.path());
  }
  return files;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// hopsuite with a cache of its own.
RunResult hopsuite_in(const TempDir& cache, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"XDG_CACHE_HOME=" + cache.path().string(), program_path("hopsuite")};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.timeout_seconds = 300;
  return run_process("/usr/bin/env", all, "", options);
}

const char* const kFixture = "tests/hopsuite/fixtures/polygon-generated";

TEST(PolygonExport, GeneratedTestsAndMissingAnswersAreMadeOnceOutsideThePackage) {
  TempDir dir, cache;
  const fs::path pkg = dir.path() / "export";
  fs::copy(source_path(kFixture), pkg, fs::copy_options::recursive);
  const auto before = files_under(pkg);

  const RunResult first = hopsuite_in(cache, {"audit", pkg.string()});
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(has(first.out, "audit of " + pkg.string() + " (polygon): 5 tests in 2 groups")) << first.out;
  EXPECT_FALSE(has(first.out, "FAULT")) << first.out;
  EXPECT_TRUE(has(first.out, "\n  main.cpp   as expected (main) ")) << first.out;
  EXPECT_TRUE(has(first.out, "\n  wrong.cpp  as expected (wrong-answer), WA on tests/01 tests/03 ")) << first.out;
  EXPECT_TRUE(has(first.out, "    tests: tests/01 tests/02 tests/03\n")) << first.out;
  EXPECT_EQ(files_under(pkg), before);  // nothing written into the package

  // The inputs are the generator's output for each cmd; the answers hopheap's.
  const auto made = files_under(cache.path() / "hopsuite/generated");
  std::size_t inputs = 0;
  for (const auto& [name, bytes] : made) {
    if (!name.ends_with(".in")) continue;
    ++inputs;
    EXPECT_EQ(hopsuite({"check"}, bytes).status, 0) << bytes;
    const std::string answer = run_process(program_path("hopheap"), {}, bytes).out;
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const auto& f) { return f.second == answer; })) << bytes;
  }
  EXPECT_EQ(inputs, 4u);

  // Made once: the second audit makes nothing new and says the same.
  const RunResult second = hopsuite_in(cache, {"audit", pkg.string()});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(files_under(cache.path() / "hopsuite/generated"), made);
}

// A package that cannot make a test: the fault names the test, the rest is audited.
TEST(PolygonExport, TestsThatCannotBeMadeAreFaultsOfThePackage) {
  struct Row {
    std::string from, to;  // in problem.xml
    std::string fault;
  };
  const std::vector<Row> rows = {
      {"cmd=\"gen 12 40 4\"", "cmd=\"flaky\"",
       "package FAULT: test 5 (tests/05): its generator \"flaky\" is not deterministic: \"flaky\" printed other bytes "
       "on a second run"},
      {"cmd=\"gen 12 40 4\"", "cmd=\"nogen 1 2\"",
       "package FAULT: test 5 (tests/05): its generator \"nogen\" is not among the files/executables of problem.xml"},
      {"cmd=\"gen 12 40 4\"", "cmd=\"gen 12\"", "package FAULT: test 5 (tests/05): its generator \"gen\" (\"gen 12\") failed"},
      {"<solution tag=\"main\">\n                <source path=\"solutions/main.cpp\"",
       "<solution tag=\"main\">\n                <source path=\"solutions/wrong.cpp\"",
       "package FAULT: test 1 (tests/01): the main solution \"solutions/wrong.cpp\" answers \"5\\n\", hopheap \"7\\n\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    TempDir dir, cache;
    const fs::path pkg = dir.path() / "export";
    fs::copy(source_path(kFixture), pkg, fs::copy_options::recursive);
    std::string xml = slurp(pkg / "problem.xml");
    ASSERT_NE(xml.find(row.from), std::string::npos);
    xml.replace(xml.find(row.from), row.from.size(), row.to);
    spit(pkg / "problem.xml", xml);
    // One line a fault, however long.
    const RunResult r = hopsuite_in(cache, {"audit", pkg.string(), "--wide"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, row.fault)) << r.out;
  }
}

}  // namespace
}  // namespace hop::test
