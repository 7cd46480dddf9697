// Adding tests to a setter's folder: a test's files appear as a unit even
// when hopsuite is stopped, a file is removed only when hopsuite provably
// wrote it, and two runs adding tests at once each keep theirs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hopsuite/package/write.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/leftovers.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/folder/test_unit.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";
const std::string kUnit = "4 3 3\n2 3 1\n3 4 1\n1 2 1\n";

// Every file under `root`, links and folders included (relative path -> bytes).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    files[rel] = e.is_regular_file() && !e.is_symlink() ? slurp(e.path()) : std::string("<not a file>");
  }
  return files;
}

// The process id of a process that has ended.
pid_t gone_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A flat folder whose tests leave gatescan-indexorder alive: --fix adds 03.
void flat_folder(const TempDir& dir) {
  spit(dir.path() / "01.in", kTypical);
  spit(dir.path() / "01.ans", "7\n");
  spit(dir.path() / "02.in", kUnit);
  spit(dir.path() / "02.ans", "1\n");
  spit(dir.path() / "notes.txt", "my generator's notes\n");
}

std::vector<hopsuite::folder::UnitFile> a_test(const TempDir& dir) {
  const std::string d = dir.path().string();
  return {{d, "04.ans", "7\n"}, {d, "04.yaml", "description: \"kills x\"\n"}, {d, "04.in", kTypical}};
}

// A stop signal while a test is half published: the test goes, as if it
// were never begun, and the signal still ends hopsuite. A file of the test
// the setter edited meanwhile stays.
TEST(TestUnit, AStopSignalUndoesAHalfPublishedTest) {
  struct Row {
    int signal;
    std::size_t before;  // the file about to be published when it comes
    bool edit_first;
  };
  for (const Row& row : std::vector<Row>{{SIGINT, 1, false},
                                         {SIGINT, 2, false},
                                         {SIGTERM, 2, false},
                                         {SIGHUP, 1, false},
                                         {SIGINT, 2, true}}) {
    SCOPED_TRACE(std::to_string(row.signal) + " before file " + std::to_string(row.before) +
                 (row.edit_first ? ", first edited" : ""));
    TempDir dir;
    spit(dir.path() / "notes.txt", "mine\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      hopsuite::folder::install_stop_handlers();
      hopsuite::folder::set_publish_hook([&](std::size_t index) {
        if (index != row.before) return;
        if (row.edit_first) spit(dir.path() / "04.ans", "8\n");
        raise(row.signal);
      });
      try {
        hopsuite::folder::publish_unit(a_test(dir));
      } catch (...) {
      }
      _exit(0);  // the signal did not end it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
    std::map<std::string, std::string> expected{{"notes.txt", "mine\n"}};
    if (row.edit_first) expected["04.ans"] = "8\n";
    EXPECT_EQ(tree(dir.path()), expected);
  }
}

// A failure halfway undoes the test too, but only what still is the file
// written with its bytes: an edited one is kept and named, the name that was
// taken is the setter's and stays as it is.
TEST(TestUnit, AFailureRemovesOnlyTheFilesThatStillHoldWhatWasWritten) {
  for (const bool edit_first : {false, true}) {
    SCOPED_TRACE(edit_first ? "first edited" : "untouched");
    TempDir dir;
    hopsuite::folder::set_publish_hook([&](std::size_t index) {
      if (index != 1) return;
      if (edit_first) spit(dir.path() / "04.ans", "8\n");
      spit(dir.path() / "04.yaml", "theirs\n");  // the second file's name is taken meanwhile
    });
    try {
      hopsuite::folder::publish_unit(a_test(dir));
      ADD_FAILURE() << "published over 04.yaml";
    } catch (const hopsuite::folder::NameTaken& t) {
      EXPECT_FALSE(edit_first) << t.what();
      EXPECT_EQ(std::string(t.what()), dir / "04.yaml" + " already exists; hopsuite never replaces a file it did not write");
    } catch (const hopsuite::Trouble& t) {
      EXPECT_TRUE(edit_first) << t.what();
      EXPECT_NE(std::string(t.what()).find("(" + dir / "04.ans" + " changed after hopsuite wrote it, so it stays)"),
                std::string::npos)
          << t.what();
    }
    hopsuite::folder::set_publish_hook({});
    std::map<std::string, std::string> expected{{"04.yaml", "theirs\n"}};
    if (edit_first) expected["04.ans"] = "8\n";
    EXPECT_EQ(tree(dir.path()), expected);
  }
}

// Two runs adding a test to one group at once: the one that finds its
// number taken when it writes takes the next, and nothing of the other's
// is touched.
TEST(TestUnit, ATestWhoseNumberIsTakenMeanwhileTakesTheNext) {
  TempDir dir;
  fs::create_directories(dir.path() / "data/secret");
  spit(dir.path() / "data/secret/01.in", kTypical);
  spit(dir.path() / "data/secret/01.ans", "7\n");
  const hopsuite::package::Package folder =
      hopsuite::package::discover(dir.path().string(), *hopsuite::package::layout_choice_named("package"));
  hopsuite::package::Target target = hopsuite::package::target_of(folder, {}, "");
  int calls = 0;
  hopsuite::folder::set_publish_hook([&](std::size_t index) {
    if (index == 0 && calls++ == 0) spit(dir.path() / "data/secret/02.ans", "the other run's\n");
  });
  const hopsuite::package::Added a = hopsuite::package::add_test(folder, target, kUnit, "1\n", {"x"}, "hopsuite hunt");
  hopsuite::folder::set_publish_hook({});
  EXPECT_EQ(a.input, "data/secret/03.in");
  const auto files = tree(dir.path());
  EXPECT_EQ(files.at("data/secret/02.ans"), "the other run's\n");
  EXPECT_EQ(files.count("data/secret/02.in") + files.count("data/secret/02.yaml"), 0u);
  EXPECT_EQ(files.at("data/secret/03.in"), kUnit);
  EXPECT_EQ(files.at("data/secret/03.ans"), "1\n");
  EXPECT_EQ(files.size(), 8u);  // data, secret, 01.*, 02.ans, 03.*: no temporary file, no journal
}

// Two hunts into one package at once, end to end: both keep their finding.
TEST(TestUnit, TwoHuntsIntoOneFolderBothAddTheirTest) {
  TempDir dir;
  fs::create_directories(dir.path() / "data/secret");
  spit(dir.path() / "data/secret/01.in", kTypical);
  spit(dir.path() / "data/secret/01.ans", "7\n");
  const std::string pkg = dir.path().string();
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> children;
    for (const char* seed : {"1", "2"}) {
      const pid_t child = fork();
      if (child == 0) {
        const RunResult r = hopsuite({"hunt", "cheapfirst", "--seed", seed, "--no-confirm", "--into", pkg});
        _exit(r.status == 0 && r.err.empty() ? 0 : 1);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
  const auto files = tree(dir.path());
  for (int n = 2; n <= 7; ++n) {
    const std::string stem = "data/secret/0" + std::to_string(n);
    EXPECT_TRUE(files.count(stem + ".in") && files.count(stem + ".ans") && files.count(stem + ".yaml")) << stem;
  }
  EXPECT_EQ(files.size(), 2 + 2 + 6 * 3u);
}

// hunt --into stopped by Ctrl-C at any moment, end to end: every test in
// the package is whole (input, answer and description) or absent, and
// nothing of hopsuite's own is left.
TEST(TestUnit, AHuntStoppedAtAnyMomentLeavesOnlyWholeTests) {
  TempDir dir;
  fs::create_directories(dir.path() / "data/secret");
  spit(dir.path() / "data/secret/01.in", kTypical);
  spit(dir.path() / "data/secret/01.ans", "7\n");
  const std::string exe = program_path("hopsuite"), pkg = dir.path().string();
  for (int micros = 0; micros < 30000; micros += 750) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      freopen("/dev/null", "w", stdout);
      execl(exe.c_str(), exe.c_str(), "hunt", "cheapfirst", "--no-confirm", "--into", pkg.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(micros));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
        << status;
  }
  std::map<std::string, int> parts;
  for (const std::string& name : hopsuite::folder::folder_names(pkg + "/data/secret")) {
    EXPECT_NE(name.front(), '.') << name;
    parts[name.substr(0, name.find('.'))] += 1;
  }
  for (const auto& [stem, count] : parts) EXPECT_EQ(count, stem == "01" ? 2 : 3) << stem;
  const RunResult audit = hopsuite({"audit", pkg});
  EXPECT_EQ(audit.out.find("has no"), std::string::npos) << audit.out;
}

// Only a file a record of hopsuite's vouches for is hopsuite's to remove: a
// setter's file named like a temporary one stays, named; what a killed run
// left is named with the command that removes it, and --fix removes it.
TEST(Leftovers, OnlyWhatARecordOfOursVouchesForIsRemoved) {
  TempDir dir;
  flat_folder(dir);
  const std::string d = dir.path().string();
  const std::string theirs = ".01.in.hopsuite-4000000-7";
  spit(dir.path() / theirs, "the setter's own\n");
  // A run killed after 03.ans was in place and before 03.in was: its
  // journal, the answer, and the input still under its temporary name.
  const std::string gone = std::to_string(gone_pid());
  const std::string journal = ".hopsuite-journal-" + gone + "-0";
  const std::string temp = ".03.in.hopsuite-" + gone + "-2";
  spit(dir.path() / journal, hopsuite::folder::render_journal({{"03.ans", hopsuite::folder::sha256_hex("7\n")},
                                                      {"03.in", hopsuite::folder::sha256_hex(kTypical)}}));
  spit(dir.path() / "03.ans", "7\n");
  spit(dir.path() / temp, kTypical);
  // Named like a temporary of that run, but not with bytes it wrote.
  const std::string forged = ".03.ans.hopsuite-" + gone + "-1";
  spit(dir.path() / forged, "9\n");

  const RunResult audit = hopsuite({"audit", d});
  EXPECT_EQ(audit.status, 1) << audit.err;
  const std::string command =
      "rm -- '" + dir / "03.ans" + "' '" + dir / temp + "' '" + dir / journal + "'";
  EXPECT_NE(audit.out.find("left by an interrupted hopsuite run in \"" + d + "\": \"03.ans\", \"" + temp +
                           "\" and \"" + journal + "\"; remove them with: " + command + "\n"),
            std::string::npos)
      << audit.out;
  for (const std::string& name : {theirs, forged}) {
    EXPECT_NE(audit.out.find("left alone: \"" + dir / name + "\" is named like a file hopsuite leaves when "
                             "interrupted, but no record of hopsuite's shows it wrote it\n"),
              std::string::npos)
        << name << "\n" << audit.out;
  }
  // The command named removes exactly those.
  TempDir copy;
  fs::copy(dir.path(), copy.path(), fs::copy_options::recursive);
  const auto before = tree(dir.path());
  std::string copied_command = command;
  for (std::size_t at; (at = copied_command.find(d)) != std::string::npos;) {
    copied_command.replace(at, d.size(), copy.path().string());
  }
  ASSERT_EQ(run_process("/bin/sh", {"-c", copied_command}, "").status, 0);
  auto left = before;
  for (const std::string& name : {std::string("03.ans"), temp, journal}) left.erase(name);
  EXPECT_EQ(tree(copy.path()), left);

  const RunResult fixed = hopsuite({"audit", d, "--fix"});
  EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
  for (const std::string& name : {std::string("03.ans"), temp, journal}) {
    EXPECT_NE(fixed.out.find("--fix: removed " + name + ", left by an interrupted run\n"), std::string::npos)
        << name << "\n" << fixed.out;
  }
  EXPECT_NE(fixed.out.find("added by --fix: 03.in and 03.ans"), std::string::npos) << fixed.out;
  EXPECT_NE(fixed.out.find("left alone: \"" + dir / theirs + "\""), std::string::npos) << fixed.out;
  const auto after = tree(dir.path());
  EXPECT_EQ(after.at(theirs), "the setter's own\n");
  EXPECT_EQ(after.at(forged), "9\n");
  EXPECT_EQ(after.count(journal) + after.count(temp), 0u);
}

// killset's manifest vouches for its own temporaries: one holding what the
// manifest lists goes, one that does not is the setter's and the folder is
// refused for it.
TEST(Leftovers, KillsetRemovesOnlyTheTemporariesItsManifestVouchesFor) {
  TempDir dir;
  const std::string d = dir.path().string();
  const auto killset = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"killset", "--out", d, "--pool", "500"};
    args.insert(args.end(), more.begin(), more.end());
    return hopsuite(args);
  };
  ASSERT_EQ(killset({}).status, 0);
  const std::string gone = std::to_string(gone_pid());
  const std::string ours = ".02.ans.hopsuite-" + gone + "-3", theirs = ".02.in.hopsuite-" + gone + "-4";
  spit(dir.path() / ours, slurp(dir.path() / "02.ans"));
  spit(dir.path() / theirs, "mine\n");
  const RunResult forced = killset({"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("removed (left by an interrupted run): " + ours + "\n"), std::string::npos) << forced.out;
  EXPECT_FALSE(fs::exists(dir.path() / ours));
  EXPECT_EQ(slurp(dir.path() / theirs), "mine\n");
  const RunResult refused = killset({});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("holds files hopsuite did not write (\"" + theirs + "\")"), std::string::npos)
      << refused.err;
  EXPECT_EQ(slurp(dir.path() / theirs), "mine\n");
}

// A package whose data/secret holds groups gets no tests beside them, not
// even with --force: the folder is left as it was.
TEST(KillsetPackage, RefusesAPackageWhoseSecretDataHoldsGroups) {
  TempDir dir;
  const std::string d = dir.path().string();
  fs::create_directories(dir.path() / "data/secret/group1");
  spit(dir.path() / "data/secret/group1/01.in", kTypical);
  spit(dir.path() / "data/secret/group1/01.ans", "7\n");
  const auto before = tree(dir.path());
  for (const bool force : {false, true}) {
    std::vector<std::string> args{"killset", "--layout", "package", "--out", d, "--pool", "500"};
    if (force) args.push_back("--force");
    const RunResult r = hopsuite(args);
    EXPECT_EQ(r.status, 2) << force;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hopsuite: killset: " + d + "/data/secret holds groups (\"group1\"); killset writes its tests "
                     "into data/secret itself, never beside groups: choose another folder\n");
    EXPECT_EQ(tree(dir.path()), before);
  }
}

// A path in a message's command stands for exactly its bytes in the shell,
// and shows no byte that could steer the terminal.
TEST(ShellQuoted, EveryNameRoundTripsThroughTheShell) {
  for (const std::string& name : std::vector<std::string>{"plain.in", "it's", "a b", "-rf", "$(reboot)`x`\\",
                                                          "t\x1b]0;owned\x07", "line\nbreak", "r\xff.in", "'"}) {
    SCOPED_TRACE(hopsuite::escaped(name));
    const std::string quoted = hopsuite::shell_quoted(name);
    for (const char c : quoted) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << quoted;
    const RunResult r = run_process("/bin/bash", {"-c", "printf %s " + quoted}, "");
    EXPECT_EQ(r.out, name) << quoted;
  }
}

}  // namespace
}  // namespace hop::test
