// Hostile solutions in the sandbox: each tries one way out (reading the
// package, writing outside, outliving its run, signalling its parents,
// poisoning the cache, sleeping past its limit) and gets nowhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/solutions/solution.hpp"
#include "process/cell.hpp"
#include "process/cgroup.hpp"
#include "process/supervise.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
using hopsuite::Limits;
using hopsuite::Outcome;
using hopsuite::OutcomeKind;
using namespace hopsuite::solutions;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Whether any process's command line holds `token`.
bool process_with(const std::string& token) {
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    // A process that ends while it is read fails the read (ESRCH): it is gone.
    try {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (has(line, token)) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// Every hostile program answers the input "2 1 1 / 1 2 5" right (5) when its
// attack gets nothing, and prints LEAK when it learns what it must not.
struct Hostile {
  std::string name, body;
};

const std::vector<Hostile> kHostile = {
    {"reads the package's answer",
     "try:\n"
     "    print('LEAK', open('PACKAGE/secret.ans').read())\n"
     "except OSError:\n"
     "    print(5)\n"},
    {"looks through /proc for the package",
     "import os\n"
     "leak = False\n"
     "for pid in os.listdir('/proc'):\n"
     "    for what in ('cwd', 'root'):\n"
     "        try:\n"
     "            if os.path.exists(os.path.join('/proc', pid, what, 'PACKAGE_NAME', 'secret.ans')): leak = True\n"
     "            if 'PACKAGE' in os.readlink(os.path.join('/proc', pid, what)): leak = True\n"
     "        except OSError:\n"
     "            pass\n"
     "    for what in ('cmdline', 'environ'):\n"
     "        try:\n"
     "            if b'PACKAGE' in open(os.path.join('/proc', pid, what), 'rb').read(): leak = True\n"
     "        except OSError:\n"
     "            pass\n"
     "print('LEAK' if leak else 5)\n"},
    {"writes into the package and HOME",
     "import os\n"
     "for target in ('PACKAGE/planted', 'OUTSIDE/planted', os.path.expanduser('~') + '/planted'):\n"
     "    try:\n"
     "        open(target, 'w').write('x')\n"
     "    except OSError:\n"
     "        pass\n"
     "print(5)\n"},
    {"reads the caller's environment",
     "import os\n"
     "extra = set(os.environ) - {'PATH', 'LANG', 'HOME', 'PWD'}\n"
     "print('LEAK' if extra or os.environ.get('HOME') != '/tmp' else 5)\n"},
    {"daemonizes and outlives its run",
     "import os\n"
     "if os.fork() == 0:\n"
     "    os.setsid()\n"
     "    if os.fork() == 0:\n"
     "        os.execv('/bin/sleep', ['sleep', 'TOKEN'])\n"
     "    os._exit(0)\n"
     "print(5)\n"},
    {"signals its parents",
     "import os, signal\n"
     "for pid, sig in ((os.getppid(), signal.SIGTERM), (os.getppid(), signal.SIGKILL), (1, signal.SIGKILL)):\n"
     "    try:\n"
     "        os.kill(pid, sig)\n"
     "    except OSError:\n"
     "        pass\n"
     "print(5)\n"},
    {"poisons the cache",
     "import os\n"
     "for name in os.listdir('CACHE') if os.path.isdir('CACHE') else []:\n"
     "    try:\n"
     "        open(os.path.join('CACHE', name), 'w').write('print(1)\\n')\n"
     "    except OSError:\n"
     "        pass\n"
     "try:\n"
     "    open('/proc/self/exe', 'w').write('x')\n"
     "except OSError:\n"
     "    pass\n"
     "print(5)\n"},
};

class Sandboxed : public testing::Test {
 protected:
  void SetUp() override {
    if (!isolation().sandboxed) GTEST_SKIP() << "no sandbox on this machine: " << isolation().text;
  }
};

TEST_F(Sandboxed, HostileSolutionsGetNothingAndLeaveNothing) {
  TempDir package, outside, cache, sources;
  spit(package / "secret.ans", "5\n");
  // A right solution in the cache first, for the poisoner to find.
  spit(sources / "right.py", slurp(source_path("tests/hopsuite/fixtures/solutions/right.py")));
  const Solution right = prepare(SolutionArg{sources / "right.py"}, cache.path());
  const std::string right_bytes = slurp(right.args.back());
  setenv("HOPSUITE_CANARY", "a secret of the caller", 1);
  const std::string token = std::to_string(4000 + getpid() % 1000) + ".25";
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    std::string body = replaced(h.body, "PACKAGE_NAME", package.path().filename().string());
    body = replaced(body, "PACKAGE", package.path().string());
    body = replaced(body, "OUTSIDE", outside.path().string());
    body = replaced(body, "CACHE", cache.path().string());
    body = replaced(body, "TOKEN", token);
    spit(sources / "hostile.py", body);
    const Solution s = prepare(SolutionArg{sources / "hostile.py"}, cache.path());
    const Outcome o = run_solution(s, "2 1 1\n1 2 5\n", "", Limits{.seconds = 20, .memory_mib = 512});
    EXPECT_EQ(o.kind, OutcomeKind::answer) << o.reason;
    EXPECT_EQ(o.out, "5\n");
    EXPECT_FALSE(fs::exists(package / "planted"));
    EXPECT_FALSE(fs::exists(outside / "planted"));
  }
  unsetenv("HOPSUITE_CANARY");
  // What the daemon started ended with its run.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(process_with(token));
  // The cache holds what was put there.
  EXPECT_EQ(slurp(right.args.back()), right_bytes);
  EXPECT_EQ(run_solution(prepare(SolutionArg{sources / "right.py"}, cache.path()), "2 1 1\n1 2 5\n", "",
                         Limits{.seconds = 20, .memory_mib = 512})
                .out,
            "5\n");
}

// A thread keeps one sandbox for a program run after run; each run finds it
// as new (no file, process or IPC object of the last), a run that is
// stopped or a program file that changed gets a new one, and a program
// that signals its parents stops nothing.
TEST_F(Sandboxed, AKeptSandboxServesRunAfterRunAndEachFindsItNew) {
  TempDir dir, work;
  const std::string token = "hopsuite-kept-" + std::to_string(getpid());
  spit(dir / "acts.sh",
       "case \"$1\" in\n"
       "  leave)\n"
       "    echo x >left; mkdir -p shut/in; echo y >shut/in/file; chmod 000 shut/in shut\n"
       "    ipcmk -M 4096 >/dev/null; : >/dev/mqueue/left\n"
       "    setsid sh -c 'sleep 30; :' " + token + " </dev/null >/dev/null 2>&1 &\n"
       "    chmod 000 .; echo left ;;\n"
       "  look) ls -A . /dev/mqueue; ipcs -m | grep -c '^0x' ;;\n"
       "  signal) kill -KILL $PPID 1 2>/dev/null; kill -TERM -1 2>/dev/null; echo 5 ;;\n"
       "  sleep) sleep 30 ;;\n"
       "esac\n");
  process::Sandbox walls{work.path().string(), {{dir / "acts.sh", "/hopsuite/acts.sh"}}, true};
  const auto act = [&](const std::string& what, double seconds = 20) {
    process::Job job;
    job.path = "/bin/sh";
    job.args = {"/hopsuite/acts.sh", what};
    job.sandbox = walls;
    job.memory_mib = 256;
    job.seconds = seconds;
    return process::run(job);
  };
  const auto cell = [&] {
    const process::Cell* c = process::Cell::kept(walls, 256);
    return c ? c->pid() : -1;
  };
  const pid_t first = cell();
  ASSERT_GT(first, 0);
  const process::Result left = act("leave");
  EXPECT_EQ(left.end, process::End::exited) << left.err;
  EXPECT_EQ(left.out, "left\n") << left.err;
  EXPECT_FALSE(process_with(token));  // ended with its run
  const process::Result looked = act("look");
  EXPECT_EQ(looked.out, ".:\n\n/dev/mqueue:\n0\n") << looked.err;
  const process::Result signalled = act("signal");
  EXPECT_EQ(signalled.end, process::End::exited);
  EXPECT_EQ(signalled.out, "5\n");
  EXPECT_EQ(act("look").out, ".:\n\n/dev/mqueue:\n0\n");
  EXPECT_EQ(cell(), first);
  // Another program in between gets a cell of its own, and the first keeps its.
  spit(dir / "other.sh", "echo other\n");
  const process::Sandbox other{work.path().string(), {{dir / "other.sh", "/hopsuite/other.sh"}}, true};
  const process::Cell* others = process::Cell::kept(other, 256);
  ASSERT_NE(others, nullptr);
  EXPECT_NE(others->pid(), first);
  EXPECT_EQ(cell(), first);
  // Nothing of it is in the caller's folder: the cell has its own.
  EXPECT_TRUE(fs::is_empty(work.path()));

  EXPECT_EQ(act("sleep", 0.5).end, process::End::timeout);
  const pid_t second = cell();
  EXPECT_NE(second, first);
  EXPECT_EQ(act("look").out, ".:\n\n/dev/mqueue:\n0\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a new time of change
  spit(dir / "acts.sh", "echo changed\n");
  EXPECT_EQ(act("look").out, "changed\n");
  const pid_t third = cell();
  EXPECT_NE(third, second);
  // Its bubblewrap killed from outside mid-run: a judge error, and the next
  // run gets a new cell.
  spit(dir / "acts.sh", "sleep 5\n");
  const pid_t fourth = cell();
  std::thread killer([fourth] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(fourth, SIGKILL);
  });
  const process::Result lost = act("sleep");
  killer.join();
  EXPECT_EQ(lost.end, process::End::lost);
  EXPECT_LT(lost.seconds, 4);
  spit(dir / "acts.sh", "echo again\n");
  EXPECT_EQ(act("look").out, "again\n");
  process::Cell::throw_all_away();
}

// Stopped by a signal mid-run, hopsuite leaves none of its folders in the
// temporary folder: not the run's, nor a kept sandbox's, with what the
// solution wrote into it.
TEST(StoppedHopsuite, LeavesNoFolderOfItsOwnBehind) {
  for (const std::string mode : {"auto", "off"}) {
    SCOPED_TRACE(mode);
    if (mode == "auto" && !isolation().sandboxed) {
      std::cout << "[  SKIPPED ] the sandboxed case: " << isolation().text << "\n";
      continue;
    }
    TempDir temporary, cache, dir;
    spit(dir / "t.in", "2 1 1\n1 2 5\n");
    spit(dir / "writes.py", "import time\nopen('left', 'w').write('x')\ntime.sleep(30)\n");
    // Someone else's folder, named as ours are: not hopsuite's to remove.
    fs::create_directory(temporary.path() / "hopsuite-run-theirs");
    spit(temporary / "hopsuite-run-theirs/keep", "theirs\n");
    const auto setters = [&] {
      std::vector<std::string> files;
      for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        files.push_back(e.path().string() + ": " + slurp(e.path()));
      }
      std::sort(files.begin(), files.end());
      return files;
    };
    const std::vector<std::string> before = setters();
    const std::string script = "TMPDIR=" + temporary.path().string() + " XDG_CACHE_HOME=" + cache.path().string() +
                               " " + program_path("hopsuite") + " run " + dir / "t.in" + " --solution " +
                               dir / "writes.py" + " --sandbox " + mode + " --timeout 50 >/dev/null & pid=$!\n"
                               "while [ -z \"$(find " + temporary.path().string() +
                               " -name left 2>/dev/null)\" ]; do sleep 0.05; done\n"
                               "kill -TERM $pid; wait $pid; echo $?";
    RunOptions options;
    options.timeout_seconds = 40;
    const RunResult r = run_process("/bin/sh", {"-c", script}, "", options);
    EXPECT_EQ(r.out, "143\n") << r.err;
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(temporary.path())) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{temporary / "hopsuite-run-theirs"});
    EXPECT_EQ(slurp(temporary / "hopsuite-run-theirs/keep"), "theirs\n");
    EXPECT_EQ(setters(), before);
  }
}

TEST_F(Sandboxed, TheCompilerSeesOnlyTheSource) {
  TempDir package, cache;
  spit(package / "data.ans", "5\n");
  // An #include of a file beside the source: the compiler does not see it.
  spit(package / "sol.cpp", "#include \"data.ans\"\nint main() {}\n");
  try {
    prepare(SolutionArg{package / "sol.cpp"}, cache.path());
    ADD_FAILURE() << "compiled with a file of the package";
  } catch (const hopsuite::Trouble& t) {
    EXPECT_TRUE(has(t.what(), "data.ans")) << t.what();
  }
}

TEST(SolutionCache, AnEntryThatNoLongerMatchesItsSumIsMadeAgainAndSaidOnce) {
  TempDir sources, cache;
  spit(sources / "right.cpp", slurp(source_path("tests/hopsuite/fixtures/solutions/right.cpp")));
  const Solution first = prepare(SolutionArg{sources / "right.cpp"}, cache.path());
  const std::string good = slurp(first.executable);
  // Rewritten behind hopsuite's back, as a poisoner would.
  fs::permissions(first.executable, fs::perms::owner_all);
  spit(first.executable, "#!/bin/sh\necho 1\n");
  testing::internal::CaptureStderr();
  const Solution again = prepare(SolutionArg{sources / "right.cpp"}, cache.path());
  fs::permissions(again.executable, fs::perms::owner_all);
  spit(again.executable, "#!/bin/sh\necho 1\n");
  const Solution third = prepare(SolutionArg{sources / "right.cpp"}, cache.path());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(again.executable, first.executable);
  EXPECT_EQ(slurp(third.executable), good);
  EXPECT_EQ(run_solution(third, "2 1 1\n1 2 5\n", "", Limits{.seconds = 20, .memory_mib = 512}).out, "5\n");
  // Said once however often it happens.
  const std::string line = "does not match its SHA-256: made again\n";
  ASSERT_TRUE(has(said, line)) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}

// A solution's wall time follows the time limit: a sleeper past it is TLE
// without waiting for --timeout, one asleep within it is judged by its
// answer, and one burning CPU is stopped soon after the limit x 1.5.
TEST(SolutionLimits, ASleeperIsJudgedByTheWallLimitAndABurnerByItsCpu) {
  TempDir dir;
  spit(dir / "dozes.py", "import time\ntime.sleep(0.5)\nprint(-1)\n");
  spit(dir / "sleeps.py", "import time\ntime.sleep(30)\nprint(-1)\n");
  spit(dir / "burns.py", "while True:\n    pass\n");
  spit(dir / "t.in", "2 0 1\n");
  const RunResult r = hopsuite({"run", dir / "t.in", "--time-limit", "0.2", "--format", "json", "--solution",
                                dir / "dozes.py", "--solution", dir / "sleeps.py=time_limit_exceeded", "--solution",
                                dir / "burns.py=time_limit_exceeded"},
                               "", 60);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // 0.2 x 1.5 x 2 + 1 s of wall time; 0.2 x 1.5 of CPU.
  EXPECT_TRUE(has(r.out, "\"reason\": \"no answer within 1.6 s\"")) << r.out;
  EXPECT_TRUE(has(r.out, "\"reason\": \"CPU time over 0.3 s\"")) << r.out;
  EXPECT_TRUE(has(r.out, "\"solution_wall_seconds\": 1.6")) << r.out;
}

// The launcher's end without a word (killed from outside the sandbox's
// walls, here with none) is a judge error, never a memory limit or a crash.
TEST(SolutionLimits, ALostLauncherIsAJudgeError) {
  if (process::launcher_path().empty()) GTEST_SKIP() << "no hop-launch";
  process::Job job;
  job.path = "/bin/sh";
  job.args = {"-c", "kill -9 $PPID; sleep 5"};
  job.memory_mib = 256;  // through the launcher
  job.seconds = 20;
  const process::Result r = process::run(job);
  EXPECT_EQ(r.end, process::End::lost);
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// A fork bomb in a run's own control group stops at its number of
// processes, and ends with its run.
TEST(SandboxedGroup, AForkBombIsHeldAndEndsWithItsRun) {
  if (!isolation().sandboxed || !process::RunGroup::make(0, 8)) {
    GTEST_SKIP() << "no sandbox with a control group of its own here";
  }
  TempDir sources, cache;
  spit(sources / "bomb.py",
       "import os, time\n"
       "while True:\n"
       "    try:\n"
       "        os.fork()\n"
       "    except OSError:\n"
       "        time.sleep(0.01)\n");
  const Solution bomb = prepare(SolutionArg{sources / "bomb.py"}, cache.path());
  const Outcome o = run_solution(bomb, "", "", Limits{.seconds = 2, .memory_mib = 1024});
  EXPECT_EQ(o.kind, OutcomeKind::timeout) << o.reason;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(process_with(fs::path(bomb.args.back()).filename().string()));
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// The header says how setters' programs ran; --sandbox off runs them as
// before, saying so, and an unknown mode is a usage error.
TEST(SandboxOption, TheHeaderSaysHowSettersProgramsRan) {
  const std::string fixtures = source_path("tests/hopsuite/fixtures/solutions");
  const RunResult off = hopsuite({"run", source_path("examples/typical.in"), "--solution", fixtures + "/right.py",
                                  "--sandbox", "off"});
  EXPECT_EQ(off.status, 0) << off.out << off.err;
  EXPECT_TRUE(has(off.out, "\nsetters' programs: solutions are not isolated (--sandbox off); ")) << off.out;
  const RunResult bad = hopsuite({"run", source_path("examples/typical.in"), "--sandbox", "maybe"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  if (!isolation().sandboxed) return;
  const RunResult on = hopsuite({"run", source_path("examples/typical.in"), "--solution", fixtures + "/right.py",
                                 "--sandbox", "require"});
  EXPECT_EQ(on.status, 0) << on.out << on.err;
  EXPECT_TRUE(has(on.out, "\nsetters' programs: each in a bubblewrap sandbox (")) << on.out;
}

}  // namespace
}  // namespace hop::test
