// Setters' solutions in the languages of the package format, single files
// and folders: each built once into the cache and run as any solution. A
// language whose toolchain this machine lacks is skipped with a note.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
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

// Points into the source tree, so a test that changes a solution first copies it into a TempDir.
std::string langs(const std::string& name) { return source_path("tests/hopsuite/fixtures/solutions/langs/" + name); }



// "no Kotlin compiler found" and the like: this machine lacks the toolchain.
bool says_missing(const std::string& m) { return m.rfind("no ", 0) == 0 && m.ends_with(" found"); }

// Directory order is unspecified, so the names are sorted to compare equal to a literal list. It
// does not descend: a subfolder counts as one name, and a missing folder throws.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An omitted language or entry point stays nullopt rather than an empty string, so prepare has to
// settle it from the files alone.
SolutionArg arg(const std::string& path, std::optional<std::string> language = std::nullopt,
                std::optional<std::string> entrypoint = std::nullopt) {
  SolutionArg a;
  a.path = path;
  a.language = std::move(language);
  a.entrypoint = std::move(entrypoint);
  return a;
}

// Only walks of exactly two hops count (1-2-3, not 1-3); a negative weight
// never brings the answer below 0; too many hops for the vertices is -1.
const std::vector<std::pair<std::string, std::string>> kInputs = {
    {"3 3 2\n1 2 1\n2 3 9\n1 3 2\n", "9\n"},
    {"2 1 1\n1 2 -4\n", "0\n"},
    {"2 1 2\n1 2 5\n", "-1\n"},
};

// All rows share one cache, so entries of different languages must live side by side in it.
TEST(SolutionLanguages, EachLanguageAndFolderIsBuiltAndAnswersRight) {
  TempDir cache, sources;
  // No ending: the language given says what it is.
  fs::copy_file(langs("right.c"), sources / "solution");
  struct Row {
    std::string what;
    SolutionArg named;
  };
  const std::vector<Row> rows = {
      {"C", arg(langs("right.c"))},
      {"C++ (.cxx)", arg(langs("right.cxx"))},
      {"Python 3 (.py3)", arg(langs("right.py3"))},
      {"Java", arg(langs("Main.java"))},
      {"Kotlin", arg(langs("right.kt"))},
      {"a file of the language given", arg(sources / "solution", "c")},
      {"Java with the entry point given", arg(langs("Solution.java"), std::nullopt, "Solution")},
      {"two C++ files", arg(langs("two-cpp"))},
      {"two Java files", arg(langs("java-folder"))},
      {"two Python files", arg(langs("python-folder"))},
      {"build and run scripts", arg(langs("scripts"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<Solution> s;
    // If prepare throws, the assignment never happens: s stays empty and m holds the message.
    const std::string m = message_of([&] { s = prepare(row.named, cache.path()); });
    // This has to come before the ASSERT below, which would leave the whole test at the first
    // missing toolchain and never reach the later rows.
    if (says_missing(m)) {
      std::cout << "row skipped, " << row.what << ": " << m << "\n";  // the other rows still count
      continue;
    }
    ASSERT_TRUE(s) << m;
    // In the first input the only two-hop walk is 1-2-3 with weights 1 and 9. The answer 9 is the
    // larger of them, not their sum 10, and the direct edge of weight 2 does not count.
    for (const auto& [input, answer] : kInputs) {
      const Outcome o = run_solution(*s, input, "", within(30, 256));
      EXPECT_EQ(o.kind, OutcomeKind::answer) << o.reason;
      EXPECT_EQ(o.out, answer) << input;
    }
  }
  // Everything was built in copies: the setter's folders are as they were.
  EXPECT_EQ(names_in(langs("scripts")), (std::vector<std::string>{"build", "hops.c", "run"}));
  EXPECT_EQ(names_in(langs("two-cpp")), (std::vector<std::string>{"hops.cpp", "hops.hpp", "main.cpp"}));
}

// The files of a cache entry, by name, with their inode and change time.
std::vector<std::string> stamps_of(const fs::path& dir) {
  std::vector<std::string> stamps;
  // Subfolders are stamped too, so a file added to or removed from one shows in that folder's
  // modification time as well. The top folder itself is not in the list.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    // lstat stamps a symlink itself, not its target. An entry that cannot be read is left out of
    // the list.
    if (lstat(e.path().c_str(), &st) != 0) continue;
    stamps.push_back(e.path().string() + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) +
                     "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(stamps.begin(), stamps.end());
  return stamps;
}

// The steps build on each other: a first compile fills the cache, a second use must leave it
// untouched, and then the entry is damaged twice to see it restored.
TEST(SolutionLanguages, JavaIsCompiledOnceAndItsClassesCheckedAtEveryUse) {
  TempDir cache, sources;
  fs::copy_file(langs("Main.java"), sources / "Main.java");
  // Gives the seconds prepare took, or -1 when the toolchain is missing. A steady clock never runs
  // backwards, so no real measurement is negative.
  const auto timed = [&](std::optional<Solution>& s) {
    const auto start = std::chrono::steady_clock::now();
    const std::string m = message_of([&] { s = prepare(arg(sources / "Main.java"), cache.path()); });
    if (says_missing(m)) return -1.0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns a
    // double. Callers check the optional themselves.
    EXPECT_TRUE(s) << m;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::optional<Solution> first, second, third;
  const double compile_seconds = timed(first);
  if (compile_seconds < 0) GTEST_SKIP() << "no Java toolchain here";
  ASSERT_TRUE(first);
  EXPECT_EQ(first->language, "java");
  // One folder entry: the classes and their sums.
  const std::vector<std::string> entries = names_in(cache.path());
  // Fatal, since entries[0] is read next.
  ASSERT_EQ(entries.size(), 1u);
  const fs::path entry = cache.path() / entries[0];
  EXPECT_EQ(names_in(entry), (std::vector<std::string>{"files", "sums"}));
  // One source file gives two class files, as the Java compiler writes one for each class.
  EXPECT_EQ(names_in(entry / "files"), (std::vector<std::string>{"Hops.class", "Main.class"}));
  // Taken before the second prepare, so that any rewrite of the entry shows as a difference.
  const std::vector<std::string> before = stamps_of(entry);

  const double cached_seconds = timed(second);
  EXPECT_EQ(second->args, first->args);
  EXPECT_EQ(stamps_of(entry), before);
  // Compared with the first run instead of a fixed bound, so the speed of the machine does not
  // matter.
  EXPECT_LT(cached_seconds, compile_seconds);

  // A class file changed in the cache: compiled again, and right.
  spit(entry / "files/Hops.class", "not a class");
  timed(third);
  ASSERT_TRUE(third);
  // The repaired entry keeps its name: it replaces the damaged one instead of standing next to it.
  EXPECT_EQ(names_in(cache.path()), entries);
  EXPECT_NE(slurp(entry / "files/Hops.class"), "not a class");
  EXPECT_EQ(run_solution(*third, kInputs[0].first, "", within(30, 256)).out, kInputs[0].second);
  // So is a file added to it.
  spit(entry / "files/Extra.class", "");
  std::optional<Solution> fourth;
  timed(fourth);
  EXPECT_FALSE(fs::exists(entry / "files/Extra.class"));
}

TEST(SolutionLanguages, AScriptedFolderIsBuiltOnceAndAChangedFileBuildsAgain) {
  TempDir cache, sources;
  fs::copy(langs("scripts"), sources.path() / "s", fs::copy_options::recursive);
  const Solution first = prepare(arg(sources / "s"), cache.path());
  // A folder with its own scripts is reported with an empty language, and what gets executed is
  // its run script.
  EXPECT_EQ(first.language, "");
  EXPECT_EQ(fs::path(first.executable).filename(), "run");
  const std::vector<std::string> entries = names_in(cache.path());
  ASSERT_EQ(entries.size(), 1u);
  // Of these, hops is the one name the setter's folder lacks: it is what the build made.
  EXPECT_EQ(names_in(cache.path() / entries[0] / "files"),
            (std::vector<std::string>{"build", "hops", "hops.c", "run"}));
  const std::vector<std::string> before = stamps_of(cache.path() / entries[0]);
  EXPECT_EQ(prepare(arg(sources / "s"), cache.path()).executable, first.executable);
  EXPECT_EQ(stamps_of(cache.path() / entries[0]), before);

  // Only the bytes of the build script change; hops.c and run stay the same. That alone must lead
  // to a new entry.
  spit(sources / "s/build", slurp(sources / "s/build") + "# changed\n");
  const Solution changed = prepare(arg(sources / "s"), cache.path());
  EXPECT_NE(changed.executable, first.executable);
  // The entry of the earlier version is kept beside the new one.
  EXPECT_EQ(names_in(cache.path()).size(), 2u);
  EXPECT_EQ(run_solution(changed, kInputs[0].first, "", within(30, 256)).out, kInputs[0].second);
}

TEST(SolutionLanguages, AFolderBuiltAtOnceFromSeveralThreadsIsOneEntryWithNoLeftovers) {
  TempDir cache;
  // Sized before any thread starts: each thread writes its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<std::string> made(4);
  std::vector<std::thread> threads;
  for (std::string& m : made) {
    // Capturing m by reference is sound after the loop step ends, as it refers to the vector's
    // element and not to a loop copy.
    threads.emplace_back([&] { m = prepare(arg(langs("python-folder")), cache.path()).args.back(); });
  }
  // All writes to made are finished once the joins return; only then is it read.
  for (std::thread& t : threads) t.join();
  for (const std::string& m : made) EXPECT_EQ(m, made[0]);
  // The count covers every name in the cache folder, so a temporary left by a thread that lost the
  // race would fail here too.
  EXPECT_EQ(names_in(cache.path()).size(), 1u);
}

TEST(SolutionLanguages, ABuildSeesOnlyItsOwnCopy) {
  if (!isolation().sandboxed) GTEST_SKIP() << "no sandbox here";
  TempDir cache, sources;
  spit(sources / "secret.ans", "LEAK\n");
  fs::create_directories(sources.path() / "s");
  // The slash binds tighter than the plus, so the full path is joined first. If cat can read the
  // file, seen holds LEAK; if it fails, the part after || writes "nothing" instead.
  spit(sources / "s/build", "cat " + sources / "secret.ans" + " > seen 2>/dev/null || echo nothing > seen\n");
  // Finds seen next to the script itself, whatever the working directory of the run is.
  spit(sources / "s/run", "cat \"$(dirname \"$0\")/seen\"\n");
  const Solution s = prepare(arg(sources / "s"), cache.path());
  EXPECT_EQ(run_solution(s, "", "", within(30, 256)).out, "nothing\n");
}

TEST(SolutionLanguages, WhatCannotBeBuiltIsTroubleAndLeavesNothingInTheCache) {
  TempDir cache, sources;
  const auto folder = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    // Made even when no files are listed, which is how the empty folder below comes about.
    fs::create_directories(sources.path() / name);
    for (const auto& [file, bytes] : files) spit(sources.path() / name / file, bytes);
    return sources / name;
  };
  const std::string mixed = folder("mixed", {{"a.cpp", "int main() {}\n"}, {"b.py", "print(1)\n"}});
  const std::string two_py = folder("two-py", {{"a.py", "print(1)\n"}, {"b.py", "print(2)\n"}});
  const std::string failing = folder("failing", {{"build", "echo the build says no >&2\nexit 3\n"}, {"x.c", ""}});
  const std::string no_run = folder("no-run", {{"build", "true\n"}});
  const std::string empty = folder("empty", {});
  const std::string linked = folder("linked", {{"main.cpp", "int main() {}\n"}});
  // The link itself is what must be refused, next to a main.cpp that is fine on its own.
  fs::create_symlink("/etc/hostname", sources.path() / "linked/data.txt");
  const std::string foo = folder("foo", {{"Foo.java", "class Foo { public static void main(String[] a) {} }\n"}});
  struct Case {
    SolutionArg named;
    std::string message;  // its start
    bool compiler = false;  // a compile that needs a toolchain this machine may lack
  };
  // The "-jar" row is not marked as needing a compiler, so its message must come even on a machine
  // without Java. The java launcher would read such a name as an option, not as a class.
  const std::vector<Case> cases = {
      {arg(mixed), mixed + " holds sources in more than one language: name its language"},
      {arg(two_py), two_py + " holds several Python sources and no main.py: name its entry point"},
      {arg(two_py, std::nullopt, "c.py"), "no entry point \"c.py\" in " + two_py},
      {arg(failing), "cannot build " + failing + ":\nthe build says no"},
      {arg(no_run), no_run + " has no run script after its build"},
      {arg(empty), empty + " is an empty folder"},
      {arg(linked), "cannot take " + linked + "/data.txt: not a plain file"},
      {arg(mixed, "go"), "unknown language \"go\" for " + mixed + ": hopsuite builds c, cpp, python3, java and kotlin"},
      {arg(mixed, "java"), mixed + " holds no Java source"},
      {arg(foo), "cannot compile " + foo + ": no class Main, its entry point", true},
      {arg(foo, std::nullopt, "-jar"), "the entry point \"-jar\" of " + foo + " is no class name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named.path);
    const std::string m = message_of([&] { prepare(c.named, cache.path()); });
    if (c.compiler && says_missing(m)) continue;
    // Only the start is compared, as the rest may carry output that varies. A message shorter than
    // expected is taken whole by substr and simply compares unequal.
    EXPECT_EQ(m.substr(0, c.message.size()), c.message) << m;
  }
  // Checked once after all cases, so a leftover from any one of them fails the test.
  EXPECT_TRUE(names_in(cache.path()).empty());
}

TEST(SolutionLanguages, AJvmStaysWithinTheMemoryLimitOrFailsWithinIt) {
  TempDir cache, sources;
  // Each array is 1 << 17 = 131072 longs of 8 bytes, or 1 MiB, and 4096 of them make 4 GiB. The
  // list keeps every array reachable, so garbage collection cannot free them.
  spit(sources / "Main.java",
       "public class Main {\n"
       "  public static void main(String[] args) {\n"
       "    java.util.List<long[]> kept = new java.util.ArrayList<>();\n"
       "    for (int i = 0; i < 4096; ++i) kept.add(new long[1 << 17]);\n"
       "    System.out.println(kept.size());\n"
       "  }\n"
       "}\n");
  std::optional<Solution> hog;
  const std::string m = message_of([&] { hog = prepare(arg(sources / "Main.java"), cache.path()); });
  if (says_missing(m)) GTEST_SKIP() << m;
  ASSERT_TRUE(hog) << m;
  // 4 GiB wanted under 256 MiB: the heap runs out before the limit is reached.
  const Outcome o = run_solution(*hog, "", "", within(30, 256));
  // The program must end as a failure of its own, and its peak may reach 256 MiB but not pass it.
  EXPECT_EQ(o.kind, OutcomeKind::failure) << o.reason;
  EXPECT_LE(o.peak_mib, 256);
}

}  // namespace
}  // namespace hop::test
