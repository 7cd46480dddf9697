// The engine behind hopsuite audit and hopsuite run: the tests (a setter's
// folder, or input files named one by one), every program's outcome on each,
// and the verdicts. Nothing here prints; the renderers in audit_report.* turn
// a Report into a table, CSV or a JSON document.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite::audit {

// One test of the folder: file names relative to it.
struct TestFiles {
  std::string name;                  // "01" for 01.in or 01 (numbered)
  std::string input;                 // "01.in" or "01"
  std::optional<std::string> answer; // "01.ans", "01.out" or "01.a"; none when missing
};

struct Folder {
  std::string path;                  // as given; empty for listed files
  std::vector<TestFiles> tests;      // natural order of names (2 before 10), or as listed
  std::vector<std::string> ignored;  // files that are not tests
  // Input files named one by one (run): paths as given, "-" is standard
  // input, and no answer files are asked for.
  bool listed = false;
};

// Lists the tests of `dir`: NAME.in with NAME.ans (or NAME.out), and NN with
// NN.a. Reads nothing but the folder. Throws Trouble when it cannot.
Folder discover(const std::string& dir);

// The inputs of hopsuite run, in the order given; each is named by its path
// ("<stdin>" for "-", which may appear once). Throws Trouble for an input
// that cannot be read, before anything runs.
Folder listed_inputs(const std::vector<std::string>& paths);

// "2" < "10" < "a": digit runs compare by value.
bool natural_less(std::string_view a, std::string_view b);

// none: no answer file is asked for (listed inputs).
enum class AnswerStatus { right, wrong, missing, unchecked, none };
std::string_view answer_status_name(AnswerStatus s);

// What one program's outcome on one test means (one cell of the kill matrix).
enum class Cell { reference, agrees, disagrees, not_held, limits, kills, same, inseparable, invalid };
std::string_view cell_name(Cell c);

struct Run {
  Outcome outcome;
  std::string not_run;  // why the program was not started (its method cannot finish); else empty
  Cell cell = Cell::invalid;
  std::string note;  // the cell in words: "agrees (1: a walk exists)", "same value, no line end", ...
};

struct TestRecord {
  TestFiles files;
  std::optional<std::int32_t> n, m, k;
  std::vector<std::string> problems;  // why the input is outside the data model: "LINE:COL: message"
  bool unit_weights = false;
  std::optional<std::string> answer_bytes;  // the answer file; none when missing
  std::vector<Run> runs;                    // one per program, registry order
  AnswerStatus answer_status = AnswerStatus::unchecked;

  bool valid() const { return problems.empty(); }
  const Outcome* reference() const;  // hopheap's answer, when it gave one
};

struct ProgramVerdict {
  std::string name;
  Role role = Role::variant;
  std::string verdict;             // agrees | disagrees | limits | killed | survives | inseparable
  std::string text;                // the verdict as the table shows it
  std::vector<std::string> tests;  // the tests the verdict names
  double max_seconds = 0;
  double max_peak_mib = 0;
};

// A test that --fix added, and the variants it kills.
struct Added {
  std::string input, answer;
  std::vector<std::string> kills;
};

struct Report {
  std::string folder;
  bool listed = false;  // from Folder: hopsuite run's inputs rather than a folder
  Compare compare = Compare::tokens;
  Limits limits;
  std::vector<std::string> ignored;
  std::vector<TestRecord> tests;
  std::vector<ProgramVerdict> programs;  // registry order
  std::vector<Added> added;
  // 0 when clean, 1 otherwise. A folder is clean when every input is valid,
  // every answer file right, every reference agrees and every separable
  // variant is killed; listed inputs when no reference disagrees and no
  // separable variant survives.
  int exit_status = 1;
};

struct Options {
  Compare compare = Compare::tokens;
  Limits limits;
  unsigned jobs = 1;
  Bounds bounds;
  ReferenceLimits reference_limits;
  bool progress = false;  // a progress bar on standard error
};

// One input as a run gets it: its bytes, and the file they were read from
// when there is one (an executable then reads that file itself).
struct Input {
  std::string_view bytes;
  std::string path;  // empty: the bytes only
};

// Runs one program on one input (the executables, or the entry functions in
// tests). One that reads files is handed the path alone when it has one.
struct Runner {
  std::function<Outcome(const Program&, const Input&)> run;
  bool reads_files = false;
  Outcome operator()(const Program& p, const Input& input) const { return run(p, input); }
};
Runner executables(const std::string& bin, const Limits& limits);
Runner in_memory();

// Validates, runs every program on every test in parallel and judges.
Report run_audit(const Folder& folder, const Options& options, const Runner& runner);

// Fills in the cells, the answer statuses, the verdicts and the exit status
// from the recorded outcomes (no running).
void judge(Report& report, const ReferenceLimits& reference_limits);

// Whether the program can be told apart from the reference by some test under `mode`.
bool separable(std::string_view program, Compare mode);

// Validation of one input as check does, with the bounds; fills n, m, k,
// problems and unit_weights.
void validate(TestRecord& t, std::string_view input, const Bounds& bounds);

}  // namespace hopsuite::audit
