// hopsuite audit: a setter's own test folder checked end to end: inputs,
// answer files, references, which variants survive, time and memory.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "hopsuite/core/executables.hpp"
#include "hopsuite/audit/audit.hpp"
#include "hopsuite/audit/drawings.hpp"
#include "hopsuite/audit/fix.hpp"
#include "hopsuite/audit/package_programs.hpp"
#include "hopsuite/render/report.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/cli/progress.hpp"
#include "hopsuite/cli/solutions.hpp"
#include "hopsuite/package/generated.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/solutions/solution.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/render/html.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::cli {

namespace {

namespace fs = std::filesystem;

// The values of the command line. add_audit binds the options to these fields by reference, so the
// object must stay in place until parsing is over. An empty json or html means that no such report
// was asked for.
struct AuditCli {
  std::string dir;
  std::string layout;
  std::string group;
  bool fix = false;
  bool yes = false;  // --fix may write into data/sample
  std::string compare;
  bool limits_kill = false;
  std::string json;
  unsigned jobs = 1;
  Limits limits;
  std::string bin;
  std::string html;
  input::Bounds bounds;
  std::uint64_t max_input_bytes = kDefaultMaxInputBytes;
  SolutionCli solutions;
  bool fresh = false;
  bool reuse_solutions = false;
  bool wide = false;
};

// The store of runs beside the cache of solutions; none when there is no
// folder for caches at all (the audit then makes every run).
std::optional<audit::RunStore> run_store() {
  // Trouble is swallowed on purpose: having no store costs time but does not change what the audit
  // can check.
  try {
    return audit::RunStore(audit::default_run_store_dir());
  } catch (const Trouble&) {
    return std::nullopt;
  }
}

// An existing report file is replaced only when an earlier audit wrote it:
// a JSON document whose tool is "hopsuite audit", or the audit's page. Read
// without following a link or waiting on a FIFO, and only so far.
bool earlier_report(const std::string& path, bool json) {
  constexpr std::uint64_t kMaxReportBytes = std::uint64_t{256} << 20;
  OpenedFile file;
  try {
    file = open_regular_file(path, false);
  } catch (const Trouble&) {
    return false;
  }
  // A JSON document can be recognised only when it is parsed whole, while a page shows its title
  // within the first 4096 bytes.
  const std::uint64_t wanted = json ? kMaxReportBytes : 4096;
  std::string head;
  char buf[1 << 16];
  bool whole = false;
  // The bound is inclusive, so a file of exactly the largest size gets one more read, which finds
  // its end and sets `whole`. The last read may go past the bound; the sizes are therefore checked
  // again after the loop.
  while (head.size() <= wanted) {
    const ssize_t got = ::read(file.fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    whole = got == 0;
    if (got <= 0) break;
    head.append(buf, static_cast<std::size_t>(got));
  }
  ::close(file.fd);
  if (json) {
    if (!whole || head.size() > kMaxReportBytes) return false;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object.
    // The key is tested before it is read because indexing a constant document needs a key that
    // exists.
    const nlohmann::json doc = nlohmann::json::parse(head, nullptr, false);
    return doc.is_object() && doc.contains("tool") && doc["tool"] == "hopsuite audit";
  }
  head.resize(std::min<std::size_t>(head.size(), 4096));
  return head.starts_with("<!DOCTYPE html>") && head.find("<title>hopsuite audit: ") != std::string::npos;
}

// Called twice for each report: before the audit, so that a bad path costs no runs, and again by
// write_report, since the file may have changed during the audit.
void check_report_target(const std::string& path, bool json) {
  const fs::path target(path);
  const std::string option = json ? "--json" : "--html";
  std::error_code ec;
  // The status is that of the link itself, so a symbolic link is refused even when it points to an
  // earlier report.
  const auto st = fs::symlink_status(path, ec);
  if (fs::exists(st) && (!fs::is_regular_file(st) || !earlier_report(path, json))) {
    throw Trouble(path + " exists and is not an audit report; choose another " + option + " file");
  }
  // The report goes under a temporary name first, longer than its own.
  try {
    // A bare file name has an empty parent path, which stands for the current folder.
    folder::check_can_write(target.has_parent_path() ? target.parent_path().string() : ".", target.filename().string());
  } catch (const Trouble& t) {
    throw Trouble(std::string(t.what()) + " (" + option + " is written under a longer temporary name in its "
                  "folder first; checked before the audit, nothing was run)");
  }
}

// Decided when it is written, not when the audit began: a new report never
// replaces a file that appeared meanwhile, and an existing file is replaced
// (atomically) only when it is still an earlier report.
void write_report(const std::string& path, const std::string& text, bool json) {
  check_report_target(path, json);
  const fs::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string name = target.filename().string();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    folder::replace_file(dir, name, text);
  } else {
    folder::write_new_file(dir, name, text);
  }
}

// --json and --html naming one file would leave only the page.
void check_distinct_targets(const std::string& json, const std::string& html) {
  if (json.empty() || html.empty()) return;
  std::error_code a, b;
  // The files need not exist yet, which canonical would demand. With an existing folder out,
  // "out/a" and "out/../out/a" are found to be one file. If either path cannot be resolved, only
  // the spelling given is compared.
  const fs::path x = fs::weakly_canonical(json, a), y = fs::weakly_canonical(html, b);
  if (json == html || (!a && !b && x == y)) throw Trouble("--json and --html name the same file " + json);
}

// A validator or a checker reads one input and answers at once: a run
// of one under the audit's own wall limit and memory limit.
Limits program_limits(const Limits& audit_limits) {
  Limits l = audit_limits;
  l.cpu_seconds = 0;
  return l;
}

// Carries out one audit and returns its exit status. The order is part of the design: report
// targets are checked first, then leftovers are cleared, missing tests are made and the setter's
// programs are built, and only then do the runs begin. Tests are added after the report exists,
// because the survivors are read from it.
int run(const AuditCli& c) {
  const std::string bin = folder_of_all_programs(c.bin);
  check_distinct_targets(c.json, c.html);
  if (!c.json.empty()) check_report_target(c.json, true);
  if (!c.html.empty()) check_report_target(c.html, false);

  render::PageOptions page;
  ProgressBar progress(stderr_is_terminal());
  // Designated initialisers must follow the order in which Options declares its members. Problems
  // are kept in the report only for the page, so without --html both size limits are zero.
  audit::Options o{.compare = compare_named(c.compare),
                   .limits_kill = c.limits_kill,
                   .limits = c.limits,
                   .jobs = c.jobs,
                   .max_input_bytes = c.max_input_bytes,
                   .bounds = c.bounds,
                   .reference_limits = {},
                   .on_progress = progress.callback(),
                   .keep_problem_max_n = c.html.empty() ? 0 : page.max_drawn_n,
                   .keep_problem_max_m = c.html.empty() ? 0 : page.max_drawn_m};
  const std::optional<audit::RunStore> store = run_store();
  // Options holds a plain pointer, so `store` has to live in this function until the last use of
  // `o`.
  o.store = store ? &*store : nullptr;
  o.fresh = c.fresh;
  o.reuse_solutions = c.reuse_solutions;
  package::Package folder = package::discover(c.dir, *package::layout_choice_named(c.layout));
  // What an interrupted --fix left goes before the folder is judged.
  package::Cleared cleared;
  // Consent for the samples is settled before anything is removed. When leftovers were removed,
  // the folder is read again, as the first listing may still name them.
  if (c.fix) {
    package::sample_needs_consent(folder, c.group, c.yes);
    cleared = package::clear_leftovers(package::target_of(folder, o.bounds, c.group));  // an unknown group stops here
    if (!cleared.removed.empty()) folder = package::discover(c.dir, *package::layout_choice_named(c.layout));
  }
  // The sandbox is chosen before make_tests because generators already run there. This also has to
  // precede the audit, which needs the inputs to exist.
  if (!folder.to_make.empty()) {
    // Generators and the main solution are the setter's programs too.
    solutions::isolate(sandbox_mode_named(c.solutions.sandbox));
    package::make_tests(folder, package::default_generated_dir());
  }
  // Kept apart from o.limits: the setter's solutions may have a memory limit of their own, while
  // the fifteen programs stay under the audit's.
  const Limits solution_limits = apply_solutions(c.solutions, folder, o);
  // The package's validators and checker are the setter's programs too,
  // built before anything runs; the checker judges the solutions' answers.
  std::optional<audit::PackagePrograms> programs;
  if (!folder.programs.empty()) {
    o.time.isolation = solutions::isolate(sandbox_mode_named(c.solutions.sandbox)).text;
    programs = audit::build_package_programs(folder, solutions::default_cache_dir(), program_limits(o.limits),
                                             c.jobs, folder.errors);
    o.before_judging = [&](audit::Report& r) { audit::check_solution_answers(*programs, folder, r); };
  }
  const audit::Runner runner = audit::executables(bin, o.limits, solution_limits);
  audit::Report report = audit::run_audit(folder, o, runner);
  if (programs) audit::audit_package_programs(*programs, folder, o, report);
  // fix gets the same runner as the audit, so a new test is confirmed by the executables under the
  // same limits. merge_added then brings the new tests into the report, so the table and both
  // files are written from the extended one. Without --fix, leftovers are only noted and nothing
  // is removed.
  if (c.fix) {
    audit::FixResult fixed = audit::fix(report, folder, o, runner, c.group);
    fixed.removed = cleared.removed;
    fixed.leftover_notes = cleared.notes;
    audit::merge_added(report, folder, fixed, o, runner);
  } else {
    report.leftover_notes = package::leftover_notes(folder);
  }
  // The progress display is ended before the table is printed, so the two do not mix on a
  // terminal.
  progress.finish();
  emit(render::table(report, c.wide ? 0 : render::report_width()));
  if (!c.json.empty()) {
    // By default dump throws on text that is not valid UTF-8, such as odd bytes in a file name or
    // a program's output. With `replace` those bytes become replacement characters and the report
    // is still written.
    write_report(c.json, render::to_json(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                 true);
  }
  if (!c.html.empty()) {
    // dot lays out the small tests before the page is rendered.
    if (const std::string dot = find_on_path("dot"); !dot.empty()) {
      page.drawings = audit::drawings(dot, render::page_graphs(report, page));
    }
    write_report(c.html, render::audit_page(report, page), false);
  }
  return report.exit_status;
}

}  // namespace

// Registers the subcommand; nothing is audited until the command line has been parsed. `status` is
// kept by reference and must outlive the parsing, and it is set only when this subcommand is
// chosen.
void add_audit(CLI::App& app, int& status) {
  // Shared with the callback below, which keeps the option values alive after this function has
  // returned.
  auto c = std::make_shared<AuditCli>();
  CLI::App* cmd = app.add_subcommand("audit", "check a folder of tests with answer files: answers, references, kills");
  cmd->footer(wrap(
      "Audit a folder of tests before publishing them. In a flat folder tests are NAME.in with "
      "NAME.ans (or NAME.out) and numbered files NN with NN.a; other files are listed as ignored. "
      "A package in the open problem package format (problem.yaml or data/) has its tests in "
      "data/sample and data/secret, NAME.in with NAME.ans, in groups whose test_group.yaml may "
      "narrow the bounds (input_validator_args in hopsuite's bound options); a Polygon-style "
      "package has problem.xml, whose testset tests names them. --layout says which, or it is "
      "found. The report gives the kills per group, the bounds each group reaches, identical "
      "inputs and tests that kill nothing new; an answer file that is right but not the decimal "
      "answer and one line end is a warning (a fault under --strict). Each "
      "input is validated as check does (with the bounds below); each answer file is compared "
      "with hopheap's answer (tokens); all fifteen programs run on every test in parallel under "
      "the time and memory limits. Verdicts: references agree, disagree (a fault) or could not "
      "answer within the limits; variants are killed by named tests or survive. Under "
      "--compare tokens hopheap-bare and hopsweep-bare cannot be told apart from their twins "
      "and do not count as survivors. --fix adds, under new numbers in the folder's own "
      "naming, small tests that kill the survivors, and never changes an existing file (in a "
      "package: into data/secret or the --group named, with NN.yaml describing each; for a "
      "Polygon-style package into a new folder beside it, with the <test> line to add). Exit "
      "status 0 when every input is valid, every answer file right, every reference agrees and "
      "every separable variant is killed; 1 otherwise; 2 for usage or environment trouble.\n\n"
      "A run of the fifteen programs cannot come out otherwise when the executable, the input's bytes, "
      "the limits and the comparison are the same: such runs are kept in hopsuite's cache (beside the "
      "compiled solutions, at most 256 MiB, the least recently used dropped first) and taken from there "
      "by the next audit, with the times and memory they had (marked as reused in --json and --html); "
      "the report says how many were reused. Runs stopped by the clock are never kept. --fresh makes "
      "every run again; your solutions always run unless --reuse-solutions is given."));
  cmd->add_option("dir", c->dir, "the folder of tests")->required();
  add_layout_option(cmd, c->layout);
  CLI::Option* fix = cmd->add_flag("--fix", c->fix, "add small tests that kill the surviving variants");
  // The options form a chain: --yes needs --group, and --group needs --fix. The parser refuses
  // either one alone, so run does not have to check for it.
  CLI::Option* group =
      cmd->add_option("--group", c->group, "with --fix in a package: the group new tests join (within its bounds)")
          ->needs(fix);
  cmd->add_flag("--yes", c->yes, "with --group sample: add tests to the samples, which the statement shows")
      ->needs(group);
  add_compare_option(cmd, c->compare);
  add_limits_kill_option(cmd, c->limits_kill);
  cmd->add_option("--json", c->json, "also write the whole audit as a JSON document to FILE");
  add_jobs_option(cmd, c->jobs);
  add_timeout_option(cmd, c->limits.seconds, "seconds each run may take");
  c->solutions.memory_option = add_memory_option(cmd, c->limits.memory_mib);
  add_bin_option(cmd, c->bin, "folder of the fifteen executables (default: hopsuite's own)");
  cmd->add_option("--html", c->html, "also write the audit as one self-contained HTML page to FILE");
  add_wide_option(cmd, c->wide);
  add_bound_options(*cmd, c->bounds);
  add_max_input_bytes_option(cmd, c->max_input_bytes);
  add_solution_options(cmd, c->solutions);
  CLI::Option* fresh = cmd->add_flag("--fresh", c->fresh,
                                     "make every run again, taking none from the store of earlier audits' runs");
  // The two flags contradict each other, one taking nothing from the store and the other taking
  // more, so the parser refuses them together.
  cmd->add_flag("--reuse-solutions", c->reuse_solutions,
                "take your solutions' runs too from the store (by default they always run: their time is judged)")
      ->excludes(fresh);
  // The pointer is captured by value for the sake of its ownership; capturing it by reference
  // would leave a dangling reference once this function returns.
  cmd->callback([c, &status] { status = run(*c); });
}

}  // namespace hopsuite::cli
