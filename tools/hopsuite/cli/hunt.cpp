// hopsuite hunt: random testing of one program against hopheap (in memory,
// or a setter's solution as a process per test), shrinking, confirmation
// through the real executables, and the input kept as a new test.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hopsuite/audit/fix.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/cli/commands.hpp"
#include "hopsuite/folder/new_file.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/cli/solutions.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/validate.hpp"
#include "hopsuite/solutions/solution.hpp"

namespace hopsuite {

namespace {

struct HuntCommand {
  std::string program;  // one of the fifteen, or a solution's PATH[=EXPECTED]
  std::string compare;  // empty: exact for one of the fifteen, tokens for a solution
  HuntOptions hunt;
  bool weights_given = false;  // --min-weight, --max-weight or --unit
  std::uint64_t max_tests = 2'000'000;
  double max_seconds = 0;
  std::string bin;
  std::string out;
  std::string into, layout, group;
  bool yes = false;  // --into may write into data/sample
  Limits limits{.seconds = 2, .memory_mib = 2048};  // each run of a solution
  std::string sandbox = "auto";
  bool no_confirm = false;
  unsigned jobs = 1;  // a solution's runs at once
};

// What is judged: one of the fifteen in memory, or a setter's solution run
// as a process on every test.
struct Judged {
  const Program* program = nullptr;
  std::optional<solutions::SolutionArg> named;
  std::optional<solutions::Solution> solution;  // made runnable once the options hold
  std::string name;  // the program's name, or the solution's path as given
};

std::string shown(const Outcome& o) {
  if (o.ok()) return escaped(o.out);
  return o.kind == OutcomeKind::failure ? "failed: " + o.reason
                                        : std::string(outcome_name(o.kind)) + ": " + o.reason;
}

std::string describe(const Problem& p) {
  return "n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) +
         ", k = " + std::to_string(p.k);
}

using Clock = std::chrono::steady_clock;

class Progress {
 public:
  explicit Progress(bool on) : on_(on), start_(Clock::now()), last_(start_) {}

  double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  void tick(std::uint64_t tests) {
    if (!on_) return;
    const auto t = Clock::now();
    if (t - last_ < std::chrono::milliseconds(200)) return;
    last_ = t;
    char line[96];
    std::snprintf(line, sizeof line, "\rhunt: %llu tests, %.0f a second ",
                  static_cast<unsigned long long>(tests), static_cast<double>(tests) / seconds());
    note(line);
    dirty_ = true;
  }

  void done() {
    if (dirty_) note("\r\x1b[K");
    dirty_ = false;
  }

 private:
  bool on_;
  Clock::time_point start_, last_;
  bool dirty_ = false;
};

// Runs the executables of `runs` (hopheap, and the program when it is one of
// the fifteen) on the minimal input; empty when they wrote exactly what the
// in-memory runs wrote, otherwise what went wrong.
std::string confirm(const std::string& bin, const std::vector<std::pair<const Program*, const Outcome*>>& runs,
                    const std::string& input, Clock::time_point deadline) {
  std::string trouble;
  for (const auto& [p, expect] : runs) {
    const std::string exe = executable_path(bin, p->name);
    if (!is_executable_file(exe)) {
      trouble += "  " + std::string(p->name) + " not found in " + bin +
                 " (build it, name its folder with --bin, or use --no-confirm)\n";
      continue;
    }
    // All runs share one deadline.
    Limits limits;
    limits.seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (limits.seconds <= 0.001) {
      trouble += "  no time was left within --seconds to run " + std::string(p->name) + "\n";
      continue;
    }
    const Outcome real = run_supervised(exe, p->name, input, limits);
    if (real.ok() != expect->ok() || real.out != expect->out) {
      trouble += "  the executable " + std::string(p->name) + " wrote " + shown(real) +
                 ", in memory it wrote " + shown(*expect) + "\n";
    }
  }
  return trouble;
}

// One of the fifteen by name, or else a setter's solution (not yet made runnable).
Judged judged_named(const std::string& arg) {
  Judged j;
  if (const Program* p = program_named(arg)) {
    if (p->name == kReference) throw Trouble(std::string(kReference) + " is the reference; name another program");
    j.program = p;
    j.name = p->name;
    return j;
  }
  j.named = solutions::parse_solution_arg(arg);
  std::error_code ec;
  if (j.named->path.find('/') == std::string::npos && !std::filesystem::exists(j.named->path, ec)) {
    throw Trouble("unknown program " + escaped(arg) + "; one of: " + program_list() + "; or a solution's file");
  }
  j.name = j.named->path;
  return j;
}

// Refuses bounds no valid input meets, caps n at what the target's cost
// allows, and keeps to unit weights where only they hold it. Returns the
// notes on what was changed.
std::string settle_bounds(const HuntCommand& c, const Program* target, SmallBounds& b) {
  if (b.weights.min > b.weights.max) throw Trouble("--min-weight is above --max-weight");
  if (b.weights.max >= hop::INF) {
    throw Trouble("--max-weight must stay below INF = 1073741823, or the inputs are not valid");
  }
  std::string notes;
  const CostCap cap = target ? cost_cap(target->name) : CostCap{INT32_MAX, ""};
  if (b.max_n > cap.max_n) {
    b.max_n = cap.max_n;
    notes += "(" + std::string(target->name) + " costs " + std::string(cap.growth) +
             " steps a test: n is capped at " + std::to_string(cap.max_n) + ")\n";
  }
  if (std::max(b.min_n, b.min_k) > b.max_n) {
    throw Trouble("--min-n and --min-k must not exceed the largest n, " + std::to_string(b.max_n) +
                  (b.max_n == cap.max_n ? " for " + std::string(target->name) : std::string()));
  }
  if (!c.out.empty()) {
    try {
      check_new_file(c.out);  // before the search, not after it
    } catch (const Trouble& t) {
      throw Trouble(std::string("--out: ") + t.what());
    }
  }
  if (target && held_on_unit_weights_only(target->name) && !b.weights.unit) {
    b.weights.unit = true;
    notes += "(" + std::string(target->name) + " is held to unit weights only: every weight is 1)\n";
  }
  return notes;
}

std::string range(std::int64_t lo, std::int64_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

// A test added with --into must be valid where it goes: the ranges drawn
// from narrowed to the target's bounds. Weights not asked for move into the
// target's; anything else that leaves nothing to draw is refused.
std::string fit_into(const HuntCommand& c, const audit::Target& target, const std::string& where, SmallBounds& b) {
  const Bounds& t = target.bounds;
  b.max_n = std::min(b.max_n, t.max_n);
  b.max_m = std::min(b.max_m, t.max_m);
  b.min_k = std::max(b.min_k, t.min_k);
  b.max_k = std::min(b.max_k, t.max_k);
  std::int32_t lo = std::max(b.weights.lowest(), t.min_weight);
  std::int32_t hi = std::min(b.weights.highest(), t.max_weight);
  if (lo > hi) {
    if (c.weights_given) {
      throw Trouble("--into: the weights of " + where + " (" + range(t.min_weight, t.max_weight) +
                    ") leave none of the weights asked for (" + range(b.weights.lowest(), b.weights.highest()) + ")");
    }
    lo = std::clamp(1, t.min_weight, t.max_weight);
    hi = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{lo} + 8, lo, t.max_weight));
  }
  b.weights = {lo, hi, b.weights.unit || (lo == 1 && hi == 1)};
  if (b.min_k > b.max_k || std::max(b.min_n, b.min_k) > b.max_n) {
    throw Trouble("--into: the bounds of " + where + " with hunt's own leave no input to draw (n from " +
                  range(std::max(1, b.min_n), b.max_n) + ", k from " + range(b.min_k, b.max_k) + ")");
  }
  std::string s = "(new tests of " + where + " are drawn within its bounds: n up to " + std::to_string(b.max_n) +
                  ", m up to " + std::to_string(b.max_m) + ", k from " + std::to_string(b.min_k);
  s += b.max_k < INT32_MAX ? " to " + std::to_string(b.max_k) : std::string(" up to n");
  return s + ", weights " + range(b.weights.lowest(), b.weights.highest()) + ")\n";
}

// Random tests until one differs (true), --tests run out or time is up.
bool search(Hunt& hunt, const HuntCommand& c, Progress& progress, const std::function<bool()>& out_of_time) {
  bool found = false;
  try {
    found = hunt.search(c.max_tests, c.jobs, out_of_time, [&](std::uint64_t tests) { progress.tick(tests); });
  } catch (...) {
    progress.done();
    throw;
  }
  progress.done();
  return found;
}

std::string nothing_found(const Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against) {
  std::string s = "no difference found: " + against + ", " +
                  plural(static_cast<std::int64_t>(hunt.tests()), "test", "tests") + "\n";
  const Kinship* kin = judge.in_table() ? kinship_of(name) : nullptr;
  if (kin && kin->line_end_only && judge.mode() == Compare::tokens) {
    s += "note: " + name + " runs exactly the computation of " + std::string(kin->twin) +
         " and only leaves out the line end; a token comparison never tells them apart (use "
         "--compare exact)\n";
  }
  return s;
}

// The difference found: where, the input shrunk to, both outcomes, and
// what the target had to write.
std::string difference_text(const Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against,
                            const Problem& original, const Problem& minimal, bool cut_short, const Outcome& reference,
                            const Outcome& got) {
  std::string s;
  if (judge.is_reference()) {
    s += "!! REFERENCE DISAGREEMENT: a fault in a reference solver, not a kill\n";
    s += "!! " + against + ": disagrees on test " + std::to_string(hunt.tests()) + "\n";
  } else {
    s += against + ": differs on test " + std::to_string(hunt.tests()) + "\n";
  }
  s += std::string(cut_short ? "smallest input found before the time limit (" : "minimal input (") +
       describe(minimal) + "; shrunk from " + describe(original) + "):\n";
  s += to_text(minimal) + "\n";
  const std::size_t width = std::max<std::size_t>(name.size(), 7) + 2;
  s += std::string(kReference) + ":" + std::string(width - kReference.size() - 1, ' ') + shown(reference) + "\n";
  s += name + ":" + std::string(width - name.size() - 1, ' ') + shown(got) + "\n";
  if (judge.in_table() && answers_existence(name)) {
    s += "(" + name + " must write " + shown(expected_of(name, reference)) + " here)\n";
  }
  if (judge.mode() == Compare::exact &&
      same(judge.in_table() ? expected_of(name, reference) : reference, got, Compare::tokens)) {
    s += "note: the two differ only in whitespace (the line end); --compare tokens looks for a "
         "different value\n";
  }
  return s;
}

// Where --into adds the test found: the folder read in its layout, and the
// place in it.
struct Into {
  audit::Folder folder;
  audit::Target target;
  std::string where;  // the target in words
  std::string cleared;  // lines on the leftovers of interrupted runs
};

// Read before any search, so an unknown group or a folder that cannot be
// read stops the command at once.
std::optional<Into> into_of(const HuntCommand& c) {
  if (c.into.empty()) return std::nullopt;
  try {
    Into i{package::discover(c.into, *package::layout_choice_named(c.layout)), {}, {}, {}};
    audit::sample_needs_consent(i.folder, c.group, c.yes);
    i.target = audit::target_of(i.folder, Bounds{}, c.group);
    i.where = i.target.group.empty() ? c.into : "group " + i.target.group;
    // What an interrupted run left there goes first, as --fix does.
    const audit::Cleared cleared = audit::clear_leftovers(i.target);
    for (const std::string& name : cleared.removed) i.cleared += "--into: removed " + name + ", left by an interrupted run\n";
    for (const std::string& line : cleared.notes) i.cleared += "--into: " + line + "\n";
    if (!cleared.removed.empty()) i.folder = package::discover(c.into, *package::layout_choice_named(c.layout));
    return i;
  } catch (const Trouble& t) {
    throw Trouble(std::string("--into: ") + t.what());
  }
}

std::string add_into(Into& into, const std::string& name, const std::string& input, const std::string& answer) {
  if (!check_input(input, into.target.bounds).valid()) {
    throw Trouble("the input found is not valid under the bounds of " + into.where + "; nothing was written");
  }
  const audit::Added a = audit::add_test(into.folder, into.target, input, answer, {name}, "hopsuite hunt");
  std::string s = "added to " + into.folder.path + ": " + a.input + " and " + a.answer +
                  (a.description.empty() ? "" : " (described in " + a.description + ")") + ", killing " + name + "\n";
  if (!a.test_line.empty()) {
    s += "  copy it into the package as " + a.name + " and add to problem.xml as test " + std::to_string(a.index) +
         ": " + a.test_line + "\n";
  }
  return s;
}

// Confirms the difference with the executables (unless --no-confirm),
// writes the input to --out and adds it as a test to --into (only once
// confirmed), adding to `s` what came of each; the status.
int confirm_and_keep(const HuntCommand& c, const Judged& judged, std::optional<Into>& into, const std::string& input,
                     const Outcome& reference, const Outcome& got, double seconds_used, std::string& s) {
  int result = kDone;
  if (!c.no_confirm) {
    const std::string bin = bin_folder(c.bin);
    // Within what is left of --seconds (at least a second), for all runs together.
    const double seconds = c.max_seconds > 0 ? std::max(1.0, c.max_seconds - seconds_used) : 120;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // A solution already ran as a process: only hopheap's answer is left to confirm.
    std::vector<std::pair<const Program*, const Outcome*>> runs{{&reference_program(), &reference}};
    if (judged.program) runs.emplace_back(judged.program, &got);
    const std::string trouble = confirm(bin, runs, input, deadline);
    if (trouble.empty()) {
      s += judged.program ? "confirmed by the executables in " + bin + "\n"
                          : "hopheap's answer confirmed by its executable in " + bin + "\n";
    } else {
      s += "NOT CONFIRMED by the executables:\n" + trouble;
      result = kTrouble;
    }
  }
  if (!c.out.empty()) {
    try {
      check_new_file(c.out);  // again: it may have appeared during the search
      write_new_file(folder_of(c.out), name_in_folder(c.out), input);
    } catch (const Trouble& t) {
      emit(s);
      throw Trouble(std::string("--out: ") + t.what());
    }
    s += "written to " + c.out + "\n";
  }
  if (into) {
    if (result != kDone) {
      s += "--into: nothing added, as the difference was not confirmed\n";
    } else {
      try {
        s += add_into(*into, judged.name, input, reference.out);
      } catch (const Trouble& t) {
        emit(s);
        throw Trouble(std::string("--into: ") + t.what());
      }
    }
  }
  return result;
}

std::string speed(std::uint64_t tests, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(tests) / seconds : 0.0;
  char line[96];
  std::snprintf(line, sizeof line, rate < 10 ? "%.1f s, %.1f tests a second" : "%.1f s, %.0f tests a second", seconds,
                rate);
  return plural(static_cast<std::int64_t>(tests), "test", "tests") + " in " + line + "\n";
}

int run_hunt(HuntCommand& c) {
  Judged judged = judged_named(c.program);
  std::string notes = settle_bounds(c, judged.program, c.hunt.bounds);
  std::optional<Into> into = into_of(c);
  if (into) notes += into->cleared + fit_into(c, into->target, into->where, c.hunt.bounds);
  if (judged.named) {
    solutions::isolate(sandbox_mode_named(c.sandbox));
    judged.solution = solutions::prepare(*judged.named, solutions::default_cache_dir());
  }
  // A setter's solution is judged as the audit judges it: a difference in
  // whitespace alone is no finding there.
  if (c.compare.empty()) c.compare = judged.program ? "exact" : "tokens";
  const Judge judge = judged.program ? Judge(*judged.program, compare_named(c.compare)) : Judge(compare_named(c.compare));
  Progress progress(stderr_is_terminal());
  // Each test's cost is bounded, so looking at the clock after every test
  // keeps --seconds a hard limit.
  const auto out_of_time = [&] { return c.max_seconds > 0 && progress.seconds() >= c.max_seconds; };
  // A solution's run ends at --timeout, or at the deadline when that comes
  // first; a run the deadline cut short says nothing.
  const auto run_solution = [&](std::string_view input) -> std::optional<Outcome> {
    Limits limits = c.limits;
    bool cut = false;
    if (c.max_seconds > 0) {
      const double left = c.max_seconds - progress.seconds();
      if (left <= 0) return std::nullopt;
      cut = left < limits.seconds;
      limits.seconds = std::min(limits.seconds, left);
    }
    Outcome o = solutions::run_solution(*judged.solution, input, "", limits);
    if (o.kind == OutcomeKind::missing || o.kind == OutcomeKind::cannot_start) {
      throw Trouble("cannot run " + judged.name + ": " + o.reason);
    }
    if (cut && o.kind == OutcomeKind::timeout) return std::nullopt;
    return o;
  };
  Hunt hunt = judged.program ? Hunt(judge, c.hunt) : Hunt(judge, run_solution, c.hunt);
  const bool found = search(hunt, c, progress, out_of_time);
  const double search_seconds = progress.seconds();
  const std::string rate = judged.program ? "" : speed(hunt.tests(), search_seconds);
  const std::string against = judged.name + " against hopheap (compare: " + compare_name(judge.mode()) + ", seed " +
                              std::to_string(c.hunt.seed) + ")";
  if (!found) {
    emit(notes + nothing_found(hunt, judge, judged.name, against) + rate);
    return kNegative;
  }

  const Problem original = hunt.last();
  const Problem minimal = hunt.shrunk(original, out_of_time);
  const bool cut_short = out_of_time();
  Outcome reference, got;
  hunt.recalled(minimal, &reference, &got);
  const std::string input = to_text(minimal);
  std::string s = notes + difference_text(hunt, judge, judged.name, against, original, minimal, cut_short, reference, got) + rate;
  const int result = confirm_and_keep(c, judged, into, input, reference, got, progress.seconds(), s);
  emit(s);
  return result;
}

}  // namespace

void add_hunt(CLI::App& app, int& status) {
  auto c = std::make_shared<HuntCommand>();
  CLI::App* cmd = app.add_subcommand("hunt", "search for a small input on which a program differs from hopheap");
  cmd->footer(wrap(
      "Random testing of one program against the reference hopheap, both run in memory, on "
      "small random valid inputs (acyclic, vertex numbers shuffled, 0 <= k <= n) until the two "
      "differ; then the input is shrunk (fewer edges, fewer vertices, smaller k, smaller and "
      "fewer distinct weights) while they still differ, confirmed through the real "
      "executables, and printed with both answers. Seeded and reproducible. For a reference "
      "solver a difference is a fault, reported as such. Exit status 0 when a difference was "
      "found (and confirmed), 1 when none was found, 2 on trouble. Bounds: each test is "
      "small, and the exhaustive solvers are held to the n their cost allows (subsettable "
      "costs " + std::string(cost_cap("subsettable").growth) + " steps and as much memory: n <= " +
      std::to_string(cost_cap("subsettable").max_n) + "; lexorders " + std::string(cost_cap("lexorders").growth) +
      " steps: n <= " + std::to_string(cost_cap("lexorders").max_n) +
      "), so one test takes well under a second and --seconds holds as a hard "
      "wall-clock limit over the search and the shrinking; the confirmation runs each "
      "executable once under the remaining time (at least 1 s) and a 2048 MiB memory limit. "
      "--min-n and --min-k keep the search, and the shrinking, away from trivial inputs.\n\n"
      "A setter's solution (PROGRAM a path: an executable, a .cpp or .cc source compiled once "
      "and cached, or a .py source; PATH=EXPECTED is taken too) runs as a process on every "
      "test, supervised, in an empty folder of its own, under --timeout and --memory, its answer "
      "compared by tokens unless --compare exact is given (as audit judges it); a run "
      "that fails (non-zero exit, crash, time or memory limit) differs too; -j runs it on that "
      "many tests at once, drawn in seed order, and the first difference in that order is the one "
      "reported and shrunk, whatever the timing. The report gives the tests run a second, and only "
      "hopheap's answer is confirmed by its executable.\n\n"
      "--into DIR adds the input found, with hopheap's answer, as a new test of DIR in its own "
      "layout and numbering, once the difference is confirmed: beside the tests of a flat "
      "folder; in a package's data/secret or the --group named (NN.in, NN.ans and NN.yaml "
      "naming what it kills); for a Polygon-style package in a new folder beside it, with the "
      "<test> line to add to problem.xml. The inputs are then drawn within the target's "
      "bounds. Nothing is ever written over a file."));
  cmd->add_option("program", c->program,
                  "the program to test: one of the fifteen, or a setter's solution PATH[=EXPECTED]")
      ->required();
  add_seed_option(cmd, c->hunt.seed, "seed of the random inputs");
  cmd->add_option("--compare", c->compare,
                  "exact: output bytes must be equal (a missing line end differs); tokens: "
                  "whitespace-separated tokens must be equal (default: exact for one of the fifteen, tokens "
                  "for a setter's solution)")
      ->check(CLI::IsMember({"exact", "tokens"}));
  add_whole_option(cmd, "--min-n", c->hunt.bounds.min_n, "smallest vertex count, also while shrinking", 1, 30);
  add_whole_option(cmd, "--max-n", c->hunt.bounds.max_n, "largest vertex count", 1, 30);
  add_whole_option(cmd, "--min-k", c->hunt.bounds.min_k, "smallest hop count, also while shrinking", 0, 30);
  add_whole_option(cmd, "--max-m", c->hunt.bounds.max_m, "largest edge count", 0, 1000);
  CLI::Option* min_weight =
      add_whole_option(cmd, "--min-weight", c->hunt.bounds.weights.min, "smallest weight", INT32_MIN, INT32_MAX);
  CLI::Option* max_weight = add_whole_option(cmd, "--max-weight", c->hunt.bounds.weights.max,
                                             "largest weight (below INF)", INT32_MIN, INT32_MAX);
  CLI::Option* unit = cmd->add_flag("--unit", c->hunt.bounds.weights.unit, "every weight is 1");
  add_whole_option(cmd, "--tests", c->max_tests, "give up after this many tests", 1, std::int64_t{1} << 50);
  cmd->add_option("--seconds", c->max_seconds,
                  "give up after this many seconds of wall-clock time, shrinking included "
                  "(0: no limit)")
      ->capture_default_str()
      ->check(seconds_or_zero());
  cmd->add_option("--out", c->out,
                  "write the input found to this new file (an existing file is never replaced)");
  CLI::Option* into = cmd->add_option("--into", c->into,
                                      "add the input found, with hopheap's answer, as a new test of this folder");
  add_layout_option(cmd, c->layout)->needs(into);
  CLI::Option* group =
      cmd->add_option("--group", c->group, "with --into a package: the group the new test joins (within its bounds)")
          ->needs(into);
  cmd->add_flag("--yes", c->yes, "with --group sample: add the test to the samples, which the statement shows")
      ->needs(group);
  add_timeout_option(cmd, c->limits.seconds, "seconds each run of a solution may take");
  add_memory_option(cmd, c->limits.memory_mib);
  cmd->add_option("--sandbox", c->sandbox,
                  "how a setter's solution is walled off: auto (in a bubblewrap sandbox where one can be built), "
                  "require (no run without one) or off")
      ->capture_default_str()
      ->check(CLI::IsMember({"auto", "require", "off"}));
  add_bin_option(cmd, c->bin);
  add_jobs_option(cmd, c->jobs)->description(
      "a solution's runs at once, on tests drawn in seed order; the first difference in that order is the one "
      "reported, whatever the timing (default: the number of cores)");
  cmd->add_flag("--no-confirm", c->no_confirm, "do not run the executables on the result");
  cmd->callback([c, &status, min_weight, max_weight, unit] {
    c->weights_given = min_weight->count() + max_weight->count() + unit->count() > 0;
    status = run_hunt(*c);
  });
}

}  // namespace hopsuite
