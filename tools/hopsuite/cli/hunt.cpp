// hopsuite hunt: random testing of one program against hopheap in memory,
// shrinking, and confirmation through the real executables.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/folder/new_file.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite {

namespace {

struct HuntCommand {
  std::string program;
  std::string compare = "exact";
  HuntOptions hunt;
  std::uint64_t max_tests = 2'000'000;
  double max_seconds = 0;
  std::string bin;
  std::string out;
  bool no_confirm = false;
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

// Runs both executables on the minimal input; empty when they wrote exactly
// what the in-memory runs wrote, otherwise what went wrong.
std::string confirm(const std::string& bin, const Program& target, const std::string& input,
                    const Outcome& reference, const Outcome& got, Clock::time_point deadline) {
  std::string trouble;
  for (const auto& [p, expect] : {std::pair{&reference_program(), &reference}, std::pair{&target, &got}}) {
    const std::string exe = executable_path(bin, p->name);
    if (!is_executable_file(exe)) {
      trouble += "  " + std::string(p->name) + " not found in " + bin +
                 " (build it, name its folder with --bin, or use --no-confirm)\n";
      continue;
    }
    // Both runs share one deadline.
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

const Program& target_named(const std::string& name) {
  const Program* target = program_named(name);
  if (!target) throw Trouble("unknown program " + escaped(name) + "; one of: " + program_list());
  if (target->name == kReference) {
    throw Trouble(std::string(kReference) + " is the reference; name another program");
  }
  return *target;
}

// Refuses bounds no valid input meets, caps n at what the target's cost
// allows, and keeps to unit weights where only they hold it. Returns the
// notes on what was changed.
std::string settle_bounds(const HuntCommand& c, const Program& target, SmallBounds& b) {
  if (b.weights.min > b.weights.max) throw Trouble("--min-weight is above --max-weight");
  if (b.weights.max >= hop::INF) {
    throw Trouble("--max-weight must stay below INF = 1073741823, or the inputs are not valid");
  }
  std::string notes;
  const CostCap cap = cost_cap(target.name);
  if (b.max_n > cap.max_n) {
    b.max_n = cap.max_n;
    notes += "(" + std::string(target.name) + " costs " + std::string(cap.growth) +
             " steps a test: n is capped at " + std::to_string(cap.max_n) + ")\n";
  }
  if (std::max(b.min_n, b.min_k) > b.max_n) {
    throw Trouble("--min-n and --min-k must not exceed the largest n, " + std::to_string(b.max_n) +
                  (b.max_n == cap.max_n ? " for " + std::string(target.name) : std::string()));
  }
  if (!c.out.empty()) {
    try {
      check_new_file(c.out);  // before the search, not after it
    } catch (const Trouble& t) {
      throw Trouble(std::string("--out: ") + t.what());
    }
  }
  if (held_on_unit_weights_only(target.name) && !b.weights.unit) {
    b.weights.unit = true;
    notes += "(" + std::string(target.name) + " is held to unit weights only: every weight is 1)\n";
  }
  return notes;
}

// Random tests until one differs (true), --tests run out or time is up.
template <class OutOfTime>
bool search(Hunt& hunt, const HuntCommand& c, Progress& progress, const OutOfTime& out_of_time) {
  bool found = false;
  while (hunt.tests() < c.max_tests && !out_of_time()) {
    if (hunt.step()) {
      found = true;
      break;
    }
    progress.tick(hunt.tests());
  }
  progress.done();
  return found;
}

std::string nothing_found(const Hunt& hunt, const Judge& judge, const std::string& against) {
  const std::string_view name = judge.target().name;
  std::string s = "no difference found: " + against + ", " +
                  plural(static_cast<std::int64_t>(hunt.tests()), "test", "tests") + "\n";
  const Kinship* kin = kinship_of(name);
  if (kin && kin->line_end_only && judge.mode() == Compare::tokens) {
    s += "note: " + std::string(name) + " runs exactly the computation of " + std::string(kin->twin) +
         " and only leaves out the line end; a token comparison never tells them apart (use "
         "--compare exact)\n";
  }
  return s;
}

// The difference found: where, the input shrunk to, both outcomes, and
// what the target had to write.
std::string difference_text(const Hunt& hunt, const Judge& judge, const std::string& against, const Problem& original,
                            const Problem& minimal, bool cut_short, const Outcome& reference, const Outcome& got) {
  const std::string_view name = judge.target().name;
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
  s += std::string(name) + ":" + std::string(width - name.size() - 1, ' ') + shown(got) + "\n";
  if (answers_existence(name)) {
    s += "(" + std::string(name) + " must write " + shown(expected_of(name, reference)) + " here)\n";
  }
  if (judge.mode() == Compare::exact && same(expected_of(name, reference), got, Compare::tokens)) {
    s += "note: the two differ only in whitespace (the line end); --compare tokens looks for a "
         "different value\n";
  }
  return s;
}

// Confirms the difference with the executables (unless --no-confirm) and
// writes the input to --out, adding to `s` what came of both; the status.
int confirm_and_keep(const HuntCommand& c, const Program& target, const std::string& input, const Outcome& reference,
                     const Outcome& got, double seconds_used, std::string& s) {
  int result = kDone;
  if (!c.no_confirm) {
    const std::string bin = bin_folder(c.bin);
    // Within what is left of --seconds (at least a second), for both runs together.
    const double seconds = c.max_seconds > 0 ? std::max(1.0, c.max_seconds - seconds_used) : 120;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const std::string trouble = confirm(bin, target, input, reference, got, deadline);
    if (trouble.empty()) {
      s += "confirmed by the executables in " + bin + "\n";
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
  return result;
}

int run_hunt(HuntCommand& c) {
  const Program& target = target_named(c.program);
  const std::string notes = settle_bounds(c, target, c.hunt.bounds);
  const Judge judge(target, compare_named(c.compare));
  Hunt hunt(judge, c.hunt);
  Progress progress(stderr_is_terminal());
  // Each test's cost is bounded, so looking at the clock after every test
  // keeps --seconds a hard limit.
  const auto out_of_time = [&] { return c.max_seconds > 0 && progress.seconds() >= c.max_seconds; };
  const bool found = search(hunt, c, progress, out_of_time);
  const std::string against = std::string(target.name) + " against hopheap (compare: " +
                              compare_name(judge.mode()) + ", seed " + std::to_string(c.hunt.seed) + ")";
  if (!found) {
    emit(notes + nothing_found(hunt, judge, against));
    return kNegative;
  }

  const Problem original = hunt.last();
  const Problem minimal = hunt.shrunk(original, out_of_time);
  const bool cut_short = out_of_time();
  Outcome reference, got;
  hunt.differs(minimal, &reference, &got);
  const std::string input = to_text(minimal);
  std::string s = notes + difference_text(hunt, judge, against, original, minimal, cut_short, reference, got);
  const int result = confirm_and_keep(c, target, input, reference, got, progress.seconds(), s);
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
      "--min-n and --min-k keep the search, and the shrinking, away from trivial inputs."));
  cmd->add_option("program", c->program, "the program to test")->required();
  add_seed_option(cmd, c->hunt.seed, "seed of the random inputs");
  cmd->add_option("--compare", c->compare,
                  "exact: output bytes must be equal (a missing line end differs); tokens: "
                  "whitespace-separated tokens must be equal")
      ->capture_default_str()
      ->check(CLI::IsMember({"exact", "tokens"}));
  add_whole_option(cmd, "--min-n", c->hunt.bounds.min_n, "smallest vertex count, also while shrinking", 1, 30);
  add_whole_option(cmd, "--max-n", c->hunt.bounds.max_n, "largest vertex count", 1, 30);
  add_whole_option(cmd, "--min-k", c->hunt.bounds.min_k, "smallest hop count, also while shrinking", 0, 30);
  add_whole_option(cmd, "--max-m", c->hunt.bounds.max_m, "largest edge count", 0, 1000);
  add_whole_option(cmd, "--min-weight", c->hunt.bounds.weights.min, "smallest weight", INT32_MIN, INT32_MAX);
  add_whole_option(cmd, "--max-weight", c->hunt.bounds.weights.max, "largest weight (below INF)", INT32_MIN, INT32_MAX);
  cmd->add_flag("--unit", c->hunt.bounds.weights.unit, "every weight is 1");
  add_whole_option(cmd, "--tests", c->max_tests, "give up after this many tests", 1, std::int64_t{1} << 50);
  cmd->add_option("--seconds", c->max_seconds,
                  "give up after this many seconds of wall-clock time, shrinking included "
                  "(0: no limit)")
      ->capture_default_str()
      ->check(seconds_or_zero());
  cmd->add_option("--out", c->out,
                  "write the input found to this new file (an existing file is never replaced)");
  add_bin_option(cmd, c->bin);
  cmd->add_flag("--no-confirm", c->no_confirm, "do not run the executables on the result");
  cmd->callback([c, &status] { status = run_hunt(*c); });
}

}  // namespace hopsuite
