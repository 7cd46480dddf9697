// A setter's package read as if it were hostile: links that leave it, FIFOs
// and folders under the names of files, huge or deeply nested files, odd
// submissions, and the message each one gets. Also two lean audits of a flat
// folder: identical inputs, and an untidy answer under --strict.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hopsuite/package/discover.hpp"
#include "hopsuite/core/trouble.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
namespace package = hopsuite::package;

// Two edges lead from 1 to 3, with weights 5 and 7, and the answer 7 is the larger weight, not the
// sum 12. The flat audit test below changes the last weight to 8 and expects 8.
const std::string kInput = "3 2 2\n1 2 5\n2 3 7\n";  // answer 7
// A marker written into files outside the package. The tests search output for it or compare whole
// messages, so quoting such a file would make them fail.
const std::string kSecret = "SECRET-LINE-42";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Makes the parent folders first, so a caller can name a file several levels deep in a package
// that has none of them yet. The path must have a parent part.
void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  spit(file, bytes);
}

// Opening a FIFO for reading blocks until something opens it for writing, and no test here does,
// so code that opened one would hang instead of reporting it. A failed ASSERT_EQ leaves only this
// helper; the calling test goes on.
void fifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

// A package in the open format with one test in data/secret.
std::string open_package(const TempDir& dir) {
  const std::string pkg = dir / "pkg";
  // Neither a problem.yaml nor a test_group.yaml is written, so a test can add its own, or put a
  // link, FIFO or folder under that name without clearing it first.
  put(pkg + "/data/secret/01.in", kInput);
  put(pkg + "/data/secret/01.ans", "7\n");
  return pkg;
}

// A Polygon-style package whose testset lists `tests` tests.
std::string polygon_package(const TempDir& dir, int tests, const std::string& judging_attributes = "",
                            const std::string& solutions = "") {
  // The folder is not the "pkg" of open_package, so one TempDir can hold a package of each format
  // side by side.
  const std::string pkg = dir / "poly";
  std::string listed;
  // An entry carries no name: its place in the list is its number, which the patterns turn into
  // paths. The second one means tests/02 and tests/02.a.
  for (int i = 0; i < tests; ++i) listed += "<test/>";
  // Only problem.xml is written. The test files it promises are left to the caller, and a test
  // without them gets "is missing" faults. The attributes are pasted straight behind "<judging",
  // so a value that is not empty must start with a space.
  put(pkg + "/problem.xml",
      "<problem><judging" + judging_attributes +
          "><testset name=\"tests\"><input-path-pattern>tests/%02d</input-path-pattern>"
          "<answer-path-pattern>tests/%02d.a</answer-path-pattern><tests>" +
          listed + "</tests></testset></judging><assets><solutions>" + solutions +
          "</solutions></assets></problem>");
  return pkg;
}

// Maps each path below the root to its bytes. Comparing a map taken before a run with one taken
// after shows a file that was added, removed or changed.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // What is not a regular file gets "" and is never opened, so a FIFO cannot block the walk, but
    // the entry's name still counts in the comparison.
    files[fs::relative(e.path(), root).string()] = e.is_regular_file() ? slurp(e.path()) : "";
  }
  return files;
}

// Returns the message of the Trouble that `read` throws, or "" when it returns normally, so
// comparing with a full message also checks that something was thrown. An exception of another
// type passes through and fails the test.
template <class F>
std::string trouble_of(F read) {
  try {
    read();
  } catch (const hopsuite::Trouble& t) {
    return t.what();
  }
  return "";
}

// The line of `text` that starts with `start` ("" when none does).
std::string line_starting(const std::string& text, const std::string& start) {
  // The first match wins. As no match gives "", a test can expect "" to say that the report has no
  // such line.
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

// ---------------------------------------------------------------- links

TEST(HostilePackage, NoTestFolderReadOrWrittenThroughALinkThatLeavesThePackage) {
  // Each case builds a package with one link to a folder that holds a sound test, audits it with
  // --fix, and checks three things: the refusal, an empty standard output, and that the folder
  // behind the link is unchanged.
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&, const fs::path&)> make;  // the package; links into `outside`
    std::vector<std::string> args;                                       // after "audit PKG"
    std::string says;
  };
  const std::vector<Case> cases = {
      {"data/secret",
       [](const TempDir& dir, const fs::path& outside) {
         const std::string pkg = open_package(dir);
         // The real folder has to go first, because a link cannot be created under a name that is
         // taken.
         fs::remove_all(pkg + "/data/secret");
         fs::create_directory_symlink(outside, pkg + "/data/secret");
         return pkg;
       },
       {"--fix"},
       "/data/secret is a link that leaves the package: nothing is read or written through it\n"},
      {"data",
       [](const TempDir& dir, const fs::path& outside) {
         const std::string pkg = open_package(dir);
         fs::remove_all(pkg + "/data");
         // The link leads to elsewhere/, the parent of `outside`, so data/secret still resolves to
         // a folder with a matching input and answer. Only the check of the link itself can refuse
         // this package.
         fs::create_directory_symlink(outside.parent_path(), pkg + "/data");
         return pkg;
       },
       {"--fix"},
       "/data is a link that leaves the package: nothing is read or written through it\n"},
      {"a group folder",
       [](const TempDir& dir, const fs::path& outside) {
         const std::string pkg = open_package(dir);
         // Renaming its only input leaves secret with no test of its own, which is why the
         // expected message lists secret/g1 alone.
         fs::rename(pkg + "/data/secret/01.in", pkg + "/data/secret/01.txt");
         fs::create_directories(pkg + "/data/secret/g1");
         put(pkg + "/data/secret/g1/01.in", kInput);
         put(pkg + "/data/secret/g1/01.ans", "7\n");
         // The target holds a complete test, so a reader that followed the link would find a group
         // g2. The expected message shows that the link does not count as a group.
         fs::create_directory_symlink(outside, pkg + "/data/secret/g2");
         return pkg;
       },
       {"--fix", "--group", "g2"},
       "no group g2 in the package (its groups: secret/g1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path outside = dir.path() / "elsewhere" / "secret";
    put(outside / "01.in", kInput);
    put(outside / "01.ans", "7\n");
    // Taken before the package exists and before the audit runs, so the comparison at the end
    // covers both.
    const auto before = files_under(dir.path() / "elsewhere");
    const std::string pkg = c.make(dir, outside);
    std::vector<std::string> args = {"audit", pkg};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = hopsuite(args);
    // Status 2 with nothing on standard output means that the audit was refused as a whole. A
    // package that is read but has faults gives 1 and a report, as in the FIFO test_group.yaml
    // test.
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // The start and end are compared separately because the path of the temporary folder may stand
    // between them.
    EXPECT_TRUE(r.err.starts_with("hopsuite: audit: ") && r.err.ends_with(c.says)) << r.err;
    EXPECT_EQ(files_under(dir.path() / "elsewhere"), before);
  }
}

TEST(HostilePackage, NoSettingsOrTestFileIsReadThroughALinkThatLeavesThePackage) {
  TempDir dir;
  const fs::path secret_yaml = dir.path() / "elsewhere" / "settings.yaml";
  // The first line would set a bound if it were applied, and the second is an unclosed list whose
  // key is the marker, so a parser that got this far might quote it in its error.
  put(secret_yaml, "input_validator_args: --max-n 1\n" + kSecret + ": [\n");

  // problem.yaml and problem.xml: Trouble, without a word of the file.
  const std::string pkg = open_package(dir);
  fs::create_symlink(secret_yaml, pkg + "/problem.yaml");
  const std::string yaml = trouble_of([&] { package::discover(pkg); });
  // The whole message is compared, which leaves no room for a word of the linked file.
  EXPECT_EQ(yaml, pkg + "/problem.yaml is a link that leaves the package");
  // Without this, the discover call for the group's settings below would stop at the same Trouble
  // and never reach them.
  fs::remove(pkg + "/problem.yaml");

  const std::string poly = polygon_package(dir, 1);
  fs::remove(poly + "/problem.xml");
  fs::create_symlink(secret_yaml, poly + "/problem.xml");
  EXPECT_EQ(trouble_of([&] { package::discover(poly); }), poly + "/problem.xml is a link that leaves the package");

  // A group's settings: a fault, and its arguments are not applied.
  fs::create_symlink(secret_yaml, pkg + "/data/secret/test_group.yaml");
  // Here discover returns instead of throwing: a bad link at problem.yaml ends the reading, while
  // one at a group's settings becomes an entry in `errors` and the group stays.
  const package::Package f = package::discover(pkg);
  EXPECT_EQ(f.errors, (std::vector<std::string>{
                          "data/secret/test_group.yaml is a link that leaves the package: its settings are not read"}));
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.groups[0].args, "");

  // Polygon's tests/ folder itself leads out: every test file is a fault.
  const std::string linked = (dir.path() / "linked").string();
  const std::string xml = "<problem><judging><testset name=\"tests\"><input-path-pattern>tests/%02d"
                          "</input-path-pattern><answer-path-pattern>tests/%02d.a</answer-path-pattern>"
                          "<tests><test/></tests></testset></judging></problem>";
  put(linked + "/problem.xml", xml);
  // Both files exist behind the link, so the faults expected below cannot come from a missing
  // file.
  put(dir.path() / "elsewhere" / "tests" / "01", kInput);
  put(dir.path() / "elsewhere" / "tests" / "01.a", "7\n");
  fs::create_directory_symlink(dir.path() / "elsewhere" / "tests", linked + "/tests");
  const package::Package p = package::discover(linked);
  // The input and the answer are each reported, giving two faults for the one test, and the test
  // itself is dropped.
  EXPECT_TRUE(p.tests.empty());
  EXPECT_EQ(p.errors,
            (std::vector<std::string>{"tests/01 of test 1 in problem.xml is a link that leaves the package",
                                      "tests/01.a of test 1 in problem.xml is a link that leaves the package"}));
}

// ---------------------------------------------------------------- settings files

TEST(HostilePackage, SettingsFilesMustBeSmallRegularFilesOfWellFormedYaml) {
  struct Case {
    const char* what;
    std::function<void(const std::string& pkg)> make;
    std::string says;  // after "hopsuite: audit: PKG/"
  };
  // The oversized file has 8 + 1048576 + 1 = 1048585 bytes, nine more than 1 MiB. Its long run of
  // # is a YAML comment, so the file is well formed and its size is the only ground for refusing
  // it.
  const std::vector<Case> cases = {
      {"a FIFO problem.yaml", [](const std::string& pkg) { fifo(pkg + "/problem.yaml"); },
       "problem.yaml is not a regular file"},
      {"a FIFO problem.xml", [](const std::string& pkg) { fifo(pkg + "/problem.xml"); },
       "problem.xml is not a regular file"},
      {"a folder problem.yaml", [](const std::string& pkg) { fs::create_directory(pkg + "/problem.yaml"); },
       "problem.yaml is a folder, not a file"},
      {"a problem.yaml over 1 MiB",
       [](const std::string& pkg) { put(pkg + "/problem.yaml", "name: x\n" + std::string(1 << 20, '#') + "\n"); },
       "problem.yaml is larger than 1 MiB, too large for a package's settings"},
      {"a key twice",
       [](const std::string& pkg) { put(pkg + "/problem.yaml", "limits:\n  time_limit: 1\n  time_limit: 3\n"); },
       "problem.yaml line 3: the key \"time_limit\" appears twice in one map"},
      {"a key twice deeper down",
       [](const std::string& pkg) {
         // The repeated key sits one level down and its two values differ in shape, a list and a
         // string. The second `a` is on the file's third line, the line the message must name.
         put(pkg + "/data/secret/test_group.yaml", "input_validator_args:\n  a: [--max-n, '3']\n  a: --max-n 4\n");
       },
       "data/secret/test_group.yaml line 3: the key \"a\" appears twice in one map"},
      {"a time limit of 1e-300",
       [](const std::string& pkg) { put(pkg + "/problem.yaml", "limits:\n  time_limit: 1e-300\n"); },
       "problem.yaml: limits.time_limit is \"1e-300\", not a number of seconds from 0.001 to 1000000"},
      {"a memory limit of 0",
       [](const std::string& pkg) { put(pkg + "/problem.yaml", "limits:\n  memory: 0\n"); },
       "problem.yaml: limits.memory is \"0\", not a number of MiB from 1 to 1000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string pkg = open_package(dir);
    c.make(pkg);
    const RunResult r = hopsuite({"audit", pkg}, "", 60);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "");
    // Among these cases only the duplicate keys are parse errors, and only their texts contain "
    // line ", so that word decides whether the prefix is expected. A new case using it for another
    // reason would get the wrong prefix.
    const bool yaml = has(c.says, " line ");
    EXPECT_EQ(r.err, "hopsuite: audit: " + std::string(yaml ? "malformed YAML in " : "") + pkg + "/" + c.says + "\n");
  }
}

TEST(HostilePackage, AFifoTestGroupYamlIsAFaultAndTheAuditGoesOn) {
  TempDir dir;
  const std::string pkg = open_package(dir);
  fifo(pkg + "/data/secret/test_group.yaml");
  const RunResult r = hopsuite({"audit", pkg}, "", 60);
  // Status 1, not 2: the audit ran to its end and counts the unreadable settings as a fault. The
  // fault belongs to the report, so standard error stays empty.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(has(r.out, "package FAULT: data/secret/test_group.yaml is not a regular file: its settings are not "
                         "read\n"))
      << r.out;
}

TEST(HostilePackage, FoldersNestedBeyondSixtyFourLevelsAreRefusedAtOnce) {
  TempDir dir;
  const std::string pkg = open_package(dir);
  std::string deep = pkg + "/data/secret";
  for (int level = 0; level < 200; ++level) deep += "/a";
  fs::create_directories(deep);
  const std::string message = trouble_of([&] { package::discover(pkg); });
  // Only the start and end are fixed, so the test does not depend on the exact folder at which the
  // walk down the 200 levels stops.
  EXPECT_TRUE(message.starts_with(pkg + "/data/secret/a/a/")) << message;
  EXPECT_TRUE(message.ends_with(": folders nested more than 64 deep below data")) << message;
  // Sixty-four levels are read.
  TempDir ok;
  std::string path = open_package(ok) + "/data/secret";
  // Counting starts at 2 because data/secret is itself level 1 below data. The loop adds 63
  // folders, which makes 64, the deepest level allowed.
  for (int level = 2; level <= 64; ++level) path += "/g";
  put(path + "/01.in", kInput);
  put(path + "/01.ans", "7\n");
  // With the test at the top gone, the one test counted below can only be the one at level 64.
  fs::remove(ok / "pkg/data/secret/01.in");
  fs::remove(ok / "pkg/data/secret/01.ans");
  EXPECT_EQ(package::discover(ok / "pkg").tests.size(), 1u);
}

// ---------------------------------------------------------------- test files

TEST(HostilePackage, AFolderOrAFifoUnderATestsNameIsAFault) {
  TempDir flat;
  put(flat / "01.in", kInput);
  put(flat / "01.ans", "7\n");
  fs::create_directory(flat / "dir.in");
  fifo(flat / "pipe.in");
  fs::create_directory(flat / "7");  // a numbered folder is no test's name: ignored
  const package::Package f = package::discover(flat.path().string());
  // The two bad names are faults and sit in `errors`, while the numbered folder goes to `ignored`
  // with a slash to mark it as a folder. The sound test 01 survives beside them.
  EXPECT_EQ(f.errors, (std::vector<std::string>{"dir.in is a folder, not a file", "pipe.in is not a regular file"}));
  EXPECT_EQ(f.ignored, (std::vector<std::string>{"7/"}));
  ASSERT_EQ(f.tests.size(), 1u);

  TempDir dir;
  const std::string pkg = open_package(dir);
  fs::create_directories(pkg + "/data/secret/dir.in");
  put(pkg + "/data/secret/dir.in/01.in", kInput);  // not read as a group either
  const package::Package p = package::discover(pkg);
  EXPECT_EQ(p.errors, (std::vector<std::string>{"data/secret/dir.in is a folder, not a file"}));
  ASSERT_EQ(p.tests.size(), 1u);
  EXPECT_EQ(p.tests[0].name, "secret/01");

  const std::string poly = polygon_package(dir, 2);
  put(poly + "/tests/01", kInput);
  put(poly + "/tests/01.a", "7\n");
  // Only the input of test 2 is a folder; its answer is a proper file. One fault is therefore
  // expected, and test 1 must still be read.
  fs::create_directories(poly + "/tests/02");
  put(poly + "/tests/02.a", "7\n");
  const package::Package g = package::discover(poly);
  EXPECT_EQ(g.errors, (std::vector<std::string>{"tests/02 of test 2 in problem.xml is a folder, not a file"}));
  ASSERT_EQ(g.tests.size(), 1u);
}

TEST(HostilePackage, FaultsBeyondFiftyEndInOneLineCountingTheRest) {
  TempDir dir;
  const package::Package f = package::discover(polygon_package(dir, 200));  // no test file is there
  // Each of the 200 tests lacks an input and an answer, which makes 400 faults. Fifty are listed
  // and one closing line counts the other 350, so there are 51 entries.
  ASSERT_EQ(f.errors.size(), 51u);
  EXPECT_EQ(f.errors[0], "tests/01 of test 1 in problem.xml is missing");
  // Faults come in test order, input before answer, so test t has its answer at index 2(t - 1) +
  // 1. For t = 25 that is 49, the last one listed.
  EXPECT_EQ(f.errors[49], "tests/25.a of test 25 in problem.xml is missing");
  EXPECT_EQ(f.errors[50], "and 350 more faults of the same package, not listed");

  TempDir few;
  // Twenty-five tests give exactly 50 faults, the most that fit, so no closing line may be added.
  EXPECT_EQ(package::discover(polygon_package(few, 25)).errors.size(), 50u);
}

// ---------------------------------------------------------------- submissions

TEST(HostilePackage, EveryEntryOfSubmissionsIsJudgedOrListedAsNotRun) {
  TempDir dir;
  const std::string pkg = open_package(dir);
  const std::string sub = pkg + "/submissions";
  // The package's one test has the answer 7, so printing 7 is enough to be accepted. The same
  // program under rejected/ is a submission that fails to fail.
  put(sub + "/accepted/right.py", "print(7)\n");
  put(pkg + "/shared/also_right.py", "print(7)\n");
  fs::create_symlink("../../shared/also_right.py", sub + "/accepted/linked.py");  // stays inside: judged
  put(sub + "/accepted/Sol.java", "class Main {}\n");
  put(sub + "/accepted/common.h", "#pragma once\n");
  fifo(sub + "/wrong_answer/pipe.py");
  put(dir / "elsewhere/leak.py", kSecret + "\n");
  fs::create_symlink(dir / "elsewhere/leak.py", sub + "/wrong_answer/leak.py");
  put(sub + "/rejected/r.py", "print(7)\n");
  put(sub + "/README.md", "notes\n");
  put(sub + "/submissions.yaml", "right.py:\n  language: python3\n");

  const RunResult r = hopsuite({"audit", pkg}, "", 120);
  EXPECT_EQ(r.status, 1) << r.err;  // variants survive its one test
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(has(r.out, kSecret));
  EXPECT_TRUE(has(line_starting(r.out, "  right.py "), "as expected (accepted)")) << r.out;
  EXPECT_TRUE(has(line_starting(r.out, "  linked.py "), "as expected (accepted)")) << r.out;
  EXPECT_EQ(line_starting(r.out, "not run: submissions/README.md"),
            "not run: submissions/README.md (not in a folder of an expected verdict)");
  // A class with no main: judged where Java is installed, else not run for want of it.
  const std::string java = line_starting(r.out, "  Sol.java ");
  // No result line for Sol.java means that it was not run, and then the reason must be the missing
  // compiler. Otherwise the class compiles but cannot start, hence RTE.
  EXPECT_TRUE(java.empty() ? line_starting(r.out, "not run: submissions/accepted/Sol.java") ==
                                 "not run: submissions/accepted/Sol.java (no Java compiler found)"
                           : has(java, "MISSED accepted: RTE on secret/01"))
      << r.out;
  // The reason begins with the header's full path, and its remaining words are left open.
  EXPECT_NE(line_starting(r.out, "not run: submissions/accepted/common.h (" + sub + "/accepted/common.h "), "");
  EXPECT_TRUE(has(line_starting(r.out, "  r.py "), "MISSED rejected: never RTE, TLE or WA")) << r.out;
  EXPECT_EQ(line_starting(r.out, "not run: submissions/wrong_answer/leak.py"),
            "not run: submissions/wrong_answer/leak.py (a link that leaves the package)");
  EXPECT_EQ(line_starting(r.out, "not run: submissions/wrong_answer/pipe.py"),
            "not run: submissions/wrong_answer/pipe.py (not a regular file)");
  // This file is not a submission, so it must not be listed as one that was not run.
  EXPECT_EQ(line_starting(r.out, "not run: submissions/submissions.yaml"), "");
  std::size_t not_run = 0;
  for (const std::string& line : lines_of(r.out)) not_run += line.starts_with("not run: ");
  // rejected/ is a default folder: r.py is judged; Sol.java is where Java is installed.
  EXPECT_EQ(not_run, java.empty() ? 5u : 4u) << r.out;
}

TEST(HostilePackage, PolygonSolutionsThatCannotBeRunSayWhy) {
  struct Case {
    const char* attributes;
    const char* why;
  };
  const std::string solutions =
      "<solution tag=\"main\"><source path=\"solutions/main.cpp\"/></solution>"
      "<solution tag=\"accepted\"><source path=\"solutions/leak.cpp\"/></solution>"
      "<solution tag=\"accepted\"><source path=\"solutions/gone.cpp\"/></solution>";
  // A null `why` means that main.cpp can be run. The first case shows that empty file names mean
  // standard input and output, and the third leaves input-file out altogether, which must count
  // the same.
  for (const Case& c : std::vector<Case>{
           {" input-file=\"\" output-file=\"\"", nullptr},
           {" input-file=\"input.txt\" output-file=\"\"",
            "problem.xml has input-file \"input.txt\": it reads that file, not standard input"},
           {" output-file=\"output.txt\"",
            "problem.xml has output-file \"output.txt\": it writes that file, not standard output"},
       }) {
    SCOPED_TRACE(c.attributes);
    TempDir dir;
    const std::string poly = polygon_package(dir, 0, c.attributes, solutions);
    put(poly + "/solutions/main.cpp", "int main() {}\n");
    put(dir / "elsewhere/leak.cpp", kSecret + "\n");
    fs::create_symlink(dir / "elsewhere/leak.cpp", poly + "/solutions/leak.cpp");
    const package::Package f = package::discover(poly);
    std::vector<std::string> listed;
    for (const package::Submission& s : f.submissions) {
      listed.push_back(s.path + (s.supported ? "" : " (" + s.why_not + ")"));
    }
    // The list is in order of path, not in the order of problem.xml, which names main.cpp first. A
    // missing or linked source keeps its own reason even where the file attributes would also rule
    // it out. `why` is tested first because a std::string cannot be built from a null pointer.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "solutions/gone.cpp (its source is missing)",
                          "solutions/leak.cpp (its source is a link that leaves the package)",
                          "solutions/main.cpp" + (c.why ? " (" + std::string(c.why) + ")" : std::string()),
                      }));
  }
}

// ---------------------------------------------------------------- two lean audits of a flat folder

TEST(FlatAudit, TwoByteIdenticalInputsAreNamed) {
  TempDir dir;
  put(dir / "01.in", kInput);
  put(dir / "02.in", kInput);
  // Differs from the other two in its last weight alone, so it must not be named with them.
  put(dir / "03.in", "3 2 2\n1 2 5\n2 3 8\n");
  for (const char* name : {"01.ans", "02.ans"}) put(dir / name, "7\n");
  put(dir / "03.ans", "8\n");
  const RunResult r = hopsuite({"audit", dir.path().string()});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(line_starting(r.out, "identical inputs: "), "identical inputs: 01 = 02") << r.out;
}

TEST(FlatAudit, StrictMakesAnAnswerWithATrailingBlankAFault) {
  TempDir dir;
  for (const fs::directory_entry& e : fs::directory_iterator(source_path("examples"))) {
    if (e.is_regular_file()) fs::copy_file(e.path(), dir.path() / e.path().filename());
  }
  // The test rests on this answer: if the example changed, the line written next would be a wrong
  // answer and not merely an untidy one.
  ASSERT_EQ(slurp(dir / "typical.ans"), "7\n") << "the example's answer changed";
  // The token is still 7 and only the bytes differ, so the plain audit passes with status 0 and
  // --strict fails.
  spit(dir / "typical.ans", "7 \n");
  const RunResult loose = hopsuite({"audit", dir.path().string()});
  EXPECT_EQ(loose.status, 0) << loose.out;
  const RunResult strict = hopsuite({"audit", dir.path().string(), "--strict"});
  EXPECT_EQ(strict.status, 1) << strict.out;
  EXPECT_EQ(strict.err, "");
  // The count of 1 also shows that the other copied answers are canonical.
  EXPECT_TRUE(has(strict.out, "audit FAILED: 1 answer file not canonical\n")) << strict.out;
}

}  // namespace
}  // namespace hop::test
