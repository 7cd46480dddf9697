// A setter's own solutions: their expectations on the command line, their
// preparation (compiled once, cached; Python copied) and their supervised
// runs, against small solutions in fixtures/solutions/.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "hopsuite/core/trouble.hpp"
#include "hopsuite/solutions/solution.hpp"
#include "solution_util.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
using hopsuite::Limits;
using hopsuite::Outcome;
using hopsuite::OutcomeKind;
using hopsuite::Trouble;
using namespace hopsuite::solutions;

// Follows a solution from its command-line text to the result of a run. parse_solution_arg splits
// the text into a path and an expectation, prepare turns that into a program in a given cache
// folder, and run_solution runs it under limits and gives an Outcome. Preparation or parsing that
// fails throws Trouble, whose text the tests read through message_of. The cache folders are
// temporary ones, and the tests of SolutionRun share a single one so that a fixture used twice is
// compiled once. Paths to fixtures are built from the source tree.
std::string solution_fixture(const std::string& name) {
  return source_path("tests/hopsuite/fixtures/solutions/" + name);
}



TEST(SolutionArg, PathAndExpectation) {
  struct Case {
    std::string arg, path;
    std::string expected;
  };
  // Each row gives the argument, then the path and the expectation it must yield. In
  // "sol.cpp=accepted=brute_force" the split falls before brute_force, so "=accepted" stays in the
  // path; in "sol=1" nothing is split off and the expectation falls back to accepted.
  const std::vector<Case> cases = {
      {"sol.cpp", "sol.cpp", "accepted"},
      {"sol.cpp=accepted", "sol.cpp", "accepted"},
      {"sol.cpp=wrong_answer", "sol.cpp", "wrong_answer"},
      {"slow.py=time_limit_exceeded", "slow.py", "time_limit_exceeded"},
      {"bin/crash=run_time_error", "bin/crash", "run_time_error"},
      {"brute.cpp=brute_force", "brute.cpp", "brute_force"},
      {"no.cpp=rejected", "no.cpp", "rejected"},
      {"gen.cpp=time-limit-exceeded-or-accepted", "gen.cpp", "time-limit-exceeded-or-accepted"},
      // Only the last '=' splits, and only before one of the five names.
      {"a=b/sol.cpp", "a=b/sol.cpp", "accepted"},
      {"a=b/sol.cpp=wrong_answer", "a=b/sol.cpp", "wrong_answer"},
      {"sol.cpp=accepted=brute_force", "sol.cpp=accepted", "brute_force"},
      {"sol=1", "sol=1", "accepted"},
      // Every ending of the languages, and folders.
      {"Main.java=wrong_answer", "Main.java", "wrong_answer"},
      {"sol.py3=run_time_error", "sol.py3", "run_time_error"},
      {"a.c++=brute_force", "a.c++", "brute_force"},
      {"B.C", "B.C", "accepted"},
      {"main.kt=time_limit_exceeded", "main.kt", "time_limit_exceeded"},
      {"submissions/accepted/two-files/=accepted", "submissions/accepted/two-files/", "accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const SolutionArg named = parse_solution_arg(c.arg);
    EXPECT_EQ(named.path, c.path);
    // The lookup gives an optional, and an empty one equals no expectation, so a misspelt name in
    // the table fails here instead of passing unseen.
    EXPECT_EQ(named.expected, expectation_named(c.expected));
  }
  EXPECT_EQ(expectation_named("AC"), std::nullopt);
}

TEST(SolutionArg, AMistypedExpectationOrNoPathIsTrouble) {
  // Unlike "sol=1" above, these endings must not be taken as part of the path: a typing slip would
  // otherwise turn silently into a solution expected to be accepted.
  for (const std::string arg : {"sol.cpp=wrong", "sol.cpp=AC", "sol.cpp=time-limit", "Main.java=WA", "x.c=rte",
                                 "folder=wrong_anwser"}) {
    SCOPED_TRACE(arg);
    const std::string m = message_of([&] { parse_solution_arg(arg); });
    // rfind from position 0 can match only at the start, so this is a prefix test. If nothing is
    // thrown, message_of gives an empty string and the test fails too.
    EXPECT_EQ(m.rfind("unknown expected verdict ", 0), 0u) << m;
    EXPECT_NE(m.find("accepted, rejected, wrong_answer, time_limit_exceeded, run_time_error, brute_force, main"),
              std::string::npos)
        << m;
  }
  // An expectation alone does not make up for an absent path: "=accepted" leaves an empty path,
  // just as "" does.
  for (const std::string arg : {"", "=accepted"}) {
    EXPECT_EQ(message_of([&] { parse_solution_arg(arg); }).rfind("no path to a solution", 0), 0u) << arg;
  }
}

TEST(SolutionCache, TheDefaultFolderFollowsXdgThenHome) {
  // A null value means the variable was unset before; it is removed again, because an empty
  // variable is not the same as none.
  const auto restore = [](const char* name, const char* was) {
    if (was) {
      setenv(name, was, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // The texts are copied before the first setenv, since changing the environment may invalidate
  // what getenv returned. The old pointers serve afterwards only to tell set from unset.
  const std::string xdg_was = xdg ? xdg : "", home_was = home ? home : "";
  setenv("XDG_CACHE_HOME", "/x/cache", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(default_cache_dir(), "/x/cache/hopsuite/solutions");
  setenv("XDG_CACHE_HOME", "relative", 1);  // to be ignored
  EXPECT_EQ(default_cache_dir(), "/h/.cache/hopsuite/solutions");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(default_cache_dir(), "/h/.cache/hopsuite/solutions");
  restore("XDG_CACHE_HOME", xdg ? xdg_was.c_str() : nullptr);
  restore("HOME", home ? home_was.c_str() : nullptr);
}

// The names in a folder.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SolutionPrepare, ACppSourceIsCompiledOnceAndThenTakenFromTheCache) {
  TempDir sources, cache;
  const std::string source = sources / "right.cpp";
  fs::copy_file(solution_fixture("right.cpp"), source);

  const auto start = std::chrono::steady_clock::now();
  // Neither "made" nor "here" exists yet, so prepare has to create the whole chain of folders.
  const Solution first = prepare(parse_solution_arg(source + "=accepted"), cache / "made/here");
  const double compile_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(first.name, source);
  EXPECT_EQ(first.named.expected.name, "accepted");
  EXPECT_TRUE(first.args.empty());
  EXPECT_EQ(fs::path(first.executable).parent_path(), cache.path() / "made/here");
  const std::string program = fs::path(first.executable).filename();
  // One compiled source leaves exactly two files, the program and its ".sha256" companion. The
  // shorter name sorts first, being a prefix of the other.
  EXPECT_EQ(names_in(cache.path() / "made/here"), (std::vector<std::string>{program, program + ".sha256"}));
  struct stat before {};
  ASSERT_EQ(stat(first.executable.c_str(), &before), 0);

  // The same bytes elsewhere: no compile, the same program.
  const std::string copy = sources / "again.cpp";
  fs::copy_file(source, copy);
  const auto again_start = std::chrono::steady_clock::now();
  const Solution second = prepare(parse_solution_arg(copy), cache / "made/here");
  const double cached_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - again_start).count();
  EXPECT_EQ(second.executable, first.executable);
  struct stat after {};
  ASSERT_EQ(stat(second.executable.c_str(), &after), 0);
  // The same inode and the same modification time to the nanosecond show that the program was
  // neither replaced by a new file nor written again in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_LT(cached_seconds, compile_seconds);

  // Other bytes: another program.
  spit(copy, slurp(source) + "// changed\n");
  // The path is the one just prepared, only its content differs, so the cache must go by the bytes
  // and not by the name.
  const Solution changed = prepare(parse_solution_arg(copy), cache / "made/here");
  EXPECT_NE(changed.executable, first.executable);
  // Two programs with two files each; the earlier program stays beside the new one.
  EXPECT_EQ(names_in(cache.path() / "made/here").size(), 4u);

  // Compiled at once from several threads: one program, no leftovers.
  spit(copy, slurp(source) + "// changed again\n");
  // Sized before the threads start, so each writes to a string of its own and no element moves
  // while they run.
  std::vector<std::string> made(4);
  std::vector<std::thread> threads;
  for (std::string& m : made) threads.emplace_back([&] { m = prepare(SolutionArg{copy}, cache / "made/here").executable; });
  for (std::thread& t : threads) t.join();
  for (const std::string& m : made) EXPECT_EQ(m, made[0]);
  // Four files from before plus two for the new program. A second copy or a temporary file left by
  // one of the four threads would raise the count.
  EXPECT_EQ(names_in(cache.path() / "made/here").size(), 6u);
  const Outcome o = run_solution(prepare(SolutionArg{copy}, cache.path()), "2 1 1\n1 2 5\n", "", within(20));
  EXPECT_EQ(o.out, "5\n") << o.reason;
}

TEST(SolutionPrepare, ACompileFailureShowsTheCompilersMessagesAndLeavesNothing) {
  TempDir sources, cache;
  spit(sources / "broken.cc", "int main() { return no_such_name_here; }\n");
  // The source is well formed but uses an undeclared name, which must then turn up in the
  // compiler's output quoted by the message.
  const std::string m = message_of([&] { prepare(SolutionArg{sources / "broken.cc"}, cache.path()); });
  EXPECT_EQ(m.rfind("cannot compile " + sources / "broken.cc" + ":\n", 0), 0u) << m;
  EXPECT_NE(m.find("no_such_name_here"), std::string::npos) << m;
  // Neither a program nor a half-written file may stay behind, or a later prepare could find it.
  EXPECT_TRUE(names_in(cache.path()).empty());
}

TEST(SolutionPrepare, PythonExecutablesAndOtherFiles) {
  TempDir sources, cache;
  const std::string source = sources / "right.py";
  fs::copy_file(solution_fixture("right.py"), source);
  const Solution py = prepare(SolutionArg{source}, cache.path());
  EXPECT_EQ(fs::path(py.executable).filename(), "python3");
  // An assertion that stops the test, because the lines below index both arguments.
  ASSERT_EQ(py.args.size(), 2u);
  // Python's isolated mode: it ignores the PYTHON* environment variables and the user's own
  // site-packages.
  EXPECT_EQ(py.args[0], "-I");
  // A copy in the cache: the run names nothing of the setter's.
  EXPECT_EQ(fs::path(py.args[1]).parent_path(), cache.path());
  EXPECT_EQ(slurp(py.args[1]), slurp(source));
  // With the source gone, the run can succeed only from the cached copy. Its answer is 7, the
  // larger of the weights 5 and 7 on the walk 1-2-3.
  fs::remove(source);
  EXPECT_EQ(run_solution(py, "3 2 2\n1 2 5\n2 3 7\n", "", within(20)).out, "7\n");

  // An executable runs as it is, with no argument.
  const Solution exe = prepare(SolutionArg{source_path("tests/hopsuite/fixtures/echoes")}, cache.path());
  // The executable stays at its own path; unlike the Python source, it is not run from the cache
  // folder.
  EXPECT_EQ(exe.executable, source_path("tests/hopsuite/fixtures/echoes"));
  EXPECT_TRUE(exe.args.empty());
  EXPECT_EQ(run_solution(exe, "1 0 0\n", "", within(20)).out, "1 0 0\n");

  spit(sources / "notes.txt", "1\n");
  EXPECT_EQ(message_of([&] { prepare(SolutionArg{sources / "notes.txt"}, cache.path()); }),
            sources / "notes.txt" +
                " is neither an executable file nor a source in C (.c), C++ (.cc, .cpp, .cxx, .c++, .C), "
                "Python 3 (.py, .py3), Java (.java) or Kotlin (.kt)");
  // The ending is a known one, so the complaint is about reading the file and carries the system's
  // own error text.
  EXPECT_EQ(message_of([&] { prepare(SolutionArg{sources / "gone.cpp"}, cache.path()); }),
            "cannot read " + sources / "gone.cpp" + ": No such file or directory");
}

// The fixtures compiled once for all the runs below.
class SolutionRun : public testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so the shared folder has to be static. A
  // pointer lets it be removed when the suite ends.
  static void SetUpTestSuite() { cache_ = new TempDir; }
  static void TearDownTestSuite() {
    delete cache_;
    cache_ = nullptr;
  }
  // Calls prepare each time; a fixture asked for again, as right.cpp is, comes from the shared
  // folder without a compile.
  static Solution solution(const std::string& name) {
    return prepare(SolutionArg{solution_fixture(name)}, cache_->path().string());
  }
  static TempDir* cache_;
};
TempDir* SolutionRun::cache_ = nullptr;

TEST_F(SolutionRun, RightSolutionsAnswerAsTheReferenceAndAWrongOneDoesNot) {
  const Solution cpp = solution("right.cpp"), py = solution("right.py"), wrong = solution("wrong.cpp");
  TempDir dir;
  for (int seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // The sizes grow with the seed while k cycles from 1 to 4: seed 1 gives n 5, m 9, k 2, and
    // seed 6 gives n 10, m 24, k 3. Even seeds also pass --plant.
    const std::vector<std::string> shape = {"-n", std::to_string(4 + seed), "-m", std::to_string(6 + 3 * seed),
                                            "-k", std::to_string(1 + seed % 4)};
    std::vector<std::string> args = {"gen", "--seed", std::to_string(seed)};
    args.insert(args.end(), shape.begin(), shape.end());
    if (seed % 2 == 0) args.push_back("--plant");
    const std::string input = hopsuite(args).out;
    ASSERT_FALSE(input.empty());
    spit(dir / "in", input);
    // The expected output is computed afresh by hopheap for each input, so no answers are stored.
    // If it fails, there is nothing to compare with and the test stops.
    const Outcome reference = hopsuite::run_supervised(program_path("hopheap"), "hopheap", input, within(20));
    ASSERT_TRUE(reference.ok()) << reference.reason;
    for (const Solution* s : {&cpp, &py}) {
      EXPECT_EQ(run_solution(*s, input, "", within(20)).out, reference.out) << s->name;
      // The same input by the other route: the text is left empty and a file is named instead.
      // Both routes must give the same output.
      const Outcome from_file = run_solution(*s, "", dir / "in", within(20));
      EXPECT_EQ(from_file.kind, OutcomeKind::answer) << from_file.reason;
      EXPECT_EQ(from_file.out, reference.out) << s->name;
    }
  }
  // Only walks of exactly two hops count: 1-2-3 with bottleneck 9, not 1-3.
  const std::string crafted = "3 3 2\n1 2 1\n2 3 9\n1 3 2\n";
  EXPECT_EQ(run_solution(cpp, crafted, "", within(20)).out, "9\n");
  EXPECT_EQ(run_solution(wrong, crafted, "", within(20)).out, "1\n");
}

TEST_F(SolutionRun, CpuTimeCrashesFailuresAndMemory) {
  // The limit of 60 s lies far above the 2.5 s of CPU time demanded below, so the run ends by
  // itself with an answer.
  const Outcome slow = run_solution(solution("sleeper.cpp"), "3 2 2\n1 2 5\n2 3 7\n", "", within(60));
  EXPECT_EQ(slow.kind, OutcomeKind::answer) << slow.reason;
  EXPECT_EQ(slow.out, "7\n");
  EXPECT_GE(slow.cpu_seconds, 2.5);
  EXPECT_LE(slow.cpu_seconds, slow.seconds + 0.1);

  const Outcome quick = run_solution(solution("right.cpp"), "3 2 2\n1 2 5\n2 3 7\n", "", within(20));
  // Made after the slow run in the same process: a CPU figure summed over earlier children would
  // already exceed 2.5 s and fail here.
  EXPECT_LT(quick.cpu_seconds, 0.5);

  const Outcome crashed = run_solution(solution("crasher.cpp"), "3 2 2\n1 2 5\n2 3 7\n", "", within(20));
  EXPECT_EQ(crashed.kind, OutcomeKind::crash) << crashed.reason;
  EXPECT_EQ(crashed.reason, "killed by signal 6 (Aborted)");

  // A non-zero exit: the last line of standard error says why.
  const Outcome failed = run_solution(solution("right.py"), "3 2 x\n", "", within(20));
  EXPECT_EQ(failed.kind, OutcomeKind::failure);
  EXPECT_EQ(failed.reason, "ValueError: invalid literal for int() with base 10: 'x'");

  // The second argument lowers the memory limit to 256 MiB from the default of 1024; the peak
  // reported must lie above it.
  const Outcome hog = run_solution(solution("hog.cpp"), "", "", within(20, 256));
  EXPECT_EQ(hog.kind, OutcomeKind::memory_limit) << hog.reason;
  EXPECT_GT(hog.peak_mib, 256);

  // The program that was given 60 s above now has 1 s, and being stopped by the clock is reported
  // as a timeout, not as a crash.
  const Outcome late = run_solution(solution("sleeper.cpp"), "2 1 1\n1 2 5\n", "", within(1));
  EXPECT_EQ(late.kind, OutcomeKind::timeout);
}

TEST_F(SolutionRun, EachRunWorksInAnEmptyFolderOfItsOwnRemovedAfterwards) {
  const Solution lister = solution("lists_folder.py");
  std::vector<Outcome> got(4);
  std::vector<std::thread> threads;
  // The runs overlap on purpose, since a folder shared between them would show only then. Each
  // thread fills its own element of `got`.
  for (Outcome& o : got) threads.emplace_back([&] { o = run_solution(lister, "", "", within(20)); });
  for (std::thread& t : threads) t.join();
  std::set<std::string> folders;
  for (const Outcome& o : got) {
    ASSERT_EQ(o.kind, OutcomeKind::answer) << o.reason;
    const std::vector<std::string> lines = lines_of(o.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0");  // nothing in it at the start
    const fs::path folder = lines[1];
    // In a sandbox each run sees the same path, so the checks on distinct and removed folders
    // apply only outside one.
    if (isolation().sandboxed) {
      EXPECT_EQ(folder, "/tmp");  // the one writable folder the sandbox shows
      continue;
    }
    EXPECT_NE(folder, fs::current_path());
    // The temporary path may contain a symbolic link, so it is resolved before being compared with
    // the folder the solution printed.
    EXPECT_EQ(folder.parent_path(), fs::canonical(fs::temp_directory_path()));
    EXPECT_FALSE(fs::exists(folder));  // removed with what the solution left there
    folders.insert(folder.string());
  }
  if (!isolation().sandboxed) {
    // A set merges equal paths: if two of the four runs had shared a folder, it would hold three.
    EXPECT_EQ(folders.size(), got.size());
  }
}

}  // namespace
}  // namespace hop::test
