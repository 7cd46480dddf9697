// hopsuite run: all fifteen executables on the inputs named, side by side,
// judged by the audit's engine (no answer files, no folder).
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/render/report.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/cli/progress.hpp"
#include "hopsuite/cli/solutions.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::cli {

namespace {

// Carries one subcommand from its parsed options to its exit status. add_run binds the options to
// a shared RunCli, and its callback hands that to run once parsing is over. There the inputs are
// resolved, the engine's options are built, the solutions are added to them, and the finished
// report is printed as a table, CSV or JSON. The order counts: the bar must exist before the
// options take its callback, and the options must be complete before the engine starts.
struct RunCli {
  std::vector<std::string> files;
  std::string layout;
  std::string bin;
  std::string format = "table";
  std::string compare;
  bool limits_kill = false;
  unsigned jobs = 1;
  Limits limits;
  ReferenceLimits reference_limits;
  std::uint64_t max_input_bytes = kDefaultMaxInputBytes;
  SolutionCli solutions;
  bool wide = false;
};

int run(const RunCli& c) {
  const std::string bin = folder_of_all_programs(c.bin);
  std::error_code ec;
  // With the error-code overload a path that does not exist, or - for standard input, gives false
  // instead of throwing, so it goes on as an input file. A folder named together with other paths
  // is not expanded here either.
  const bool one_folder = c.files.size() == 1 && std::filesystem::is_directory(c.files.front(), ec);
  // A package's own submissions are found from the folder, before its tests become inputs.
  const package::Package folder = one_folder ? package::discover(c.files.front(), *package::layout_choice_named(c.layout))
                                          : package::listed_inputs(c.files);
  const package::Package inputs = one_folder ? package::as_listed(folder) : folder;
  ProgressBar progress(stderr_is_terminal());
  // Designated initializers must follow the order in which Options declares its fields; a new one
  // has to go in its declared place.
  audit::Options o{.compare = compare_named(c.compare),
                   .limits_kill = c.limits_kill,
                   .limits = c.limits,
                   .jobs = c.jobs,
                   .max_input_bytes = c.max_input_bytes,
                   .bounds = {},
                   .reference_limits = c.reference_limits,
                   .on_progress = progress.callback()};
  // Reads o.limits and adds the timing rules and prepared solutions to o, so it must run after o
  // is built and before run_audit. The solutions get limits of their own: with a time limit of 2 s
  // and a factor of 1.5, their CPU time stops at 3 s and their wall time at 7 s or the run's
  // timeout, whichever is less.
  const Limits solution_limits = apply_solutions(c.solutions, folder, o);
  const audit::Report report = audit::run_audit(inputs, o, audit::executables(bin, o.limits, solution_limits));
  progress.finish();
  if (c.format == "csv") {
    emit(render::csv(report));
  } else if (c.format == "json") {
    // Bytes that are not valid UTF-8 are replaced in the output; the default handler would throw
    // and lose the report.
    emit(render::to_json(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } else {
    emit(render::run_table(report, c.wide ? 0 : render::report_width()));
  }
  return report.exit_status;
}

}  // namespace

void add_run(CLI::App& app, int& status) {
  auto c = std::make_shared<RunCli>();
  CLI::App* cmd = app.add_subcommand("run", "run all fifteen programs on each input and compare");
  cmd->footer(wrap(
      "Run all fifteen programs (the executables next to hopsuite, or in --bin) on each input, "
      "in parallel under the time and memory limits, and judge them as audit does, without "
      "answer files: per input, each program's answer, line end, outcome, time, memory and "
      "verdict against the reference answer (hopheap's, on inputs that check accepts); then "
      "one verdict per program. The reference solvers must agree with it: hopsweep always, "
      "subsettable up to --subset-limit vertices, lexorders up to --order-limit, depthcheck "
      "when every weight is 1 (its 1 stands for any answer of hopheap but -1, as with k = 0 "
      "where hopheap writes 0). Variants are killed by a wrong answer or their own failure; a time, "
      "memory or output limit or a crash is shown as such (--limits-kill counts them as kills). "
      "A single folder stands for its tests' inputs, found as audit finds them (--layout). "
      "Exit status 1 when a reference solver disagrees; 2 for a program that cannot start or an "
      "unreadable input; else 0."));
  cmd->add_option("files", c->files, "input files (- for standard input), or one folder of tests")->required();
  add_layout_option(cmd, c->layout);
  add_bin_option(cmd, c->bin, "folder of the fifteen executables (default: hopsuite's own)");
  cmd->add_option("--format", c->format, "table, csv or json")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "csv", "json"}));
  add_compare_option(cmd, c->compare);
  add_limits_kill_option(cmd, c->limits_kill);
  add_wide_option(cmd, c->wide);
  add_jobs_option(cmd, c->jobs);
  add_timeout_option(cmd, c->limits.seconds, "seconds each program may run");
  // The option itself is kept because its value cannot show whether the user gave it;
  // apply_solutions lets the package's memory limit win unless the option's count is above zero.
  c->solutions.memory_option = add_memory_option(cmd, c->limits.memory_mib);
  add_whole_option(cmd, "--subset-limit", c->reference_limits.subset_max_n, "largest n on which subsettable runs", 1, 30);
  add_whole_option(cmd, "--order-limit", c->reference_limits.order_max_n, "largest n on which lexorders runs", 1, 13);
  add_max_input_bytes_option(cmd, c->max_input_bytes);
  add_solution_options(cmd, c->solutions);
  cmd->callback([c, &status] { status = run(*c); });
}

}  // namespace hopsuite::cli
