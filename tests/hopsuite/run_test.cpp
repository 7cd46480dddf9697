#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "suite_util.hpp"

namespace hop::test {
namespace {

// The programs in the table's order, which is the order of the report.
const std::vector<std::string> kPrograms = [] {
  std::vector<std::string> names;
  for (const solvers::Program& p : solvers::all_programs()) names.emplace_back(p.name);
  return names;
}();

bool is_reference(const std::string& p) { return solvers::find_program(p)->role == solvers::Role::reference; }

struct Row {
  std::string role, answer, line_end, outcome, agreement;
};

// One input's section of the table: its heading and its rows by program.
struct Section {
  std::string heading;
  std::map<std::string, Row> rows;
};

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Rows are cut at the columns of the header line, since an outcome such as
// "memory limit" is more than one word.
std::map<std::string, Section> parse_table(const std::string& out) {
  std::map<std::string, Section> sections;
  Section* current = nullptr;
  std::vector<std::size_t> columns;
  for (const std::string& line : lines_of(out)) {
    if (line.empty() || line.rfind("summary", 0) == 0) {
      current = line.empty() ? current : nullptr;
      continue;
    }
    if (line[0] != ' ') {
      const auto colon = line.find(": ");
      if (colon == std::string::npos || line.rfind("!!", 0) == 0) continue;
      current = &sections[line.substr(0, colon)];
      current->heading = line;
      continue;
    }
    if (!current) continue;
    if (line.rfind("  program ", 0) == 0) {
      columns.clear();
      for (const char* name : {"program", "role", "answer", "line end", "outcome", "agreement"}) {
        columns.push_back(line.find(name));
      }
      continue;
    }
    if (columns.size() != 6 || columns.back() == std::string::npos || line.size() <= columns.back()) continue;
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::size_t end = i + 1 < columns.size() ? columns[i + 1] : std::string::npos;
      cells.push_back(trimmed(line.substr(columns[i], end == std::string::npos ? end : end - columns[i])));
    }
    if (cells[1] != "reference" && cells[1] != "variant") continue;
    current->rows[cells[0]] = {cells[1], cells[2], cells[3], cells[4], cells[5]};
  }
  return sections;
}

std::vector<std::string> example_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(source_path("examples"))) {
    if (e.path().extension() == ".in") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Run, TheBundledExamplesAgainstTheRealPrograms) {
  const auto files = example_files();
  ASSERT_GE(files.size(), 5u);
  std::vector<std::string> args{"run"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult r = hopsuite(args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("DISAGREE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("summary over " + std::to_string(files.size()) + " valid inputs:"), std::string::npos);
  const auto sections = parse_table(r.out);
  const std::map<std::string, std::string> known = {
      {"typical.in", "7"}, {"heavier-first.in", "6"}, {"unit-weights.in", "1"},
      {"index-order.in", "1"}, {"zero-hops.in", "0"}};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_EQ(sections.count(file), 1u) << r.out;
    const Section& s = sections.at(file);
    const std::string input = slurp(file);
    const std::string reference = run_process(program_path("hopheap"), {}, input).out;
    const std::string name = std::filesystem::path(file).filename().string();
    if (known.count(name)) {
      EXPECT_EQ(reference, known.at(name) + "\n");
    }
    EXPECT_NE(s.heading.find(": valid, "), std::string::npos) << s.heading;
    EXPECT_NE(s.heading.find("reference answer " + reference.substr(0, reference.size() - 1) + " (hopheap)"),
              std::string::npos)
        << s.heading;
    const bool unit = name == "unit-weights.in" || name == "index-order.in";
    for (const std::string& p : kPrograms) {
      SCOPED_TRACE(p);
      ASSERT_EQ(s.rows.count(p), 1u);
      const Row& row = s.rows.at(p);
      const RunResult real = run_process(program_path(p), {}, input);
      ASSERT_EQ(real.status, 0);
      const bool line_end = !real.out.empty() && real.out.back() == '\n';
      EXPECT_EQ(row.answer, line_end ? real.out.substr(0, real.out.size() - 1) : real.out);
      EXPECT_EQ(row.line_end, line_end ? "yes" : "no");
      EXPECT_EQ(row.outcome, "answer");
      EXPECT_EQ(row.role, is_reference(p) ? "reference" : "variant");
      if (p == "hopheap") {
        EXPECT_EQ(row.agreement, "reference");
      } else if (p == "depthcheck") {
        EXPECT_EQ(row.agreement.rfind(unit ? "agrees" : "not held: weights not all 1", 0), 0u) << row.agreement;
      } else if (is_reference(p)) {
        EXPECT_EQ(row.agreement, "agrees");
      } else {
        EXPECT_EQ(row.agreement, words(real.out) == words(reference) ? "same value, no line end" : "differs");
      }
    }
  }
}

TEST(Run, CsvAndJsonCarryTheSameResults) {
  const std::string file = source_path("examples/typical.in");
  const RunResult csv = hopsuite({"run", "--format", "csv", file});
  EXPECT_EQ(csv.status, 0);
  const auto lines = lines_of(csv.out);
  ASSERT_EQ(lines.size(), 16u) << csv.out;
  EXPECT_EQ(lines[0], "file,valid,program,role,answer,line_end,outcome,agreement");
  EXPECT_EQ(lines[1], file + ",yes,hopheap,reference,7,yes,answer,reference");
  EXPECT_NE(std::find(lines.begin(), lines.end(), file + ",yes,hopheap-total,variant,12,no,answer,differs"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      file + ",yes,hopheap-bare,variant,7,no,answer,\"same value, no line end\""),
            lines.end());

  const RunResult json = hopsuite({"run", "--format", "json", file});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\n  \"disagreements\": [],\n  \"inputs\": [", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"reference\": \"7\\n\""), std::string::npos);
  EXPECT_NE(json.out.find("{\"program\": \"hopheap-total\", \"role\": \"variant\", \"ran\": true, \"ok\": true, "
                          "\"output\": \"12\", \"answer\": \"12\", \"line_end\": false, \"outcome\": \"answer\", "
                          "\"reason\": \"\", \"seconds\": "),
            std::string::npos)
      << json.out;
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), std::count(json.out.begin(), json.out.end(), '}'));
}

TEST(Run, AnInvalidInputHasNoReferenceAnswer) {
  // A cycle: the walk-counting and the path-counting solvers part ways, which
  // is no fault because the input is outside the data model.
  const RunResult r = hopsuite({"run", "-"}, "3 3 2\n1 2 5\n2 1 3\n2 3 7\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("<stdin>: INVALID input, no reference answer (1 problem)\n  2:1: directed cycle 1 -> 2 -> 1"),
            std::string::npos)
      << r.out;
  const auto s = parse_table(r.out).at("<stdin>");
  EXPECT_EQ(s.rows.at("hopsweep").answer, "5");
  EXPECT_EQ(s.rows.at("subsettable").answer, "7");
  for (const auto& [p, row] : s.rows) EXPECT_EQ(row.agreement, "-") << p;
  EXPECT_EQ(r.out.find("DISAGREE"), std::string::npos);
}

TEST(Run, DepthcheckAgreesWhenKIsZero) {
  // hopheap writes 0, depthcheck 1: both say that a walk of 0 hops exists.
  const auto s = parse_table(hopsuite({"run", "-"}, "2 1 0\n1 2 1\n").out).at("<stdin>");
  EXPECT_EQ(s.rows.at("hopheap").answer, "0");
  EXPECT_EQ(s.rows.at("depthcheck").answer, "1");
  EXPECT_EQ(s.rows.at("depthcheck").agreement, "agrees (1: a walk exists)");
  const auto none = parse_table(hopsuite({"run", "-"}, "3 1 2\n1 2 1\n").out).at("<stdin>");
  EXPECT_EQ(none.rows.at("depthcheck").agreement, "agrees (-1: no walk)");
}

TEST(Run, ExhaustiveSolversAreSkippedBeyondTheirLimits) {
  const std::string input = slurp(source_path("examples/planted.in"));  // n = 7
  const auto s = parse_table(hopsuite({"run", "--order-limit", "6", "--subset-limit", "6", "-"}, input).out).at("<stdin>");
  EXPECT_EQ(s.rows.at("lexorders").outcome, "skipped");
  EXPECT_EQ(s.rows.at("lexorders").agreement, "skipped: n = 7 > 6");
  EXPECT_EQ(s.rows.at("subsettable").agreement, "skipped: n = 7 > 6");
  // The guard answers at once, so they run whatever n is.
  const auto guarded = parse_table(hopsuite({"run", "--order-limit", "2", "-"}, "3 0 3\n").out).at("<stdin>");
  EXPECT_EQ(guarded.rows.at("lexorders").agreement, "agrees");
}

TEST(Run, AReferenceDisagreementIsShownFirstAndFailsTheRun) {
  TempDir bin;
  link_real_programs(bin, {"hopsweep"});
  write_script(bin, "hopsweep", "printf '5\\n'");
  const RunResult r = hopsuite({"run", "--bin", bin.path().string(), source_path("examples/unit-weights.in"),
                                source_path("examples/typical.in")});
  EXPECT_EQ(r.status, 1);
  const std::string first = "!! REFERENCE SOLVERS DISAGREE: a fault in a reference solver, never a kill\n"
                            "!!   " + source_path("examples/unit-weights.in") +
                            ": hopsweep wrote \"5\\n\" where hopheap wrote \"1\\n\"\n"
                            "!!   " + source_path("examples/typical.in") +
                            ": hopsweep wrote \"5\\n\" where hopheap wrote \"7\\n\"\n";
  EXPECT_EQ(r.out.rfind(first, 0), 0u) << r.out;
  EXPECT_NE(r.err.find("REFERENCE SOLVERS DISAGREE"), std::string::npos);
  EXPECT_EQ(parse_table(r.out).at(source_path("examples/typical.in")).rows.at("hopsweep").agreement, "DISAGREES");
  EXPECT_NE(r.out.find("hopsweep             reference  DISAGREES on 2 of 2"), std::string::npos) << r.out;

  TempDir inputs;
  spit(inputs / "five.in", "2 1 1\n1 2 5\n");  // hopheap writes 5 as well
  const RunResult csv = hopsuite({"run", "--format", "csv", "--bin", bin.path().string(), inputs / "five.in",
                                  source_path("examples/typical.in")});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(lines_of(csv.out).at(1).rfind(source_path("examples/typical.in") + ",", 0), 0u) << csv.out;
  EXPECT_EQ(lines_of(csv.out).at(16).rfind(inputs / "five.in" + ",", 0), 0u) << csv.out;
}

TEST(Run, FailingAndStuckProgramsAreReportedNotFatal) {
  TempDir bin;
  link_real_programs(bin, {"cheapfirst", "gatescan-capped"});
  write_script(bin, "cheapfirst", "exec sleep 30");
  write_script(bin, "gatescan-capped", "echo 'gatescan-capped: out of luck' >&2; exit 1");
  const RunResult r = hopsuite({"run", "--timeout", "0.5", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const auto s = parse_table(r.out).at("<stdin>");
  EXPECT_EQ(s.rows.at("cheapfirst").outcome, "timeout");
  EXPECT_EQ(s.rows.at("cheapfirst").agreement, "could not answer within the limits (no answer within 0.5 s)");
  EXPECT_EQ(s.rows.at("gatescan-capped").outcome, "failure");
  EXPECT_EQ(s.rows.at("gatescan-capped").answer, "-");
  EXPECT_EQ(s.rows.at("gatescan-capped").agreement, "failed: out of luck");
}

TEST(Run, AReferenceBeyondTheLimitsCouldNotAnswerAndNeverDisagrees) {
  // A valid chain: hopheap's table of (k + 1) * n entries needs 382 MiB.
  std::string chain = "100000 99999 1000\n";
  for (int v = 1; v < 100000; ++v) chain += std::to_string(v) + " " + std::to_string(v + 1) + " 1\n";
  const RunResult r = hopsuite({"run", "--memory", "64", "--timeout", "60", "-"}, chain);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("DISAGREE"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  const Section s = parse_table(r.out).at("<stdin>");
  EXPECT_NE(s.heading.find("no reference answer (hopheap could not answer within the limits)"), std::string::npos)
      << s.heading;
  EXPECT_EQ(s.rows.at("hopheap").outcome, "memory limit");
  EXPECT_EQ(s.rows.at("hopheap").answer, "-");
  EXPECT_EQ(s.rows.at("hopheap").agreement.rfind("could not answer within the limits (peak memory ", 0), 0u)
      << s.rows.at("hopheap").agreement;
  EXPECT_NE(s.rows.at("hopheap").agreement.find(" MiB over the limit of 64 MiB)"), std::string::npos);

  // The same when reference solvers run out of time.
  TempDir bin;
  link_real_programs(bin, {"hopheap", "hopsweep"});
  write_script(bin, "hopheap", "exec sleep 30");
  write_script(bin, "hopsweep", "exec sleep 30");
  const RunResult slow = hopsuite({"run", "--timeout", "0.3", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(slow.status, 0) << slow.out << slow.err;
  EXPECT_EQ(slow.out.find("DISAGREE"), std::string::npos) << slow.out;
  const Section t = parse_table(slow.out).at("<stdin>");
  for (const char* p : {"hopheap", "hopsweep"}) {
    EXPECT_EQ(t.rows.at(p).outcome, "timeout");
    EXPECT_EQ(t.rows.at(p).agreement, "could not answer within the limits (no answer within 0.3 s)");
  }
  // The summary counts such runs apart from agreement and disagreement.
  TempDir one;
  link_real_programs(one, {"hopsweep"});
  write_script(one, "hopsweep", "exec sleep 30");
  const RunResult both = hopsuite({"run", "--timeout", "0.3", "--bin", one.path().string(),
                                   source_path("examples/typical.in"), source_path("examples/unit-weights.in")});
  EXPECT_EQ(both.status, 0) << both.out;
  EXPECT_NE(both.out.find("hopsweep             reference  agrees on 0 of 2 (could not answer within the limits on 2)"),
            std::string::npos)
      << both.out;
  EXPECT_NE(both.out.find("depthcheck           reference  agrees on 1 of 2 (not held on 1)"), std::string::npos)
      << both.out;
}

TEST(Run, OutcomesAreNamedAndFloodsNeverReachTheTable) {
  TempDir bin;
  link_real_programs(bin, {"gatescan-capped", "cheapfirst", "depthcheck"});
  const std::string fixtures = source_path("tests/hopsuite/fixtures/");
  std::filesystem::create_symlink(fixtures + "floods-output", bin.path() / "gatescan-capped");
  std::filesystem::create_symlink(fixtures + "crashes", bin.path() / "cheapfirst");
  std::filesystem::create_symlink(fixtures + "crashes", bin.path() / "depthcheck");
  for (const char* format : {"table", "csv", "json"}) {
    const RunResult r = hopsuite({"run", "--format", format, "--bin", bin.path().string(), "-"},
                                 "3 2 2\n1 2 1\n2 3 1\n");
    EXPECT_LT(r.out.size(), 20000u) << format;
    EXPECT_EQ(r.out.find("123456789"), std::string::npos) << format;
    EXPECT_NE(r.out.find("output too large"), std::string::npos) << format;
  }
  const RunResult r = hopsuite({"run", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 1\n2 3 1\n");
  const Section s = parse_table(r.out).at("<stdin>");
  EXPECT_EQ(s.rows.at("gatescan-capped").outcome, "output too large");
  EXPECT_EQ(s.rows.at("gatescan-capped").answer, "-");
  EXPECT_EQ(s.rows.at("gatescan-capped").agreement, "output too large: more than 1 MiB of output");
  EXPECT_EQ(s.rows.at("cheapfirst").outcome, "crash");
  EXPECT_EQ(s.rows.at("cheapfirst").agreement, "crash: killed by signal 11 (Segmentation fault)");
  // A reference solver that crashes is a fault, unlike one out of its limits.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.rows.at("depthcheck").agreement, "DISAGREES: crash: killed by signal 11 (Segmentation fault)");
  EXPECT_NE(r.out.find("!!   <stdin>: depthcheck gave no answer (crash: killed by signal 11 (Segmentation fault))"),
            std::string::npos)
      << r.out;
}

TEST(Run, StoppingHopsuiteLeavesNoProgramBehind) {
  TempDir bin;
  link_real_programs(bin, {"hopheap"});
  write_script(bin, "hopheap", "sleep 30 &\necho $! > " + bin / "helper.tmp" + "\nmv " + bin / "helper.tmp" + " " +
                                   bin / "helper" + "\nexec sleep 30");
  const std::string script = program_path("hopsuite") + " run --bin " + bin.path().string() +
                             " --timeout 20 - & pid=$!\n"
                             "while [ ! -s " + bin / "helper" + " ]; do sleep 0.05; done\n"
                             "kill -TERM $pid; wait $pid; echo $?";
  const RunResult r = run_process("/bin/sh", {"-c", script}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(r.out, "143\n");  // ended by SIGTERM, as asked
  std::ifstream in(bin / "helper");
  pid_t helper = 0;
  in >> helper;
  ASSERT_GT(helper, 0);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string line;
    gone = !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST(Run, MissingProgramsAndUnreadableInputsAreTrouble) {
  TempDir empty;
  // Missing executables end the run up front, named once, before any input is run.
  const RunResult none = hopsuite({"run", "--bin", empty.path().string(), source_path("examples/typical.in")});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(lines_of(none.err).size(), 1u) << none.err;
  EXPECT_EQ(none.err.rfind("hopsuite: run: not found in " + empty.path().string() + ": hopheap, hopsweep, ", 0), 0u)
      << none.err;
  TempDir some;
  link_real_programs(some, {"lexorders", "cheapfirst"});
  const RunResult two = hopsuite({"run", "--bin", some.path().string(), source_path("examples/typical.in"),
                                  source_path("examples/typical.in")});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, "hopsuite: run: not found in " + some.path().string() +
                         ": lexorders, cheapfirst (build them, or name their folder with --bin)\n");

  const RunResult unreadable = hopsuite({"run", empty / "no-such.in", source_path("examples/typical.in")});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.err.find("cannot open " + empty / "no-such.in"), std::string::npos) << unreadable.err;
  EXPECT_NE(unreadable.out.find("reference answer 7 (hopheap)"), std::string::npos);

  // File names reach the programs as data only, never through a shell.
  const std::string odd = empty / "$(touch pwned); x.in";
  spit(odd, "3 2 2\n1 2 5\n2 3 7\n");
  const RunResult quoted = hopsuite({"run", odd});
  EXPECT_EQ(quoted.status, 0);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_NE(quoted.out.find(odd + ": valid"), std::string::npos);
}

}  // namespace
}  // namespace hop::test
