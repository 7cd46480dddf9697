// hopsuite check: is an input inside the data model of the programs?
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite {

namespace {

struct CheckOptions {
  std::vector<std::string> files{"-"};
  Bounds bounds;
  std::size_t max_reports = 100;
  std::uint64_t max_input_bytes = kDefaultMaxInputBytes;
};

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
  const Checked c = check_input(input, o.bounds, o.max_reports);
  std::string report;
  for (const Violation& v : c.violations) {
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
      "(a FIFO or a device: pass such bytes on standard input as -) or longer than --max-input-bytes."));
  cmd->add_option("files", o->files, "input files; - or none for standard input");
  add_bound_options(*cmd, o->bounds);
  add_whole_option(cmd, "--max-reports", o->max_reports, "violations listed per input", 1, 1000000000);
  add_max_input_bytes_option(cmd, o->max_input_bytes);
  cmd->callback([o, &status] {
    // Every file is checked; trouble with any of them outranks an invalid one.
    status = kDone;
    for (const std::string& f : o->files) status = std::max(status, check_one(f, *o));
  });
}

}  // namespace hopsuite
