// hopsuite run end to end through the real executables: the per-input
// tables, the verdicts, the formats, the exit statuses and the trouble cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "suite_util.hpp"

namespace hop::test {
namespace {

// The programs in the table's order, which is the order of the report.
const std::vector<std::string> kPrograms = [] {
  // Building the list at static initialisation lets the tests below loop over it. JSON checks
  // index arrays by position in it, so the order must stay that of all_programs().
  std::vector<std::string> names;
  for (const solvers::Program& p : solvers::all_programs()) names.emplace_back(p.name);
  return names;
}();

// A name that is not in the list yields kPrograms.size(), one past the last valid index, so
// callers must pass a name from the program table.
std::size_t index_of(const std::string& p) {
  return static_cast<std::size_t>(std::find(kPrograms.begin(), kPrograms.end(), p) - kPrograms.begin());
}

// The result of find_program is dereferenced unchecked, so the name has to be one from the table,
// as the entries of kPrograms are.
bool is_reference(const std::string& p) { return solvers::find_program(p)->role == solvers::Role::reference; }

// Cells as printed, units included. parse_table fills this by position from cells 1 to 7, so the
// order of the fields must stay the order of the columns after "program".
struct Row {
  std::string role, answer, line_end, outcome, time, memory, verdict;
};

// One input's section of the table: its heading and its rows by program.
struct Section {
  // The whole heading line, with any problem lines that parse_table adds joined on by line breaks.
  std::string heading;
  std::map<std::string, Row> rows;
};

// Strips spaces at both ends, but no tabs or line breaks. For "  7  " the first and last non-space
// are both at 2, so the length is 2 - 2 + 1 = 1 and the result is "7". A blank cell gives an empty
// string, which also keeps npos out of the subtraction.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The per-input sections, up to the verdicts ("run of ..."). Rows are cut at
// the columns of the header line, since an outcome such as "memory limit" is
// more than one word. A long row is read whole only from a run with --wide.
std::map<std::string, Section> parse_table(const std::string& out) {
  // The names must stay in the order of the header from left to right, because a cell ends where
  // the next name starts.
  static const std::vector<std::string> kColumns = {"program", "role",  "answer", "line end",
                                                    "outcome", "time", "memory", "verdict"};
  std::map<std::string, Section> sections;
  // Points into the map. std::map never moves its elements, so the pointer stays valid while later
  // sections are inserted.
  Section* current = nullptr;
  std::vector<std::size_t> columns;
  for (const std::string& line : lines_of(out)) {
    // The verdict rows that follow have a "  program " header with other columns and would be
    // misread as rows of the last section.
    if (line.rfind("run of ", 0) == 0) break;
    if (line.empty()) continue;
    // Text at the left margin starts a section, keyed by what stands before the first ": ". An
    // unindented line without ": " is passed over and leaves the current section open. An input
    // that appears twice shares one section, where the later heading replaces the earlier one.
    if (line[0] != ' ') {
      const auto colon = line.find(": ");
      if (colon == std::string::npos) continue;
      current = &sections[line.substr(0, colon)];
      current->heading = line;
      continue;
    }
    if (!current) continue;
    if (line.rfind("  program ", 0) == 0) {
      // Offsets are taken afresh from each header and hold until the next one, so sections may
      // have columns of different widths.
      columns.clear();
      for (const std::string& name : kColumns) columns.push_back(line.find(name));
      continue;
    }
    // Nothing can be cut before a header has been seen, and a header without "verdict" is no use
    // for cutting.
    if (columns.size() != kColumns.size() || columns.back() == std::string::npos) continue;
    if (line.rfind("    ", 0) == 0) {  // a problem line under an invalid input's heading
      current->heading += "\n" + line;
      continue;
    }
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // With columns starting at 2 and 15, the first cell is the 13 characters from 2 on. The last
      // column has no successor and runs to the end of the line.
      const std::size_t end = i + 1 < columns.size() ? columns[i + 1] : std::string::npos;
      // A line may end before its later columns begin. Those cells become empty, and the test also
      // keeps substr from throwing for a start beyond the end of the line.
      cells.push_back(line.size() <= columns[i] ? ""
                      : trimmed(line.substr(columns[i], end == std::string::npos ? end : end - columns[i])));
    }
    // The role column tells a program's row from other indented text that happens to follow a
    // header.
    if (cells[1] != "reference" && cells[1] != "variant") continue;
    current->rows[cells[0]] = {cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]};
  }
  return sections;
}

// The verdict rows after the sections: program -> verdict text.
std::map<std::string, std::string> parse_verdicts(const std::string& out) {
  std::map<std::string, std::string> verdicts;
  // The leading line break ties the match to the start of a line, and at + 1 below steps over it.
  // Output without a summary gives an empty map, so a later at() throws and the test fails there.
  const auto at = out.find("\nrun of ");
  if (at == std::string::npos) return verdicts;
  std::size_t role = std::string::npos, verdict = std::string::npos, time = std::string::npos;
  for (const std::string& line : lines_of(out.substr(at + 1))) {
    if (line.rfind("  program ", 0) == 0) {
      role = line.find("role");
      verdict = line.find("verdict");
      time = line.find("max time");
      continue;
    }
    // Until a header has set the offsets nothing is read. A line must reach past the start of "max
    // time", so both substr calls stay in range and shorter indented lines under the table are
    // skipped. The verdict is what lies between its own column and "max time", which therefore has
    // to come after it.
    if (verdict == std::string::npos || line.size() <= time || line.rfind("  ", 0) != 0) continue;
    verdicts[trimmed(line.substr(0, role))] = trimmed(line.substr(verdict, time - verdict));
  }
  return verdicts;
}

// Sorted because directory_iterator promises no order, and the same order of arguments should go
// to hopsuite on every machine.
std::vector<std::string> example_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(source_path("examples"))) {
    if (e.path().extension() == ".in") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs hopsuite once over all examples, then starts each program directly on the same input and
// holds the table's cells to what the program really wrote. The expected cells thus follow the
// programs, while the known answers below pin the reference itself.
TEST(Run, TheBundledExamplesAgainstTheRealPrograms) {
  const auto files = example_files();
  ASSERT_GE(files.size(), 5u);
  std::vector<std::string> args{"run", "--wide"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult r = hopsuite(args);
  // The examples kill every separable variant and every reference agrees.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("run of " + std::to_string(files.size()) + " inputs, answers compared by tokens"),
            std::string::npos);
  EXPECT_NE(r.out.find("\nrun passed: every reference agrees, every separable variant killed\n"), std::string::npos)
      << r.out;
  const auto sections = parse_table(r.out);
  // Fixed answers, so that hopheap and the table cannot drift together unnoticed. An example that
  // is not listed here is still checked against hopheap's direct output.
  const std::map<std::string, std::string> known = {
      {"typical.in", "7"}, {"heavier-first.in", "6"}, {"unit-weights.in", "1"},
      {"index-order.in", "1"}, {"zero-hops.in", "0"}};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_EQ(sections.count(file), 1u) << r.out;
    const Section& s = sections.at(file);
    const std::string input = slurp(file);
    // The output ends in a line break. The known answers add one for the comparison, and the
    // heading check below cuts it off.
    const std::string reference = run_process(program_path("hopheap"), {}, input).out;
    const std::string name = std::filesystem::path(file).filename().string();
    if (known.count(name)) {
      EXPECT_EQ(reference, known.at(name) + "\n");
    }
    EXPECT_NE(s.heading.find(": valid, "), std::string::npos) << s.heading;
    EXPECT_NE(s.heading.find("reference answer " + reference.substr(0, reference.size() - 1) + " (hopheap)"),
              std::string::npos)
        << s.heading;
    // The examples on which depthcheck is expected to be held to the reference; on the others its
    // verdict says that the weights are not all 1.
    const bool unit = name == "unit-weights.in" || name == "index-order.in";
    for (const std::string& p : kPrograms) {
      SCOPED_TRACE(p);
      ASSERT_EQ(s.rows.count(p), 1u);
      const Row& row = s.rows.at(p);
      const RunResult real = run_process(program_path(p), {}, input);
      ASSERT_EQ(real.status, 0);
      // The table shows the line end in a column of its own, so it is taken off the answer before
      // comparing: "7\n" becomes "7" and "yes", while "7" stays "7" with "no".
      const bool line_end = !real.out.empty() && real.out.back() == '\n';
      EXPECT_EQ(row.answer, line_end ? real.out.substr(0, real.out.size() - 1) : real.out);
      EXPECT_EQ(row.line_end, line_end ? "yes" : "no");
      EXPECT_EQ(row.outcome, "answer");
      EXPECT_EQ(row.role, is_reference(p) ? "reference" : "variant");
      EXPECT_TRUE(row.time.ends_with(" s")) << row.time;
      EXPECT_TRUE(row.memory.ends_with(" MiB")) << row.memory;
      if (p == "hopheap") {
        EXPECT_EQ(row.verdict, "reference");
      } else if (p == "depthcheck") {
        // Compared as a prefix, since the verdict goes on with details such as "(1: a walk
        // exists)".
        EXPECT_EQ(row.verdict.rfind(unit ? "agrees" : "not held: weights not all 1", 0), 0u) << row.verdict;
      } else if (is_reference(p)) {
        EXPECT_EQ(row.verdict, "agrees");
      } else {
        // Comparing words ignores the line end. A variant that writes "7" against the reference
        // "7\n" has the same value and differs in the line end alone.
        EXPECT_EQ(row.verdict, words(real.out) == words(reference) ? "same value, no line end" : "differs");
      }
    }
  }
  const auto verdicts = parse_verdicts(r.out);
  ASSERT_EQ(verdicts.size(), kPrograms.size()) << r.out;
  EXPECT_EQ(verdicts.at("hopsweep"), "agrees on every test");
  EXPECT_EQ(verdicts.at("hopheap-bare"),
            "inseparable from hopheap under token comparison (only the line end differs)");
  EXPECT_EQ(verdicts.at("cheapfirst"), "killed by " + source_path("examples/heavier-first.in"));
}

// The two runs differ both in the comparison and in the number of jobs. Equal answers and notes
// per program therefore show that neither setting leaks into the rows; the final verdicts alone
// may change.
TEST(Run, ExactComparisonKillsTheBareProgramsAndParallelRunsChangeNothing) {
  const std::string file = source_path("examples/typical.in");
  const RunResult tokens = hopsuite({"run", "--wide", "-j", "1", file});
  const RunResult exact = hopsuite({"run", "--wide", "--compare", "exact", "-j", "2", file});
  // One input leaves variants with its answer alive under tokens, which is
  // no fault of a run; under exact bytes it kills every variant, as none
  // writes a line end.
  EXPECT_EQ(tokens.status, 0);
  EXPECT_NE(tokens.out.find("\nrun passed: every reference agrees; not killed by these inputs: gatescan-allsources, "
                            "gatescan-blankfill, gatescan-indexorder, cheapfirst\n"),
            std::string::npos)
      << tokens.out;
  EXPECT_EQ(exact.status, 0) << exact.out;
  EXPECT_EQ(parse_verdicts(exact.out).at("hopheap-bare"), "killed by " + file);
  EXPECT_EQ(parse_verdicts(tokens.out).at("hopheap-bare"),
            "inseparable from hopheap under token comparison (only the line end differs)");
  // The rows are copied out here, as the maps returned by parse_table are gone at the end of the
  // statement.
  const auto a = parse_table(tokens.out).at(file).rows, b = parse_table(exact.out).at(file).rows;
  for (const std::string& p : kPrograms) {
    EXPECT_EQ(a.at(p).answer, b.at(p).answer) << p;
    EXPECT_EQ(a.at(p).verdict, b.at(p).verdict) << p;  // the note says what each check sees
  }
}

// Takes one input through both machine-readable formats. Times and memory vary from run to run, so
// they are cut from the CSV rows and merely checked to be positive in the JSON.
TEST(Run, CsvAndJsonCarryTheSameResultsAndVerdicts) {
  const std::string file = source_path("examples/typical.in");
  const RunResult csv = hopsuite({"run", "--format", "csv", file});
  EXPECT_EQ(csv.status, 0);
  const auto lines = lines_of(csv.out);
  // The header and one row for each of the fifteen programs.
  ASSERT_EQ(lines.size(), 16u) << csv.out;
  EXPECT_EQ(lines[0], "input,valid,program,role,answer,line_end,outcome,seconds,peak_mib,cell,note,verdict");
  // The comma after the program name matters: without it "hopheap" would also match the row of
  // "hopheap-total". The match also relies on a path that needs no CSV quotes. No match gives an
  // empty string.
  const auto row = [&](const std::string& program) {
    for (const std::string& l : lines) {
      if (l.rfind(file + ",yes," + program + ",", 0) == 0) return l;
    }
    return std::string();
  };
  // Splits at commas outside quotes and keeps the quotes in the cell, which is why the expected
  // note of cheapfirst below carries its own. The line must have at least nine cells, as the
  // seventh and eighth, counted from 0, are erased.
  const auto without_times = [](const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    // No comma follows the last cell, so the loop leaves it unsaved.
    cells.push_back(cell);
    cells.erase(cells.begin() + 7, cells.begin() + 9);  // seconds, peak_mib
    return cells;
  };
  EXPECT_EQ(without_times(row("hopheap")),
            (std::vector<std::string>{file, "yes", "hopheap", "reference", "7", "yes", "answer", "reference",
                                      "reference", "agrees"}));
  // 12 against the reference 7 is a different token, hence "kills", whereas the 7 of cheapfirst
  // below lacks just the line end and survives a token comparison.
  EXPECT_EQ(without_times(row("hopheap-total")),
            (std::vector<std::string>{file, "yes", "hopheap-total", "variant", "12", "no", "answer", "kills",
                                      "differs", "killed"}));
  EXPECT_EQ(without_times(row("cheapfirst")),
            (std::vector<std::string>{file, "yes", "cheapfirst", "variant", "7", "no", "answer", "same",
                                      "\"same value, no line end\"", "survives"}));

  // The document is the audit's, with the same field names.
  const RunResult json = hopsuite({"run", "--format", "json", file});
  EXPECT_EQ(json.status, 0);
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["tool"], "hopsuite run");
  EXPECT_EQ(doc["exit_status"], 0);
  EXPECT_EQ(doc["compare"], "tokens");
  ASSERT_EQ(doc["tests"].size(), 1u);
  const auto& t = doc["tests"][0];
  EXPECT_EQ(t["name"], file);
  EXPECT_EQ(t["valid"], true);
  EXPECT_EQ(t["n"], 3);
  EXPECT_EQ(t["reference"], "7");
  EXPECT_EQ(t["answer_status"], "none");
  ASSERT_EQ(t["runs"].size(), kPrograms.size());
  // Runs are listed in the order of kPrograms; the check of the name on the next line would show a
  // shift before the values are read.
  const auto& total = t["runs"][index_of("hopheap-total")];
  EXPECT_EQ(total["program"], "hopheap-total");
  EXPECT_EQ(total["answer"], "12");
  EXPECT_EQ(total["outcome"], "answer");
  EXPECT_EQ(total["cell"], "kills");
  EXPECT_EQ(total["note"], "differs");
  EXPECT_GT(total["seconds"].get<double>(), 0.0);
  EXPECT_GT(total["peak_mib"].get<double>(), 0.0);
  ASSERT_EQ(doc["programs"].size(), kPrograms.size());
  EXPECT_EQ(doc["programs"][index_of("cheapfirst")]["verdict"], "survives");
  // For a killed variant this array names the inputs that killed it, here the single input of the
  // run.
  EXPECT_EQ(doc["programs"][index_of("hopheap-total")]["tests"], nlohmann::json::array({file}));
}

TEST(Run, AnInvalidInputHasNoReferenceAnswer) {
  // A cycle: the walk-counting and the path-counting solvers part ways, which
  // is no fault because the input is outside the data model.
  const RunResult r = hopsuite({"run", "-"}, "3 3 2\n1 2 5\n2 1 3\n2 3 7\n");
  EXPECT_EQ(r.status, 0) << r.out;  // nothing killed, and no reference disagrees
  EXPECT_NE(r.out.find("<stdin>: INVALID input, no reference answer\n  2:1: directed cycle 1 -> 2 -> 1"),
            std::string::npos)
      << r.out;
  const auto s = parse_table(r.out).at("<stdin>");
  // With k = 2 the walk 1, 2, 1 uses weights 5 and 3, so its heaviest is 5. The one path of two
  // hops without a repeated vertex is 1, 2, 3 with weights 5 and 7, so its heaviest is 7.
  EXPECT_EQ(s.rows.at("hopsweep").answer, "5");
  EXPECT_EQ(s.rows.at("subsettable").answer, "7");
  for (const auto& [p, row] : s.rows) EXPECT_EQ(row.verdict, "-") << p;
  EXPECT_EQ(r.out.find("DISAGREE"), std::string::npos);
  EXPECT_EQ(r.out.find("invalid input"), std::string::npos) << "an invalid input fails an audit, not a run";
}

// depthcheck writes whether a walk exists, not its cost, so its answer can differ in text from the
// reference and still agree.
TEST(Run, DepthcheckAgreesWhenKIsZero) {
  // hopheap writes 0, depthcheck 1: both say that a walk of 0 hops exists.
  const auto s = parse_table(hopsuite({"run", "-"}, "2 1 0\n1 2 1\n").out).at("<stdin>");
  EXPECT_EQ(s.rows.at("hopheap").answer, "0");
  EXPECT_EQ(s.rows.at("depthcheck").answer, "1");
  EXPECT_EQ(s.rows.at("depthcheck").verdict, "agrees (1: a walk exists)");
  // Three vertices and one edge: no walk has two hops, which is the -1 side of the same check.
  const auto none = parse_table(hopsuite({"run", "-"}, "3 1 2\n1 2 1\n").out).at("<stdin>");
  EXPECT_EQ(none.rows.at("depthcheck").verdict, "agrees (-1: no walk)");
}

TEST(Run, ExhaustiveSolversAreNotRunBeyondTheirLimits) {
  const std::string input = slurp(source_path("examples/planted.in"));  // n = 7
  // Both limits are one below n = 7, so each solver is skipped by the smallest margin and the note
  // gives the numbers compared.
  const auto s = parse_table(hopsuite({"run", "--order-limit", "6", "--subset-limit", "6", "-"}, input).out).at("<stdin>");
  EXPECT_EQ(s.rows.at("lexorders").outcome, "not run");
  EXPECT_EQ(s.rows.at("lexorders").time, "-");
  EXPECT_EQ(s.rows.at("lexorders").verdict, "skipped: n = 7 > 6");
  EXPECT_EQ(s.rows.at("subsettable").verdict, "skipped: n = 7 > 6");
  // The guard answers at once, so they run whatever n is.
  const auto guarded = parse_table(hopsuite({"run", "--order-limit", "2", "-"}, "3 0 3\n").out).at("<stdin>");
  EXPECT_EQ(guarded.rows.at("lexorders").verdict, "agrees");
}

TEST(Run, AReferenceDisagreementFailsTheRunAndIsNamed) {
  TempDir bin;
  link_real_programs(bin, {"hopsweep"});
  // Writes 5 whatever the input, which is wrong for both examples: their answers are 1 and 7.
  write_script(bin, "hopsweep", "printf '5\\n'");
  const std::string unit = source_path("examples/unit-weights.in"), typical = source_path("examples/typical.in");
  const RunResult r = hopsuite({"run", "--wide", "--bin", bin.path().string(), unit, typical});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(parse_table(r.out).at(typical).rows.at("hopsweep").verdict, "DISAGREES");
  // The inputs are listed in the order of the command line, so unit comes before typical.
  EXPECT_EQ(parse_verdicts(r.out).at("hopsweep"), "DISAGREES on " + unit + " " + typical);
  EXPECT_NE(r.out.find("  " + typical + ":\n    hopsweep DISAGREES: wrote 5, the reference answer is 7\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nrun FAILED: a reference solver disagrees (hopsweep)"), std::string::npos) << r.out;
}

// One variant hangs and one exits with an error. Each gets an outcome of its own and the rest of
// the run goes on, so the exit status stays 0 with nothing on standard error.
TEST(Run, FailingAndStuckProgramsAreReportedNotFatal) {
  TempDir bin;
  link_real_programs(bin, {"cheapfirst", "gatescan-capped"});
  // Sleeps far beyond the limit of 2 s. With exec the sleep takes the place of the shell, so the
  // process that was started is the one that hangs.
  write_script(bin, "cheapfirst", "exec sleep 30");
  // The message starts with the program's name, as error lines often do; the verdict checked below
  // is expected without that prefix.
  write_script(bin, "gatescan-capped", "echo 'gatescan-capped: out of luck' >&2; exit 1");
  const RunResult r = hopsuite({"run", "--wide", "--timeout", "2", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;  // survivors of one input are no fault
  EXPECT_EQ(r.err, "");
  const auto s = parse_table(r.out).at("<stdin>");
  EXPECT_EQ(s.rows.at("cheapfirst").outcome, "timeout");
  EXPECT_EQ(s.rows.at("cheapfirst").verdict, "could not answer within the limits (no answer within 2 s)");
  EXPECT_EQ(s.rows.at("gatescan-capped").outcome, "failure");
  EXPECT_EQ(s.rows.at("gatescan-capped").answer, "-");
  EXPECT_EQ(s.rows.at("gatescan-capped").verdict, "failed: out of luck");
  // Its own failure tells a variant apart; a time limit shows as such and kills nothing.
  EXPECT_EQ(parse_verdicts(r.out).at("gatescan-capped"), "killed by <stdin>");
  EXPECT_EQ(parse_verdicts(r.out).at("cheapfirst"), "survives every test");
  EXPECT_NE(r.out.find("  <stdin>:\n    cheapfirst could not answer within the limits: timeout (no answer within 2 s)\n"),
            std::string::npos)
      << r.out;
  // Unless limits count as kills.
  const RunResult counted =
      hopsuite({"run", "--wide", "--timeout", "2", "--limits-kill", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(parse_verdicts(counted.out).at("cheapfirst"), "killed by <stdin>");
}

TEST(Run, AReferenceBeyondTheLimitsCouldNotAnswerAndNeverDisagrees) {
  // A valid chain: hopheap's table of (k + 1) * n entries needs 382 MiB.
  std::string chain = "100000 99999 1000\n";
  // Writes 99999 edges from v to v + 1, matching the count in the first line. With k = 1000 the
  // table has 1001 * 100000 = 100,100,000 entries, and at 4 bytes each that is about 382 MiB, well
  // over the limit of 64 MiB.
  for (int v = 1; v < 100000; ++v) chain += std::to_string(v) + " " + std::to_string(v + 1) + " 1\n";
  const RunResult r = hopsuite({"run", "--wide", "--memory", "64", "--timeout", "60", "-"}, chain);
  EXPECT_EQ(r.out.find("DISAGREE"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  const Section s = parse_table(r.out).at("<stdin>");
  EXPECT_NE(s.heading.find("no reference answer (hopheap could not answer within the limits)"), std::string::npos)
      << s.heading;
  EXPECT_EQ(s.rows.at("hopheap").outcome, "memory limit");
  EXPECT_EQ(s.rows.at("hopheap").answer, "-");
  // The measured peak varies between machines, so the text before and after the number is checked
  // and the number itself is not.
  EXPECT_EQ(s.rows.at("hopheap").verdict.rfind("could not answer within the limits (peak memory ", 0), 0u)
      << s.rows.at("hopheap").verdict;
  EXPECT_NE(s.rows.at("hopheap").verdict.find(" MiB over the limit of 64 MiB)"), std::string::npos);
  EXPECT_EQ(parse_verdicts(r.out).at("hopheap"), "could not answer within the limits on <stdin>");

  // The same when reference solvers run out of time.
  TempDir bin;
  link_real_programs(bin, {"hopheap", "hopsweep"});
  write_script(bin, "hopheap", "exec sleep 30");
  write_script(bin, "hopsweep", "exec sleep 30");
  // hopheap is among the slow ones because the reference answer comes from it; a slow hopsweep
  // alone would still be compared with an answer.
  const RunResult slow = hopsuite({"run", "--wide", "--timeout", "0.3", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(slow.out.find("DISAGREE"), std::string::npos) << slow.out;
  const Section t = parse_table(slow.out).at("<stdin>");
  for (const char* p : {"hopheap", "hopsweep"}) EXPECT_EQ(t.rows.at(p).outcome, "timeout");
  EXPECT_EQ(t.rows.at("hopheap").verdict, "could not answer within the limits (no answer within 0.3 s)");
  // Without a reference answer hopsweep is held to nothing.
  EXPECT_EQ(t.rows.at("hopsweep").verdict,
            "no reference answer; could not answer within the limits (no answer within 0.3 s)");
  // Such runs are counted apart from agreement and disagreement.
  TempDir one;
  link_real_programs(one, {"hopsweep"});
  write_script(one, "hopsweep", "exec sleep 30");
  const std::string typical = source_path("examples/typical.in"), unit = source_path("examples/unit-weights.in");
  // Long enough for the real programs even sanitized on a loaded machine.
  const RunResult both = hopsuite({"run", "--wide", "--timeout", "5", "--bin", one.path().string(), typical, unit});
  const auto verdicts = parse_verdicts(both.out);
  EXPECT_EQ(verdicts.at("hopsweep"), "could not answer within the limits on " + typical + " " + unit) << both.out;
  // depthcheck agrees on the unit weights and is not held on typical, so its verdict over both
  // inputs carries both statements.
  EXPECT_EQ(verdicts.at("depthcheck"), "agrees; not held on " + typical) << both.out;
  EXPECT_EQ(both.out.find("DISAGREE"), std::string::npos) << both.out;
}

TEST(Run, OutcomesAreNamedAndFloodsNeverReachTheTable) {
  TempDir bin;
  link_real_programs(bin, {"gatescan-capped", "cheapfirst", "depthcheck"});
  const std::string fixtures = source_path("tests/hopsuite/fixtures/");
  std::filesystem::create_symlink(fixtures + "floods-output", bin.path() / "gatescan-capped");
  // The same crashing fixture stands in for a variant and for a reference solver, so the checks
  // below can show that the role alone decides whether a crash fails the run.
  std::filesystem::create_symlink(fixtures + "crashes", bin.path() / "cheapfirst");
  std::filesystem::create_symlink(fixtures + "crashes", bin.path() / "depthcheck");
  // The flood has to stay out of all three formats. The output limit is 1 MiB, so a report under
  // 20000 bytes cannot hold what was captured, and the digits are looked for in case a shortened
  // piece slipped in.
  for (const char* format : {"table", "csv", "json"}) {
    const RunResult r = hopsuite({"run", "--format", format, "--bin", bin.path().string(), "-"},
                                 "3 2 2\n1 2 1\n2 3 1\n");
    EXPECT_LT(r.out.size(), 20000u) << format;
    EXPECT_EQ(r.out.find("123456789"), std::string::npos) << format;
    EXPECT_NE(r.out.find("output too large"), std::string::npos) << format;
  }
  const RunResult r = hopsuite({"run", "--wide", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 1\n2 3 1\n");
  const Section s = parse_table(r.out).at("<stdin>");
  EXPECT_EQ(s.rows.at("gatescan-capped").outcome, "output too large");
  EXPECT_EQ(s.rows.at("gatescan-capped").answer, "-");
  EXPECT_EQ(s.rows.at("gatescan-capped").verdict, "output too large: more than 1 MiB of output");
  EXPECT_EQ(s.rows.at("cheapfirst").outcome, "crash");
  EXPECT_EQ(s.rows.at("cheapfirst").verdict, "crash: killed by signal 11 (Segmentation fault)");
  // A reference solver that crashes is a fault, unlike one out of its limits.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.rows.at("depthcheck").verdict, "DISAGREES: crash: killed by signal 11 (Segmentation fault)");
  EXPECT_NE(r.out.find("    depthcheck DISAGREES: crash (killed by signal 11 (Segmentation fault))"),
            std::string::npos)
      << r.out;
}

// The replaced hopheap starts a background helper, so stopping hopsuite has to reach the helper as
// well as the program that it started itself.
TEST(Run, StoppingHopsuiteLeavesNoProgramBehind) {
  TempDir bin;
  link_real_programs(bin, {"hopheap"});
  // The helper's pid goes to a temporary file that is then renamed, so the waiting loop cannot see
  // the file half written. The final exec keeps the program itself running until it is stopped.
  write_script(bin, "hopheap", "sleep 30 &\necho $! > " + bin / "helper.tmp" + "\nmv " + bin / "helper.tmp" + " " +
                                   bin / "helper" + "\nexec sleep 30");
  // The loop waits for a non-empty helper file, so the signal is sent when the helper is known to
  // run. The limit of 20 s leaves time for that before hopsuite would end the program for being
  // slow.
  const std::string script = program_path("hopsuite") + " run --bin " + bin.path().string() +
                             " --timeout 20 - & pid=$!\n"
                             "while [ ! -s " + bin / "helper" + " ]; do sleep 0.05; done\n"
                             "kill -TERM $pid; wait $pid; echo $?";
  const RunResult r = run_process("/bin/sh", {"-c", script}, "3 2 2\n1 2 5\n2 3 7\n");
  // A shell reports a process ended by a signal as 128 plus its number, and SIGTERM is 15: 128 +
  // 15 = 143.
  EXPECT_EQ(r.out, "143\n");  // ended by SIGTERM, as asked
  std::ifstream in(bin / "helper");
  pid_t helper = 0;
  in >> helper;
  // A failed read leaves 0, which would turn the path below into one that names no process.
  ASSERT_GT(helper, 0);
  bool gone = false;
  // Polls for at most 500 * 10 ms = 5 s. That is far less than the helper's sleep of 30 s, so it
  // cannot pass by the helper ending on its own.
  for (int i = 0; i < 500 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string line;
    // No stat file means the process is gone. Otherwise the state letter stands two characters
    // after the last ')', as in "123 (sleep) Z"; searching from the right copes with brackets in
    // the process name. A zombie has ended and just waits to be reaped, so it counts as gone.
    gone = !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

// Trouble means status 2, apart from the 1 of a failed run. Where the problem is known before the
// programs start, standard output stays empty, so no partial report can be taken for a result.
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
  // The input is given twice to show that the message does not grow with the number of inputs.
  const RunResult two = hopsuite({"run", "--bin", some.path().string(), source_path("examples/typical.in"),
                                  source_path("examples/typical.in")});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, "hopsuite: run: not found in " + some.path().string() +
                         ": lexorders, cheapfirst (build them, or name their folder with --bin)\n");

  // An input that cannot be read stops the run before anything runs.
  const RunResult unreadable = hopsuite({"run", source_path("examples/typical.in"), empty / "no-such.in"});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "hopsuite: run: cannot read " + empty / "no-such.in" + ": No such file or directory\n");
  // One folder stands for its tests; a folder among inputs is a mistake.
  const RunResult folder = hopsuite({"run", source_path("examples/typical.in"), empty.path().string()});
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
  // Standard input can be consumed once; a second "-" would find nothing left to read.
  const RunResult twice = hopsuite({"run", "-", "-"}, "3 0 1\n");
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "hopsuite: run: standard input (-) can be named only once\n");

  // File names reach the programs as data only, never through a shell.
  const std::string odd = empty / "$(touch pwned); x.in";
  spit(odd, "3 2 2\n1 2 5\n2 3 7\n");
  const RunResult quoted = hopsuite({"run", odd});
  EXPECT_NE(quoted.status, 2) << quoted.err;
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // The heading puts such a name in quotes, hence the closing quote before ": valid" in the
  // expected text.
  EXPECT_NE(quoted.out.find("$(touch pwned); x.in\": valid"), std::string::npos) << quoted.out;
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// Every program gets the same bytes from a pipe named as an input: it is
// read once, never by fifteen readers at a time.
TEST(Run, APipeIsReadOnceForEveryProgram) {
  // The pipe is named by its path instead of "-", so the section is headed "/dev/stdin" and not
  // "<stdin>". If each program opened it, the first reader would drain it and the others would see
  // an empty input.
  const RunResult r = hopsuite({"run", "/dev/stdin"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto s = parse_table(r.out).at("/dev/stdin");
  EXPECT_EQ(s.rows.at("hopheap").answer, "7");
  EXPECT_EQ(s.rows.at("hopsweep").verdict, "agrees");
  // A variant's answer that differs from the reference 7 shows that this program too received the
  // input.
  EXPECT_EQ(s.rows.at("gatescan-capped").answer, "5");
}

// A program that cannot start in the middle of a run says nothing about the
// input: the run stops as trouble, with no verdicts.
TEST(Run, AProgramThatCannotStartIsTroubleNotADisagreement) {
  TempDir bin;
  link_real_programs(bin, {"hopsweep"});
  // The file exists and is made executable, so the search for programs up front accepts it. The
  // failure comes when it is started, since the interpreter on its first line does not exist.
  spit(bin / "hopsweep", "#!/no/such/interpreter\n");
  std::filesystem::permissions(bin.path() / "hopsweep", std::filesystem::perms::owner_all);
  const RunResult r = hopsuite({"run", "--bin", bin.path().string(), "-"}, "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("hopsuite: run: cannot start hopsweep: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace hop::test
