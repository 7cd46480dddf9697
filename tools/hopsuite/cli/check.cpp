// hopsuite check: is an input inside the data model of the programs?
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/new_file.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/input/reach.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite::cli {

namespace {

struct CheckOptions {
  std::vector<std::string> files{"-"};
  input::Bounds bounds;
  std::size_t max_reports = 100;
  std::uint64_t max_input_bytes = kDefaultMaxInputBytes;
  std::string judge;  // empty, "package" or "testlib"
  bool lenient = false;
  std::string testset, group;  // passed by testlib judges, unused
  std::string bounds_report;   // a new file for the bounds the one input reaches
};

// The exit statuses a judge reads from a validator: valid, invalid.
struct JudgeCodes {
  int valid, invalid;
};

JudgeCodes judge_codes(const std::string& judge) {
  return judge == "testlib" ? JudgeCodes{0, 3} : JudgeCodes{42, 43};
}

// One input from standard input, for a judge: nothing on standard output,
// the violations on standard error. Trouble reading it is no verdict on the
// input, so it keeps status 2; an input past --max-input-bytes is one the
// problem does not allow, so it is invalid.
int judge_one(const CheckOptions& o) {
  CappedInput input;
  try {
    input = read_standard_input_upto(o.max_input_bytes);
  } catch (const Trouble& t) {
    note(std::string("hopsuite: check: ") + t.what() + "\n");
    return kTrouble;
  }
  const JudgeCodes codes = judge_codes(o.judge);
  if (input.cut) {
    const input::Position at = input::position_after(input.text);
    note(std::to_string(at.line) + ":" + std::to_string(at.column) + ": the input is longer than " +
         plural(static_cast<std::int64_t>(o.max_input_bytes), "byte", "bytes") +
         ", the most --max-input-bytes allows\n");
    return codes.invalid;
  }
  input::Bounds bounds = o.bounds;
  bounds.strict = !o.lenient;
  const input::Checked c = input::check_input(input.text, bounds, o.max_reports, false);
  if (c.valid()) return codes.valid;
  std::string report;
  for (const input::Violation& v : c.violations) {
    report += std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " + v.message + "\n";
  }
  if (c.total > c.violations.size()) {
    report += "... and " + plural(static_cast<std::int64_t>(c.total - c.violations.size()), "more problem",
                                  "more problems") + "\n";
  }
  note(report);
  return codes.invalid;
}

// Prints the violations of one input; its exit status alone: valid, invalid,
// or trouble (missing, unreadable, not a regular file, too long).
int check_one(const std::string& path, const CheckOptions& o) {
  const std::string name = display_name(path);
  std::string input;
  try {
    input = read_input(path, o.max_input_bytes);
  } catch (const Trouble& t) {
    note(std::string("hopsuite: check: ") + t.what() + "\n");
    return kTrouble;
  }
  const input::Checked c = input::check_input(input, o.bounds, o.max_reports);
  // Written for an invalid input too: it says which values equal a bound.
  if (!o.bounds_report.empty()) {
    folder::write_new_file(folder::folder_of(o.bounds_report), folder::name_in_folder(o.bounds_report),
                   input::reach_lines(bounds_reached(o.bounds, {input::reach_of(name, c)})));
  }
  std::string report;
  for (const input::Violation& v : c.violations) {
    report += name + ":" + std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " +
              v.message + "\n";
  }
  if (c.total > c.violations.size()) {
    report += name + ": ... and " + plural(static_cast<std::int64_t>(c.total - c.violations.size()),
                                           "more problem", "more problems") + "\n";
  }
  if (c.valid()) {
    report += name + ": valid (n = " + std::to_string(*c.n) + ", m = " + std::to_string(*c.m) +
              ", k = " + std::to_string(*c.k) + ")\n";
  } else {
    report += name + ": invalid (" + plural(static_cast<std::int64_t>(c.total), "problem", "problems") +
              ")\n";
  }
  emit(report);
  return c.valid() ? kDone : kNegative;
}

}  // namespace

void add_check(CLI::App& app, int& status) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* cmd = app.add_subcommand("check", "validate inputs against the data model of the programs");
  cmd->footer(wrap(
      "Validate inputs against the data model of the programs: three header numbers n >= 1, "
      "m >= 0, k >= 0, then exactly m triples (tail, head, weight) of 32-bit decimal integers, "
      "vertex numbers 1 to n, an acyclic graph (no self-loops), every weight below INF = "
      "1073741823, and nothing but whitespace after the last triple. The bound options narrow "
      "this to a problem's own limits, and --strict also requires the canonical layout, so that "
      "check can serve as a problem package's validator. Each violation is reported as "
      "FILE:LINE:COLUMN (columns count bytes), in file order. Exit status 0 when every input "
      "is valid, 1 when one is not, 2 when a file is missing, unreadable, not a regular file "
      "(a FIFO or a device: pass such bytes on standard input as -) or longer than --max-input-bytes. "
      "With --judge package, check is a judge's input validator: it reads one input from standard "
      "input, writes nothing on standard output, lists the violations as LINE:COLUMN: WHAT on "
      "standard error and exits 42 when the input is valid, 43 when it is not (an input longer than "
      "--max-input-bytes is not; 2 on trouble). The "
      "canonical layout of --strict is required unless --lenient is given. --judge testlib exits 0 "
      "and 3 instead and takes (and ignores) the --testset NAME and --group NAME such judges pass. "
      "--bounds-report FILE, with exactly one input, also writes to FILE (a new file, never one that "
      "exists) one line for each end of the ranges of n (1 to --max-n), m (0 to --max-m), k "
      "(--min-k to --max-k) and the weights (--min-weight to --max-weight): \"max-n 100 reached by "
      "NAME\" when the input's value equals it (for the weights: its smallest or largest weight), "
      "\"max-n 100 never reached\" otherwise."));
  cmd->add_option("files", o->files, "input files; - or none for standard input");
  add_bound_options(*cmd, o->bounds);
  add_whole_option(cmd, "--max-reports", o->max_reports, "violations listed per input", 1, 1000000000);
  add_max_input_bytes_option(cmd, o->max_input_bytes);
  CLI::Option* judge = cmd->add_option("--judge", o->judge, "act as a judge's input validator (see below)")
                           ->check(CLI::IsMember({"package", "testlib"}));
  cmd->add_flag("--lenient", o->lenient, "with --judge: accept any layout the programs read")
      ->needs(judge)
      ->excludes("--strict");
  CLI::Option* report = cmd->add_option("--bounds-report", o->bounds_report,
                                        "with one input: write which bounds it reaches to this new file");
  CLI::Option* testset = cmd->add_option("--testset", o->testset, "with --judge testlib: ignored");
  CLI::Option* group = cmd->add_option("--group", o->group, "with --judge testlib: ignored");
  report->excludes(judge);
  cmd->callback([o, &status, testset, group, report, files = cmd->get_option("files")] {
    // Taken so that testlib judges can call check; refused everywhere else.
    for (const CLI::Option* opt : {testset, group}) {
      if (o->judge != "testlib" && opt->count() > 0) {
        throw CLI::ValidationError(opt->get_name(), "only --judge testlib takes it");
      }
    }
    if (!o->judge.empty()) {
      if (files->count() > 0) {
        throw CLI::ValidationError("files", "--judge reads one input from standard input, never a file");
      }
      status = judge_one(*o);
      return;
    }
    if (report->count() > 0) {
      if (o->files.size() != 1) {
        throw CLI::ValidationError("--bounds-report", "takes exactly one input, " +
                                                          std::to_string(o->files.size()) + " were given");
      }
      if (o->bounds_report.empty()) throw CLI::ValidationError("--bounds-report", "names no file");
      // Refused before the input is read: an existing file is never written over.
      folder::check_new_file(o->bounds_report);
    }
    // Every file is checked; trouble with any of them outranks an invalid one.
    status = kDone;
    for (const std::string& f : o->files) status = std::max(status, check_one(f, *o));
  });
}

}  // namespace hopsuite::cli
