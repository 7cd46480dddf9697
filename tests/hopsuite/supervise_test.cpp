// The supervised runner against small stand-in programs (shell scripts in
// fixtures/) that misbehave in the ways a setter's own programs can.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "hopsuite/core/outcome.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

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
