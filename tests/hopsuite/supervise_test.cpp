// The supervised runner against small stand-in programs (shell scripts in
// fixtures/) that misbehave in the ways a setter's own programs can.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "hopsuite/core/outcome.hpp"
#include "process/supervise.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

// A sanitized program starts with some MiB of its runtime's own.
constexpr double kSmallProgramMib = kSanitized ? 24 : 8;

using hopsuite::Limits;
using hopsuite::Outcome;
using hopsuite::OutcomeKind;
using hopsuite::run_supervised;

std::string fixture(const std::string& name) { return source_path("tests/hopsuite/fixtures/" + name); }

Limits within(double seconds) {
  Limits l;
  l.seconds = seconds;
  return l;
}

// Whether a process is still running (a zombie waiting for its parent is not).
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A killed process ends as soon as it is scheduled; give it a few seconds.
bool running(pid_t pid) {
  for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return alive(pid);
}

pid_t pid_in(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

std::string hog() { return program_path("memory-hog"); }

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Supervise, EachWayOfEndingIsItsOwnOutcome) {
  TempDir dir;
  spit(dir / "not-executable", "#!/bin/sh\necho 1\n");
  struct Case {
    std::string executable;
    std::vector<std::string> args;
    OutcomeKind kind;
    std::string out, reason;
  };
  const std::vector<Case> cases = {
      {fixture("echoes"), {"a b", "c"}, OutcomeKind::answer, "3 2 2\na b\nc\n", ""},
      {fixture("fails-cleanly"), {}, OutcomeKind::failure, "", "cannot do it here"},
      {fixture("crashes"), {}, OutcomeKind::crash, "", "killed by signal 11 (Segmentation fault)"},
      {fixture("floods-output"), {}, OutcomeKind::output_too_large, "", "more than 1 MiB of output"},
      {dir / "no-such-program", {}, OutcomeKind::missing, "",
       "cannot start " + dir / "no-such-program" + ": No such file or directory"},
      {dir / "not-executable", {}, OutcomeKind::missing, "",
       "cannot start " + dir / "not-executable" + ": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    const Outcome o = run_supervised(c.executable, "fails-cleanly", "3 2 2\n", within(20), c.args);
    EXPECT_EQ(o.kind, c.kind) << hopsuite::outcome_name(o.kind) << ": " << o.reason;
    EXPECT_EQ(o.ok(), c.kind == OutcomeKind::answer);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.reason, c.reason);
  }
  EXPECT_EQ(hopsuite::outcome_name(OutcomeKind::memory_limit), "memory limit");
  EXPECT_EQ(hopsuite::outcome_name(OutcomeKind::missing), "missing executable");
}

TEST(Supervise, TheDeadlineHoldsWhenTheProgramClosesItsOutput) {
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = run_supervised(fixture("closes-output-then-sleeps"), "x", "", within(1));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(o.kind, OutcomeKind::timeout);
  EXPECT_EQ(o.reason, "no answer within 1 s");
  EXPECT_LT(took, 20);  // the stand-in sleeps 30 s
}

TEST(Supervise, NothingTheProgramStartedOutlivesTheRun) {
  TempDir dir;
  // At the deadline the whole group goes.
  const Outcome stuck = run_supervised(fixture("leaves-a-sleeper"), "x", "", within(1), {dir / "stuck", "stay"});
  EXPECT_EQ(stuck.kind, OutcomeKind::timeout);
  ASSERT_GT(pid_in(dir / "stuck"), 0);
  EXPECT_FALSE(running(pid_in(dir / "stuck")));

  // A program that answers and exits while its helper still holds the output
  // open is judged by its own exit; then the helper goes.
  const auto start = std::chrono::steady_clock::now();
  const Outcome answered = run_supervised(fixture("leaves-a-sleeper"), "x", "", within(20), {dir / "answered"});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(answered.kind, OutcomeKind::answer) << answered.reason;
  EXPECT_EQ(answered.out, "7\n");
  EXPECT_LT(took, 15);
  ASSERT_GT(pid_in(dir / "answered"), 0);
  EXPECT_FALSE(running(pid_in(dir / "answered")));
}

TEST(Supervise, TheMemoryLimitEndsTheRunAndPeakMemoryIsRecorded) {
  // hopheap fills a table of (k + 1) * n entries: 201 * 100000 * 4 bytes, 77 MiB.
  const std::string input = "100000 0 200\n";
  Limits tight = within(60);
  tight.memory_mib = 32;
  const Outcome over = run_supervised(program_path("hopheap"), "hopheap", input, tight);
  EXPECT_EQ(over.kind, OutcomeKind::memory_limit) << over.reason;
  EXPECT_GT(over.peak_mib, 32);
  EXPECT_NE(over.reason.find(" MiB over the limit of 32 MiB"), std::string::npos) << over.reason;
  EXPECT_EQ(over.reason.rfind("peak memory ", 0), 0u) << over.reason;

  const Outcome fits = run_supervised(program_path("hopheap"), "hopheap", input, within(60));
  EXPECT_EQ(fits.kind, OutcomeKind::answer) << fits.reason;
  EXPECT_EQ(fits.out, "-1\n");
  EXPECT_GT(fits.peak_mib, 70);
}

TEST(Supervise, TheOutputCapIsAnswerAtTheCapAndTooLargeOneByteAbove) {
  Limits small = within(20);
  small.output_cap = 1000;
  struct Case {
    Limits limits;
    std::size_t bytes;
    OutcomeKind kind;
  };
  // The default cap is 1 MiB.
  const std::vector<Case> cases = {{within(20), 1 << 20, OutcomeKind::answer},
                                   {within(20), (1 << 20) + 1, OutcomeKind::output_too_large},
                                   {small, 1000, OutcomeKind::answer},
                                   {small, 1001, OutcomeKind::output_too_large}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Outcome o = run_supervised(fixture("writes-bytes"), "x", "", c.limits, {std::to_string(c.bytes)});
    EXPECT_EQ(o.kind, c.kind) << o.reason;
    if (c.kind == OutcomeKind::answer) {
      EXPECT_EQ(o.out, std::string(c.bytes, '\0'));
    }
  }
}

// Resident memory the caller holds while it runs programs, as the workbench
// holds a large input.
class Ballast {
 public:
  explicit Ballast(std::size_t mib) : bytes_(mib << 20, '\1') {}
  ~Ballast() { EXPECT_EQ(static_cast<volatile const char&>(bytes_.back()), '\1'); }

 private:
  std::vector<char> bytes_;
};

TEST(SuperviseMemory, EachProgramIsChargedItsOwnPeakNotTheCallers) {
  const Ballast ballast(300);
  struct Case {
    int mib;
    std::string seconds;  // asleep after touching its memory; 0: ends at once
  };
  for (const Case& c : std::vector<Case>{{40, "0"}, {40, "0.3"}, {2, "0"}}) {
    SCOPED_TRACE(std::to_string(c.mib) + " MiB, then " + c.seconds + " s");
    Limits l = within(30);
    l.memory_mib = 100;
    const Outcome o = run_supervised(hog(), "memory-hog", "", l, {std::to_string(c.mib), c.seconds});
    EXPECT_EQ(o.kind, OutcomeKind::answer) << o.reason;
    EXPECT_GE(o.peak_mib, c.mib);
    EXPECT_LE(o.peak_mib, c.mib + 4);
  }
}

TEST(SuperviseMemory, AWorkbenchHoldingALargeInputChargesNoProgramForIt) {
  TempDir dir;
  // 24 MiB of blanks in a tiny test: the workbench holds them all, each
  // program streams through them in a few MiB.
  spit(dir.path() / "padded.in", "2 1 1\n" + std::string(24 << 20, ' ') + "1 2 5\n");
  // A copy with no launcher beside it measures without one.
  std::filesystem::create_directory(dir.path() / "bin");
  std::filesystem::copy_file(program_path("hopsuite"), dir.path() / "bin" / "hopsuite");
  for (const std::string& hopsuite : {program_path("hopsuite"), dir / "bin/hopsuite"}) {
    SCOPED_TRACE(hopsuite);
    RunOptions options;
    options.timeout_seconds = 120;
    const RunResult r = run_process(
        hopsuite, {"run", "--format", "json", "--memory", kSanitized ? "40" : "16", "--bin", HOP_BIN_DIR, dir / "padded.in"},
        "", options);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["tests"].size(), 1u);
    ASSERT_EQ(doc["tests"][0]["runs"].size(), solvers::all_programs().size());
    for (const nlohmann::json& run : doc["tests"][0]["runs"]) {
      EXPECT_EQ(run["outcome"], "answer") << run["program"] << ": " << run["reason"];
      EXPECT_LT(run["peak_mib"].get<double>(), kSmallProgramMib) << run["program"];
    }
  }
}

TEST(SuperviseMemory, AProgramOverTheLimitIsStoppedWhileItRuns) {
  Limits l = within(20);
  l.memory_mib = 50;
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = run_supervised(hog(), "memory-hog", "", l, {"100", "30"});
  EXPECT_EQ(o.kind, OutcomeKind::memory_limit) << o.reason;
  EXPECT_LT(since(start), 10);  // not at the deadline, nor when it ends
  EXPECT_GE(o.peak_mib, 50);
}

TEST(SuperviseMemory, TheLimitCountsEverythingTheProgramStarted) {
  TempDir dir;
  // The hog runs beside the program, and with "orphan" its parent is gone.
  for (const std::string how : {"child", "orphan"}) {
    SCOPED_TRACE(how);
    Limits l = within(30);
    l.memory_mib = 100;
    const Outcome o = run_supervised(fixture("starts-a-hog"), "x", "", l, {hog(), "200", dir / how, how});
    EXPECT_EQ(o.kind, OutcomeKind::memory_limit) << o.reason << ", " << o.peak_mib << " MiB";
    EXPECT_GT(o.peak_mib, 100);
    if (const pid_t hog_pid = pid_in(dir / how); hog_pid > 0) {
      EXPECT_FALSE(running(hog_pid));
    }
  }
}

TEST(Supervise, AKillFromOutsideOrAFailedAllocationIsAMemoryLimitAndAFailedStartIsNoFailure) {
  TempDir dir;
  // The kernel's out-of-memory killer ends a program with SIGKILL.
  const Outcome killed = run_supervised(fixture("killed-from-outside"), "x", "", within(20));
  EXPECT_EQ(killed.kind, OutcomeKind::memory_limit) << killed.reason;
  EXPECT_EQ(killed.out, "");
  EXPECT_EQ(killed.reason, "killed by SIGKILL from outside, as the out-of-memory killer does");

  // Its address space capped, hopheap cannot allocate a table of 2001 * 100000
  // entries (a sanitizer's runtime cannot start under such a cap at all).
  if (!kSanitized) {
    write_script(dir, "capped-hopheap", "ulimit -v 200000\nexec " + program_path("hopheap"));
    const Outcome capped = run_supervised(dir / "capped-hopheap", "hopheap", "100000 0 2000\n", within(60));
    EXPECT_EQ(capped.kind, OutcomeKind::memory_limit) << capped.reason;
    EXPECT_EQ(capped.reason, "cannot allocate memory");
  }

  // An executable being rewritten (a rebuild underway) cannot start for now.
  write_script(dir, "rebuilding", "echo 7");
  const int writer = ::open((dir / "rebuilding").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const Outcome busy = run_supervised(dir / "rebuilding", "x", "", within(20));
  ::close(writer);
  EXPECT_EQ(busy.kind, OutcomeKind::cannot_start) << busy.reason;
  EXPECT_EQ(busy.reason, "cannot start " + dir / "rebuilding" + ": Text file busy");
  EXPECT_EQ(hopsuite::outcome_name(OutcomeKind::cannot_start), "cannot start");

  // A script whose interpreter is gone is as missing as a missing executable.
  spit(dir.path() / "no-interpreter", "#!/no/such/shell\necho 7\n");
  std::filesystem::permissions(dir.path() / "no-interpreter", std::filesystem::perms::owner_all);
  const Outcome gone = run_supervised(dir / "no-interpreter", "x", "", within(20));
  EXPECT_EQ(gone.kind, OutcomeKind::missing) << gone.reason;
}

// The processes whose command line is exactly `argv` (zombies left out).
std::vector<pid_t> processes_running(const std::vector<std::string>& argv) {
  std::string want;
  for (const std::string& a : argv) {
    want += a;
    want.push_back('\0');
  }
  std::vector<pid_t> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (slurp(it->path() / "cmdline") != want) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (alive(pid)) found.push_back(pid);
  }
  return found;
}

// Starts hopsuite with `args`, its output thrown away.
pid_t start_hopsuite(const std::vector<std::string>& args) {
  std::vector<std::string> all{program_path("hopsuite")};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Interruptible even when this test runs with SIGINT ignored (in the background).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &interrupt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Interrupts hopsuite as a terminal would and waits for it to end; then the
// processes still running as `marker`, each killed.
std::size_t left_after_interrupt(pid_t hopsuite_pid, const std::vector<std::string>& marker) {
  kill(hopsuite_pid, SIGINT);
  int status = 0;
  while (waitpid(hopsuite_pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(!WIFSIGNALED(status) || WTERMSIG(status) == SIGINT) << status;  // or done before
  // A killed process ends as soon as it is scheduled.
  std::vector<pid_t> left = processes_running(marker);
  for (int i = 0; i < 100 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = processes_running(marker);
  }
  for (const pid_t pid : left) kill(pid, SIGKILL);
  return left.size();
}

// A folder of `count` small valid tests, and one of stand-ins for all
// fifteen programs that run `body`.
void interrupt_setup(const TempDir& tests, const TempDir& bin, int count, const std::string& body) {
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.in", i);
    spit(tests.path() / name, "2 1 1\n1 2 1\n");
  }
  for (const solvers::Program& p : solvers::all_programs()) write_script(bin, std::string(p.name), body);
}

TEST(SuperviseInterrupt, EveryRunIsKilledWhenMoreThanAFewHundredRunAtOnce) {
  const std::string seconds = "600." + std::to_string(getpid());  // this test's sleepers only
  TempDir tests, bin;
  interrupt_setup(tests, bin, 24, "exec sleep " + seconds);
  const pid_t pid = start_hopsuite({"audit", tests.path().string(), "--bin", bin.path().string(), "-j", "1024",
                                    "--timeout", "100"});
  ASSERT_GT(pid, 0);
  // Interrupted once every run has started.
  const std::size_t runs = 24 * solvers::all_programs().size();
  std::size_t running_now = 0;
  for (const auto start = std::chrono::steady_clock::now(); running_now < runs && since(start) < 60;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    running_now = processes_running({"sleep", seconds}).size();
  }
  EXPECT_EQ(running_now, runs);
  EXPECT_EQ(left_after_interrupt(pid, {"sleep", seconds}), 0u);
}

TEST(SuperviseInterrupt, NoRunOutlivesAnInterruptAtARandomMoment) {
  // Each run leaves a sleeper behind and answers at once: only the kill of
  // its group ends the sleeper, and runs start all the time.
  const std::string seconds = "601." + std::to_string(getpid());
  TempDir tests, bin;
  interrupt_setup(tests, bin, 40, "sleep " + seconds + " >/dev/null 2>&1 &\necho 1");
  std::mt19937 random(std::random_device{}());
  std::size_t left = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const pid_t pid = start_hopsuite({"audit", tests.path().string(), "--bin", bin.path().string(), "-j", "16"});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 600)(random)));
    left += left_after_interrupt(pid, {"sleep", seconds});
  }
  EXPECT_EQ(left, 0u);
}

// A test file replaced by a FIFO must not block the run at its open: the
// program reads the end of an empty input at once.
TEST(Supervise, AFifoInPlaceOfTheInputFileDoesNotBlock) {
  TempDir dir;
  const std::string fifo = dir / "01.in";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = hopsuite::run_supervised_on_file(program_path("hopheap"), "hopheap", fifo, within(20));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
  EXPECT_EQ(o.kind, OutcomeKind::failure);
  EXPECT_EQ(o.reason.rfind("input ends early", 0), 0u) << o.reason;
}

// About half a second of CPU time in the shell.
// About half a second of CPU time here: comfortably above the 0.3 s the
// cases below ask of each busy process.
const std::string kBusy = "i=0; while [ $i -lt 800000 ]; do i=$((i+1)); done";

process::Result shell(const std::string& script, std::int64_t memory_mib, double seconds = 60) {
  process::Job job;
  job.path = "/bin/sh";
  job.args = {"-c", script};
  job.seconds = seconds;
  job.memory_mib = memory_mib;
  return process::run(job);
}

TEST(SuperviseCpu, TheProgramIsChargedTheCpuTimeOfAllItStarted) {
  struct Case {
    std::string what, script;
    double least, most;  // CPU seconds
  };
  const std::vector<Case> cases = {
      {"busy itself", kBusy, 0.3, 100},
      {"busy child", "/bin/sh -c '" + kBusy + "'; true", 0.3, 100},
      {"two busy children at once", "(" + kBusy + ") & (" + kBusy + ") & wait", 0.6, 100},
      {"asleep", "sleep 1", 0, 0.2},
  };
  // With a memory limit through the launcher; without one started directly.
  for (const std::int64_t memory_mib : {std::int64_t{0}, std::int64_t{512}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (memory_mib ? ", launched" : ", direct"));
      const process::Result r = shell(c.script, memory_mib);
      ASSERT_EQ(r.end, process::End::exited) << r.err;
      EXPECT_GE(r.cpu_seconds, c.least);
      EXPECT_LE(r.cpu_seconds, c.most);
      EXPECT_LE(r.cpu_seconds, 2 * r.seconds + 0.1);  // two processes at most at once
    }
  }
  // Through the launcher an orphan that ended before the program counts too:
  // its parent is gone, and the program waits only for its mark.
  TempDir dir;
  const std::string mark = dir / "done";
  const process::Result orphan = shell(
      "/bin/sh -c '(" + kBusy + "; touch " + mark + ") & exit 0'; while [ ! -e " + mark + " ]; do sleep 0.05; done; sleep 0.1",
      512);
  ASSERT_EQ(orphan.end, process::End::exited);
  EXPECT_GE(orphan.cpu_seconds, 0.3);
}

TEST(SuperviseCpu, ARunStoppedAtTheDeadlineIsChargedWhatItUsedUntilThen) {
  for (const std::int64_t memory_mib : {std::int64_t{0}, std::int64_t{512}}) {
    SCOPED_TRACE(memory_mib);
    const process::Result r = shell("/bin/sh -c 'while :; do :; done'; true", memory_mib, 1.5);
    EXPECT_EQ(r.end, process::End::timeout);
    EXPECT_GE(r.cpu_seconds, 0.05);  // not nothing, on a loaded machine too
    EXPECT_LE(r.cpu_seconds, r.seconds + 0.1);
  }
}

TEST(Supervise, TheChildWorksInTheFolderItIsGiven) {
  TempDir dir;
  const std::string here = std::filesystem::canonical(dir.path()).string();
  for (const std::int64_t memory_mib : {std::int64_t{0}, std::int64_t{512}}) {
    SCOPED_TRACE(memory_mib);
    process::Job job;
    job.path = "/bin/sh";
    job.args = {"-c", "pwd -P"};
    job.memory_mib = memory_mib;
    job.cwd = dir.path().string();
    const process::Result r = process::run(job);
    EXPECT_EQ(r.end, process::End::exited);
    EXPECT_EQ(r.out, here + "\n");

    // A relative path names the executable as the caller sees it.
    job.path = std::filesystem::relative(fixture("echoes")).string();
    if (job.path[0] != '.') job.path = "./" + job.path;  // not found from the child's folder
    job.args = {};
    job.input = "1 0 0\n";
    const process::Result echoed = process::run(job);
    EXPECT_EQ(echoed.end, process::End::exited) << echoed.err;
    EXPECT_EQ(echoed.out, "1 0 0\n");

    // A folder that is not there: the child never starts.
    job.cwd = dir / "gone";
    const process::Result gone = process::run(job);
    EXPECT_EQ(gone.end, process::End::not_started);
    EXPECT_EQ(gone.start_errno, ENOENT);
  }
}

TEST(Supervise, ManyRunsAtOnceFromThreads) {
  constexpr int kThreads = 6;
  std::vector<Outcome> got(kThreads * 3);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got] {
      for (int i = 0; i < 3; ++i) {
        const std::string input = std::to_string(t) + " " + std::to_string(i) + "\n";
        got[static_cast<std::size_t>(t * 3 + i)] =
            t == 0 && i == 0 ? run_supervised(fixture("closes-output-then-sleeps"), "x", "", within(1))
                             : run_supervised(fixture("echoes"), "echoes", input, within(30));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(got[0].kind, OutcomeKind::timeout);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = t == 0 ? 1 : 0; i < 3; ++i) {
      const Outcome& o = got[static_cast<std::size_t>(t * 3 + i)];
      EXPECT_EQ(o.kind, OutcomeKind::answer) << o.reason;
      EXPECT_EQ(o.out, std::to_string(t) + " " + std::to_string(i) + "\n");
    }
  }
}

}  // namespace
}  // namespace hop::test
