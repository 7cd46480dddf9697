// hopsuite audit: a setter's own test folder checked end to end: inputs,
// answer files, references, which variants survive, time and memory.
#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "audit.hpp"
#include "audit_fix.hpp"
#include "audit_report.hpp"
#include "commands.hpp"
#include "text.hpp"

namespace hopsuite {

namespace {

namespace fs = std::filesystem;

// Checks a folder of tests in stages that go from cheap to costly. run first refuses contradictory
// options, missing executables and an unsuitable JSON target, then discovers the tests and runs
// the engine on them. With --fix it may add tests, after which the folder is read and audited
// afresh so that the report describes what is now on disk. The table is printed before the JSON
// document is written, and the exit status comes from the last report. AuditCli is shared between
// the option bindings and the callback, which outlive add_audit.
struct AuditCli {
  std::string dir;
  bool fix = false;
  std::string compare = "tokens";
  std::string json;
  // hardware_concurrency may return 0 when the number is unknown; max turns that into one job.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  double timeout = 10;
  std::int64_t memory = 2048;
  std::string bin;
  // Empty unless the option is given, and handed on as such, so an absent bound differs from a
  // bound of 0.
  std::optional<std::int64_t> max_n, max_m, min_k, max_k;
  std::int64_t min_weight = INT32_MIN;
  std::int64_t max_weight = hop::INF - 1;
  bool allow_cycles = false;
};

// An existing FILE is replaced only when it is an earlier audit document.
void check_json_target(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and goes on to the
  // checks below. A path that is free needs none.
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  std::ifstream in(path, std::ios::binary);
  // With exceptions off, text that is not JSON gives a discarded value, which is no object and is
  // therefore refused below. An empty file ends the same way.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  // A symbolic link is refused even when it leads to an audit report, since its own type is not a
  // regular file. contains must come before the lookup: operator[] on a const document requires
  // the key to exist.
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || !doc.is_object() || !doc.contains("tool") ||
      doc["tool"] != "hopsuite audit") {
    throw Trouble("audit: " + path + " exists and is not an audit report; choose another --json file");
  }
}

// Writes the document beside its target and renames it into place, so a failed write leaves an
// earlier report as it was. Throws Trouble when either step fails.
void write_json(const std::string& path, const nlohmann::json& doc) {
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const fs::path target(path);
  // The same folder keeps the rename within one file system, and the process id keeps simultaneous
  // runs apart: out/a.json in process 42 goes through out/.a.json.tmp-42.
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so an error such as a full disk may show only now; the stream is
    // tested after it.
    out.close();
    if (!out) {
      std::error_code ec;
      // The error code keeps a failed removal from throwing in place of the Trouble below.
      fs::remove(tmp, ec);
      throw Trouble("audit: cannot write " + path);
    }
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw Trouble("audit: cannot write " + path + ": " + ec.message());
  }
}

int run(const AuditCli& c) {
  // isfinite also catches NaN, which would pass the comparison with 0.
  if (!std::isfinite(c.timeout) || c.timeout <= 0) throw Trouble("audit: --timeout must be a positive number of seconds");
  if (c.min_weight > c.max_weight) throw Trouble("audit: --min-weight is above --max-weight");
  // The two are compared only when both were given; one bound alone cannot contradict anything.
  if (c.min_k && c.max_k && *c.min_k > *c.max_k) throw Trouble("audit: --min-k is above --max-k");
  const std::string bin = bin_folder(c.bin);
  std::string missing;
  for (const Program& p : hop::solvers::all_programs()) {
    // Missing names are gathered so that one message lists them all.
    if (!is_executable_file(executable_path(bin, p.name))) missing += (missing.empty() ? "" : ", ") + std::string(p.name);
  }
  if (!missing.empty()) {
    throw Trouble("audit: not found in " + bin + ": " + missing + " (build them, or name their folder with --bin)");
  }
  // Done before the audit, so that an unsuitable target is refused at once and not after a long
  // run.
  if (!c.json.empty()) check_json_target(c.json);

  audit::Options o;
  o.compare = c.compare == "exact" ? Compare::exact : Compare::tokens;
  o.limits.seconds = c.timeout;
  o.limits.memory_mib = c.memory;
  o.jobs = c.jobs;
  // Filled by position, so the values must stay in the order of the fields of bounds.
  o.bounds = {c.max_n, c.max_m, c.min_k, c.max_k, c.min_weight, c.max_weight, c.allow_cycles};
  o.progress = stderr_is_terminal();
  // Takes o.limits, so the timeout and memory must be set by now. The same runner serves the first
  // audit, the fix and the second audit.
  const audit::Runner runner = audit::executables(bin, o.limits);

  audit::Folder folder = audit::discover(c.dir);
  audit::Report report = audit::run_audit(folder, o, runner);
  std::string fix_note;
  if (c.fix) {
    const audit::FixResult fixed = audit::fix(report, folder, o, runner);
    if (!fixed.added.empty()) {
      // The first report knows nothing of the added files. Both folder and report are replaced,
      // and the list of additions is set afterwards because the assignment would overwrite it.
      folder = audit::discover(c.dir);
      report = audit::run_audit(folder, o, runner);
      report.added = fixed.added;
    }
    // Outside the test for additions: a fix may add tests for some variants and find none for
    // others, or find none at all.
    for (const std::string& name : fixed.not_found) {
      fix_note += "--fix: no test within the bounds was found that kills " + name + "\n";
    }
  }
  emit(audit::table(report) + fix_note);
  if (!c.json.empty()) write_json(c.json, audit::to_json(report));
  return report.exit_status;
}

}  // namespace

void add_audit(CLI::App& app, int& status) {
  auto c = std::make_shared<AuditCli>();
  CLI::App* cmd = app.add_subcommand("audit", "check a folder of tests with answer files: answers, references, kills");
  cmd->footer(wrap(
      "Audit a folder of tests before publishing them. Tests are NAME.in with NAME.ans (or "
      "NAME.out) and numbered files NN with NN.a; other files are listed as ignored. Each "
      "input is validated as check does (with the bounds below); each answer file is compared "
      "with hopheap's answer (tokens); all fifteen programs run on every test in parallel under "
      "the time and memory limits. Verdicts: references agree, disagree (a fault) or could not "
      "answer within the limits; variants are killed by named tests or survive. Under "
      "--compare tokens hopheap-bare and hopsweep-bare cannot be told apart from their twins "
      "and do not count as survivors. --fix adds, under new numbers in the folder's own "
      "naming, small tests that kill the survivors, and never changes an existing file. Exit "
      "status 0 when every input is valid, every answer file right, every reference agrees and "
      "every separable variant is killed; 1 otherwise; 2 for usage or environment trouble."));
  cmd->add_option("dir", c->dir, "the folder of tests")->required();
  cmd->add_flag("--fix", c->fix, "add small tests that kill the surviving variants");
  cmd->add_option("--compare", c->compare, "tokens (as most judges) or exact bytes")
      ->capture_default_str()
      ->check(CLI::IsMember({"tokens", "exact"}));
  cmd->add_option("--json", c->json, "also write the whole audit as a JSON document to FILE");
  cmd->add_option("-j,--jobs", c->jobs, "programs run at once (default: the number of cores)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_option("--timeout", c->timeout, "seconds each run may take")->capture_default_str();
  cmd->add_option("--memory", c->memory, "MiB of memory each run may use")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 30));
  cmd->add_option("--bin", c->bin, "folder of the fifteen executables (default: hopsuite's own)");
  cmd->add_option("--max-n", c->max_n, "largest allowed n")->check(CLI::Range(std::int64_t{1}, std::int64_t{INT32_MAX}));
  cmd->add_option("--max-m", c->max_m, "largest allowed m")->check(CLI::Range(std::int64_t{0}, std::int64_t{INT32_MAX}));
  cmd->add_option("--min-k", c->min_k, "smallest allowed k")->check(CLI::Range(std::int64_t{0}, std::int64_t{INT32_MAX}));
  cmd->add_option("--max-k", c->max_k, "largest allowed k")->check(CLI::Range(std::int64_t{0}, std::int64_t{INT32_MAX}));
  cmd->add_option("--min-weight", c->min_weight, "smallest allowed weight")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}));
  cmd->add_option("--max-weight", c->max_weight, "largest allowed weight")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}));
  cmd->add_flag("--allow-cycles", c->allow_cycles, "accept inputs with directed cycles");
  cmd->callback([c, &status] { status = run(*c); });
}

}  // namespace hopsuite
