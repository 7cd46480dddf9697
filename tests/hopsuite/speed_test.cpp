// An audit as fast as its work: runs taken from the store of earlier audits
// (and never a damaged one), hunt on several workers with the result of one,
// and the retiming rule that decides a run near the time limit.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/audit/run_store.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "suite_util.hpp"

namespace hopsuite {
namespace {

namespace fs = std::filesystem;
using hop::test::lines_of;
using hop::test::program_path;
using hop::test::RunResult;
using hop::test::slurp;
using hop::test::spit;
using hop::test::TempDir;

// 7 is the answer (1->2->3).
const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

Outcome answer(std::string out, double cpu) {
  Outcome o;
  o.kind = OutcomeKind::answer;
  o.out = std::move(out);
  o.seconds = o.cpu_seconds = cpu;
  o.peak_mib = 3.25;
  return o;
}

// ---- The entries ----

TEST(RunStoreEntry, GivesBackWhatWasKeptAndOnlyUnderItsKey) {
  const std::string key = audit::run_key("exe", "input", "limits");
  Outcome odd;
  odd.kind = OutcomeKind::failure;
  odd.out = std::string("a\0b\n\nsha256 ", 13);
  odd.reason = "cannot allocate memory\nkind 0";
  odd.seconds = 0.1 + 0.2;  // no short decimal form
  odd.cpu_seconds = 1e-300;
  odd.peak_mib = 12345.678;
  for (const audit::StoredRun& run : {audit::StoredRun{answer("7\n", 0.25), true}, audit::StoredRun{odd, false},
                                      audit::StoredRun{answer("", 0), false}}) {
    const std::optional<audit::StoredRun> back = audit::entry_of(key, audit::entry_text(key, run));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->outcome.kind, run.outcome.kind);
    EXPECT_EQ(back->outcome.out, run.outcome.out);
    EXPECT_EQ(back->outcome.reason, run.outcome.reason);
    EXPECT_EQ(back->outcome.seconds, run.outcome.seconds);
    EXPECT_EQ(back->outcome.cpu_seconds, run.outcome.cpu_seconds);
    EXPECT_EQ(back->outcome.peak_mib, run.outcome.peak_mib);
    EXPECT_EQ(back->retimed, run.retimed);
    EXPECT_FALSE(audit::entry_of(audit::run_key("exe", "input", "other limits"), audit::entry_text(key, run)));
  }
  // Every part of the key counts, and no two parts run into each other.
  EXPECT_NE(audit::run_key("ab", "c", "d"), audit::run_key("a", "bc", "d"));
  EXPECT_NE(audit::run_key("a", "b", "c"), audit::run_key("a", "b", "d"));
}

TEST(RunStoreEntry, AnyDamageMakesItNoEntry) {
  const std::string key = audit::run_key("exe", "input", "limits");
  const std::string text = audit::entry_text(key, {answer("7\n", 0.5), false});
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string flipped = text;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    EXPECT_FALSE(audit::entry_of(key, flipped)) << "byte " << at;
    EXPECT_FALSE(audit::entry_of(key, text.substr(0, at))) << "cut at " << at;
  }
  EXPECT_FALSE(audit::entry_of(key, text + "\n"));
}

TEST(RunStoreEntry, RunsStoppedByTheClockOrNotStartedAreNotKept) {
  const std::vector<std::pair<OutcomeKind, bool>> table = {
      {OutcomeKind::answer, true},         {OutcomeKind::failure, true},        {OutcomeKind::crash, true},
      {OutcomeKind::memory_limit, true},   {OutcomeKind::output_too_large, true}, {OutcomeKind::timeout, false},
      {OutcomeKind::missing, false},       {OutcomeKind::cannot_start, false},
  };
  for (const auto& [kind, kept] : table) {
    Outcome o;
    o.kind = kind;
    EXPECT_EQ(audit::storable(o), kept) << outcome_name(kind);
    // Nor believed when an entry says so.
    const std::string key = audit::run_key("e", "i", "c");
    EXPECT_EQ(audit::entry_of(key, audit::entry_text(key, {o, false})).has_value(), kept) << outcome_name(kind);
  }
}

TEST(RunStore, ADamagedEntryIsIgnoredAndReplaced) {
  const TempDir dir;
  const audit::RunStore store(dir / "runs");
  const std::string key = audit::run_key("exe", "input", "limits");
  EXPECT_FALSE(store.find(key));
  store.keep(key, {answer("7\n", 0.5), false});
  ASSERT_TRUE(store.find(key));
  EXPECT_EQ(store.find(key)->outcome.out, "7\n");
  std::string text = slurp(dir / ("runs/" + key));
  text.replace(text.find("\n7\n"), 3, "\n8\n");
  spit(dir / ("runs/" + key), text);
  EXPECT_FALSE(store.find(key));
  store.keep(key, {answer("7\n", 0.5), false});
  EXPECT_EQ(store.find(key)->outcome.out, "7\n");
}

TEST(RunStore, TrimDropsTheLeastRecentlyUsed) {
  const TempDir dir;
  const std::string runs = dir / "runs";
  std::vector<std::string> keys;
  for (int i = 0; i < 6; ++i) {
    keys.push_back(audit::run_key("exe", std::to_string(i), "limits"));
    audit::RunStore(runs).keep(keys.back(), {answer("7\n", 0.5), false});
    // Older the earlier kept, by whole seconds.
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(100 - i);
    fs::last_write_time(runs + "/" + keys.back(), when);
  }
  spit(runs + "/notes.txt", std::string(1 << 16, 'x'));  // not an entry: never counted, never dropped
  struct stat st {};
  ASSERT_EQ(::stat((runs + "/" + keys[0]).c_str(), &st), 0);
  const std::uint64_t entry = static_cast<std::uint64_t>(st.st_blocks) * 512;
  // Found now: the oldest becomes the newest.
  ASSERT_TRUE(audit::RunStore(runs).find(keys[0]));
  audit::RunStore(runs, 3 * entry).trim();
  std::vector<bool> left;
  for (const std::string& key : keys) left.push_back(fs::exists(runs + "/" + key));
  EXPECT_EQ(left, (std::vector<bool>{true, false, false, false, true, true}));
  EXPECT_TRUE(fs::exists(runs + "/notes.txt"));
}

// ---- The audit through the real executable ----

// hopsuite with its caches in `cache`.
RunResult hopsuite_cached(const std::string& cache, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"XDG_CACHE_HOME=" + cache, program_path("hopsuite")};
  all.insert(all.end(), args.begin(), args.end());
  hop::test::RunOptions options;
  options.timeout_seconds = 120;
  return hop::test::run_process("/usr/bin/env", all, "", options);
}

// The report without its second line, which counts the runs reused.
std::string without_count(const std::string& out) {
  const std::size_t first = out.find('\n');
  const std::size_t second = out.find('\n', first + 1);
  return out.substr(0, first + 1) + out.substr(second + 1);
}

// The line that counts the runs reused; with solutions, it follows the
// lines on how setters' programs run.
std::string count_line(const std::string& out) {
  for (const std::string& line : hop::test::lines_of(out)) {
    if (line.find(" runs reused, ") != std::string::npos) return line;
  }
  return "";
}

struct Audited {
  RunResult result;
  nlohmann::json doc;
};

class StoredAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    spit(tests / "01.in", kTypical);
    spit(tests / "01.ans", "7\n");
    spit(tests / "02.in", hop::test::slurp(hop::test::source_path("examples/planted.in")));
    spit(tests / "02.ans", hop::test::slurp(hop::test::source_path("examples/planted.ans")));
  }

  Audited audit(std::vector<std::string> args) {
    static int count = 0;
    const std::string json = out / ("report" + std::to_string(++count) + ".json");
    args.insert(args.begin(), {"audit", tests.path().string(), "--json", json});
    Audited a{hopsuite_cached(cache.path().string(), args), {}};
    if (fs::exists(json)) a.doc = nlohmann::json::parse(slurp(json));
    return a;
  }

  // Runs of the fifteen the audit started, as the JSON counts them, and those reused.
  static std::pair<std::size_t, std::size_t> started_and_reused(const nlohmann::json& doc, const char* runs) {
    std::size_t started = 0, reused = 0;
    for (const auto& t : doc["tests"]) {
      for (const auto& r : t[runs]) {
        started += r["outcome"] != "not run";
        reused += r["reused"].get<bool>();
      }
    }
    return {started, reused};
  }

  TempDir tests, cache, out;
};

TEST_F(StoredAudit, ASecondAuditReusesEveryRunAndSaysTheSame) {
  const Audited first = audit({});
  // Two tests leave variants alive: the audit fails, every time alike.
  ASSERT_EQ(first.result.status, 1) << first.result.out << first.result.err;
  const auto [started, none] = started_and_reused(first.doc, "runs");
  ASSERT_GT(started, 15u);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(lines_of(first.result.out)[1], "0 runs reused, " + std::to_string(started) + " run");
  EXPECT_EQ(first.doc["runs_reused"], 0);
  EXPECT_EQ(first.doc["runs_made"], started);

  const Audited second = audit({});
  ASSERT_EQ(second.result.status, 1) << second.result.out << second.result.err;
  EXPECT_EQ(lines_of(second.result.out)[1], std::to_string(started) + " runs reused, 0 run");
  EXPECT_EQ(started_and_reused(second.doc, "runs"), std::make_pair(started, started));
  // The stored times and memory: the same report to the byte but for the count.
  EXPECT_EQ(without_count(second.result.out), without_count(first.result.out));
  EXPECT_EQ(second.doc["tests"][1]["runs"][3]["seconds"], first.doc["tests"][1]["runs"][3]["seconds"]);
  EXPECT_EQ(second.result.err, "");

  const Audited fresh = audit({"--fresh"});
  EXPECT_EQ(lines_of(fresh.result.out)[1], "0 runs reused, " + std::to_string(started) + " run");
  EXPECT_EQ(started_and_reused(fresh.doc, "runs").second, 0u);
}

TEST_F(StoredAudit, ADamagedEntryIsNotBelievedButRunAgainAndReplaced) {
  ASSERT_EQ(audit({}).result.status, 1);
  // hopheap's answer on 01 made 8 in its entry: believed, the answer file would be wrong.
  const std::string runs = cache / "hopsuite/runs";
  std::size_t damaged = 0;
  for (const auto& e : fs::directory_iterator(runs)) {
    std::string text = slurp(e.path());
    if (text.find("\nout 2\n7\n") == std::string::npos) continue;
    text.replace(text.find("\nout 2\n7\n"), 9, "\nout 2\n8\n");
    spit(e.path(), text);
    ++damaged;
  }
  ASSERT_GT(damaged, 0u);
  const Audited again = audit({});
  EXPECT_EQ(again.result.status, 1) << again.result.out;
  const auto [started, reused] = started_and_reused(again.doc, "runs");
  EXPECT_EQ(lines_of(again.result.out)[1],
            std::to_string(started - damaged) + " runs reused, " + std::to_string(damaged) + " run");
  EXPECT_EQ(reused, started - damaged);
  EXPECT_EQ(again.doc["tests"][0]["runs"][0]["answer"], "7\n");
  EXPECT_EQ(again.doc["tests"][0]["answer_status"], "right");
  // Written again whole.
  EXPECT_EQ(lines_of(audit({}).result.out)[1], std::to_string(started) + " runs reused, 0 run");
}

TEST_F(StoredAudit, AChangedExecutableRunsAgain) {
  const TempDir bin;
  hop::test::link_real_programs(bin, {"cheapfirst"});
  hop::test::write_script(bin, "cheapfirst", "cat >/dev/null\nprintf 5");
  const Audited first = audit({"--bin", bin.path().string()});
  ASSERT_TRUE(first.doc.is_object()) << first.result.err;
  hop::test::write_script(bin, "cheapfirst", "cat >/dev/null\nprintf 6");
  const Audited second = audit({"--bin", bin.path().string()});
  const auto [started, reused] = started_and_reused(second.doc, "runs");
  EXPECT_EQ(reused, started - 2);  // cheapfirst on the two tests
  EXPECT_EQ(lines_of(second.result.out)[1], std::to_string(started - 2) + " runs reused, 2 run");
  for (const auto& t : second.doc["tests"]) {
    for (const auto& r : t["runs"]) {
      if (r["program"] == "cheapfirst") {
        EXPECT_EQ(r["answer"], "6");
        EXPECT_FALSE(r["reused"].get<bool>());
      }
    }
  }
}

TEST_F(StoredAudit, SolutionsRunEveryTimeUnlessAskedToBeReused) {
  const std::string solution = program_path("hopheap");  // an executable runs as it is
  const Audited first = audit({"--solution", solution});
  ASSERT_EQ(first.result.status, 1) << first.result.out << first.result.err;
  const auto [programs, none] = started_and_reused(first.doc, "runs");
  EXPECT_EQ(started_and_reused(first.doc, "solution_runs"), std::make_pair(std::size_t{2}, std::size_t{0}));

  const Audited again = audit({"--solution", solution});
  EXPECT_EQ(count_line(again.result.out), std::to_string(programs) + " runs reused, 2 run");
  EXPECT_EQ(started_and_reused(again.doc, "solution_runs").second, 0u);

  const Audited reusing = audit({"--solution", solution, "--reuse-solutions"});
  EXPECT_EQ(count_line(reusing.result.out), std::to_string(programs + 2) + " runs reused, 0 run");
  EXPECT_EQ(started_and_reused(reusing.doc, "solution_runs").second, 2u);
  // Another time limit may stop a solution otherwise: its runs are not those.
  const Audited limited = audit({"--solution", solution, "--reuse-solutions", "--time-limit", "3"});
  EXPECT_EQ(count_line(limited.result.out), std::to_string(programs) + " runs reused, 2 run");
  EXPECT_EQ(hopsuite_cached(cache.path().string(), {"audit", tests.path().string(), "--fresh", "--reuse-solutions"})
                .status,
            2);
}

// ---- hunt on several workers ----

// The report without the line of its speed.
std::string without_speed(const std::string& out) {
  std::string kept;
  for (const std::string& line : lines_of(out)) {
    if (line.find(" tests a second") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

TEST(HuntWorkers, TheFirstDifferenceInSeedOrderWhateverTheTiming) {
  // Takes "exactly k hops" for "at most k hops": wrong now and then.
  const std::string solution = hop::test::source_path("tests/hopsuite/fixtures/solutions/wrong.cpp");
  std::string one;
  for (const char* jobs : {"1", "2", "5"}) {
    const RunResult r = hop::test::hopsuite({"hunt", solution, "--seed", "11", "--max-n", "6", "--no-confirm", "-j", jobs});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" tests a second"), std::string::npos) << r.out;
    if (one.empty()) {
      one = without_speed(r.out);
      // Not the first test: the order of the workers is at stake.
      const std::size_t at = one.find("differs on test ");
      ASSERT_NE(at, std::string::npos) << one;
      EXPECT_GT(std::stoi(one.substr(at + 16)), 3) << one;
    } else {
      EXPECT_EQ(without_speed(r.out), one) << "-j " << jobs;
    }
  }
}

TEST(HuntWorkers, CountsExactlyTheTestsAskedFor) {
  for (const char* jobs : {"1", "3"}) {
    const RunResult r =
        hop::test::hopsuite({"hunt", program_path("hopheap"), "--tests", "25", "--no-confirm", "-j", jobs});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(", 25 tests\n25 tests in "), std::string::npos) << r.out;
  }
}

TEST(HuntWorkers, SlowDifferencesStillComeFirst) {
  // Right but on every input whose hash is 0 mod 4, where it is also slow:
  // later tests finish first.
  const stress::RunJudged run = [](std::string_view input) -> std::optional<Outcome> {
    Outcome o = outcome_in_memory(reference_program(), input);
    if (std::hash<std::string_view>{}(input) % 4 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      o.out = "wrong\n";
    }
    return o;
  };
  const Judge judge(Compare::exact);
  stress::HuntOptions options;
  options.seed = 5;
  const auto never = [] { return false; };
  const auto ignore = [](std::uint64_t) {};
  // The first two differences a single worker finds, and where.
  stress::Hunt alone(judge, run, options);
  ASSERT_TRUE(alone.search(1000, 1, never, ignore));
  const std::uint64_t first = alone.tests();
  const std::string first_input = input::to_text(alone.last());
  ASSERT_TRUE(alone.search(1000, 1, never, ignore));
  ASSERT_GT(first, 1u);
  for (const unsigned workers : {2u, 4u, 8u}) {
    stress::Hunt hunt(judge, run, options);
    ASSERT_TRUE(hunt.search(1000, workers, never, ignore));
    EXPECT_EQ(hunt.tests(), first) << workers << " workers";
    EXPECT_EQ(input::to_text(hunt.last()), first_input) << workers << " workers";
    // And the search goes on from there as a single worker's does.
    ASSERT_TRUE(hunt.search(1000, workers, never, ignore));
    EXPECT_EQ(hunt.tests(), alone.tests()) << workers << " workers";
    EXPECT_EQ(input::to_text(hunt.last()), input::to_text(alone.last())) << workers << " workers";
  }
}

// ---- The retiming rule ----

// One test, the fifteen in memory and one solution whose runs take the CPU
// times scripted, in turn.
struct Retimed {
  audit::Run run;
  std::size_t runs = 0;
};

Retimed retimed(const std::vector<double>& cpu, double limit) {
  const TempDir dir;
  spit(dir / "01.in", kTypical);
  spit(dir / "01.ans", "7\n");
  const package::Package folder = package::discover(dir.path().string());
  audit::Options o;
  o.time.seconds = limit;
  o.time.from = audit::TimeFrom::option;
  solutions::Solution s;
  s.name = "stand-in";
  o.solutions.push_back(s);
  audit::Runner runner = audit::in_memory();
  std::atomic<std::size_t> next{0};
  runner.run_solution = [&](const solutions::Solution&, const audit::Input&) {
    const std::size_t i = next++;
    return answer("7\n", cpu.at(std::min(i, cpu.size() - 1)));
  };
  const audit::Report report = audit::run_audit(folder, o, runner);
  return {report.tests.at(0).solution_runs.at(0), next};
}

TEST(Retiming, TheMedianOfTheRunsMadeAgainAloneDecides) {
  // Scaled down: a 0.2 s limit; the first figure is the run among the
  // others, the next three the runs made again alone.
  struct Case {
    std::vector<double> cpu;
    double counted;
    audit::Judged judged;
    bool again;
  };
  const std::vector<Case> cases = {
      {{0.12, 0.12, 0.12, 0.32}, 0.12, audit::Judged::accepted, true},     // not the largest
      {{0.12, 0.32, 0.12, 0.32}, 0.32, audit::Judged::time_limit, true},   // not the smallest
      {{0.32, 0.12, 0.12, 0.32}, 0.12, audit::Judged::accepted, true},     // the loaded first run does not count
      {{0.14, 0.32, 0.12, 0.19}, 0.19, audit::Judged::accepted, true},     // the middle one, not the first
      {{0.05}, 0.05, audit::Judged::accepted, false},                      // far below the limit: as it ran
      {{0.45}, 0.45, audit::Judged::time_limit, false},                    // far above
  };
  for (const Case& c : cases) {
    const Retimed r = retimed(c.cpu, 0.2);
    EXPECT_DOUBLE_EQ(r.run.outcome.cpu_seconds, c.counted) << c.cpu[0] << ", " << c.cpu.size();
    EXPECT_EQ(r.run.judged, c.judged) << c.cpu[0] << ", " << c.cpu.size();
    EXPECT_EQ(r.run.retimed, c.again);
    EXPECT_EQ(r.runs, c.again ? 4u : 1u);
  }
}

}  // namespace
}  // namespace hopsuite
