/*
 * Puts a package's own validators and checker to the test and turns what they say into counts and
 * holes in the report. build_package_programs prepares each program of the folder.
 * check_solution_answers then lets the checker judge what solutions printed, and
 * audit_package_programs tries validators on tests, probes and invalid cases, and the checker on
 * right and wrong outputs. Both queue closures that write to a slot of their own, hand them to
 * run_all, and read the slots once it has joined its threads, so the slots need no lock. The audit
 * counts verdicts left by check_solution_answers, so that one has to run first for them to show.
 */
#include "hopsuite/audit/package_programs.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/input/probes.hpp"
#include "hopsuite/input/validate.hpp"
#include "hopsuite/package/files.hpp"
#include "solvers/programs.hpp"

namespace hopsuite::audit {

namespace {

using package::Convention;
using package::ProgramKind;

// A base larger than this is no input a setter pastes into a test.
constexpr std::size_t kMostBaseBytes = 4096;

// Runs every task, `jobs` at a time; the first Trouble stops the rest and is thrown.
void run_all(std::vector<std::function<void()>>& tasks, unsigned jobs) {
  // Workers draw indexes from this one counter, so no task runs twice. It may end above the number
  // of tasks, which the loop condition allows for.
  std::atomic<std::size_t> next{0};
  std::exception_ptr failed;
  std::mutex lock;
  const auto work = [&] {
    for (std::size_t i; (i = next++) < tasks.size();) {
      try {
        tasks[i]();
      } catch (...) {
        // Several workers can fail at once; the lock lets one exception in and the later ones are
        // dropped.
        const std::lock_guard<std::mutex> guard(lock);
        if (!failed) failed = std::current_exception();
        // Pushing the counter to the end makes each worker leave at its next draw. Tasks already
        // under way still finish.
        next = tasks.size();
      }
    }
  };
  // Zero jobs becomes one worker, and there are no more workers than tasks: 8 jobs for 3 tasks
  // give 3. The inner max matters for an empty list, since clamp needs its upper bound to be no
  // less than the lower.
  const unsigned workers = static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(tasks.size(), 1)));
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread is a worker too; with one worker no thread is
  // made.
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  // All threads must be joined before the rethrow, as they use this function's locals by
  // reference.
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

// What a validator said of one input.
struct Said {
  bool accepted = false;
  std::string message;
  double seconds = 0;
};

// What the program said: the last line of the file it wrote, else of its
// standard error; empty when it said nothing.
std::string words_of(const solutions::Called& c) {
  std::string said = c.said;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  // Line ends at the tail are gone by now, so "a\nb\n" gives "b" and not an empty last line.
  if (const std::size_t nl = said.rfind('\n'); nl != std::string::npos) said = said.substr(nl + 1);
  if (!said.empty()) return said;
  // A failure's reason is its last line of standard error, or says there was none.
  if (c.outcome.kind == OutcomeKind::failure && !c.outcome.reason.ends_with("without a message")) {
    return c.outcome.reason;
  }
  return "";
}

// Why a run gave no verdict of the program's contract: its exit status and
// words, or how the run ended.
std::string failure_of(const solutions::Called& c) {
  const std::string words = words_of(c);
  // A negative status is no exit code worth quoting, so the outcome's reason is the whole text.
  if (c.outcome.exit_status < 0) return c.outcome.reason;
  return "exit status " + std::to_string(c.outcome.exit_status) + (words.empty() ? "" : ": " + words);
}

// The arguments of a validator for a test of `group` (or a probe of it).
std::vector<std::string> validator_args(const package::PackageProgram& p, const package::Group* group,
                                        const std::optional<package::ProgramArgs>& own) {
  // The testlib convention passes the group by name and leaves both the test's own arguments and
  // the group's unused. A group with an empty name adds no --group.
  if (p.convention == Convention::testlib) {
    std::vector<std::string> args{"--testset", "tests"};
    if (group && !group->name.empty()) args.insert(args.end(), {"--group", group->name});
    return args;
  }
  // A test's own arguments replace those of its group; the two are not joined.
  if (own) return package::args_for(*own, p.name);
  return group ? package::args_for(group->validator_args, p.name) : std::vector<std::string>{};
}

// Runs one validator on one input. Acceptance is a single exit status, 42 for open_format and 0
// otherwise, so a crash counts as not accepted just like a rejection. The message is then the
// validator's last line or, if it gave none, how the run ended; an accepted input has no message.
Said validate_with(const BuiltProgram& v, std::string_view input, const std::vector<std::string>& args,
                   const Limits& limits) {
  solutions::Call call;
  call.args = args;
  call.input = input;
  const solutions::Called c = solutions::call_program(*v.runnable, call, limits);
  const int valid = v.report.program.convention == Convention::open_format ? 42 : 0;
  Said s;
  s.accepted = c.outcome.exit_status == valid;
  s.message = s.accepted ? "" : words_of(c);
  if (!s.accepted && s.message.empty()) s.message = failure_of(c);
  s.seconds = c.outcome.seconds;
  return s;
}

// What a checker said of one output: accepted, rejected, or its own failure.
enum class Judgement { accepted, rejected, failed };
// Starts as failed, so a result nobody filled in is not taken for a verdict.
struct Checked {
  Judgement judgement = Judgement::failed;
  std::string message;
  double seconds = 0;
};

// Runs the checker on one output in the way its convention expects. A testlib checker gets the
// output as a file, with the paths in the order input, output, answer, and `args` is not used.
// Otherwise the output comes on standard input, the paths are input, answer and feedback folder,
// and `args` follow them. Swapping the order of the paths would make the checker judge the answer
// against the output.
Checked check_with(const BuiltProgram& c, std::string_view input, std::string_view answer, std::string_view output,
                   const std::vector<std::string>& args, const Limits& limits) {
  solutions::Call call;
  call.files = {{"input", std::string(input)}, {"answer", std::string(answer)}};
  const bool testlib = c.report.program.convention == Convention::testlib;
  if (testlib) {
    call.files.emplace_back("output", std::string(output));
    call.args = {std::string(solutions::kWorkFolder) + "/input", std::string(solutions::kWorkFolder) + "/output",
                 std::string(solutions::kWorkFolder) + "/answer"};
  } else {
    call.folders = {"feedback"};
    call.args = {std::string(solutions::kWorkFolder) + "/input", std::string(solutions::kWorkFolder) + "/answer",
                 std::string(solutions::kWorkFolder) + "/feedback/"};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.input = output;
    // The checker's message is fetched from the feedback folder, where words_of prefers it to
    // standard error.
    call.read_back = "feedback/judgemessage.txt";
  }
  const solutions::Called run = solutions::call_program(*c.runnable, call, limits);
  Checked k;
  k.seconds = run.outcome.seconds;
  const int status = run.outcome.exit_status;
  if (testlib) {
    // 7: partial points, which a right answer never gets and a wrong one may.
    k.judgement = status == 0 ? Judgement::accepted
                  : status == 1 || status == 2 || status == 7 ? Judgement::rejected
                                                              : Judgement::failed;
  } else {
    // Zero is a failure here, not an acceptance: a checker of this convention has to say 42 or 43.
    k.judgement = status == 42 ? Judgement::accepted : status == 43 ? Judgement::rejected : Judgement::failed;
  }
  // A failed run is described by its status as well, since the checker's words alone would not
  // show that it gave no verdict.
  k.message = k.judgement == Judgement::failed ? failure_of(run) : words_of(run);
  // Status 3 is testlib's own fail verdict, so the message names it instead of quoting the number.
  if (testlib && status == 3) k.message = "fail" + (words_of(run).empty() ? "" : ": " + words_of(run));
  return k;
}

std::string read_case(const std::string& root, const std::string& rel, std::uint64_t most) {
  return read_input(package::join_path(root, rel), most);
}

// The answer file a judge gives the checker, and the right answer's value,
// on a test where both are known right; none otherwise.
struct RightAnswer {
  std::string file, value;
};
// Gives none for an invalid test, a test without a reference outcome, or one whose answer file is
// neither right nor untidy, because a checker cannot be blamed when the answer it was given is in
// doubt. `value` comes from the reference even where the package has a file, so the probes are
// built from plain tokens while the checker still sees the package's own bytes.
std::optional<RightAnswer> right_answer(const TestRecord& t) {
  const Outcome* ref = t.reference();
  if (!t.valid() || !ref) return std::nullopt;
  RightAnswer a;
  a.value = joined_tokens(ref->out);
  if (t.answer_bytes) {
    if (t.answer_status != AnswerStatus::right && t.answer_status != AnswerStatus::untidy) return std::nullopt;
    a.file = *t.answer_bytes;
  } else {
    a.file = ref->out;
  }
  return a;
}

// The inside probes speak of a bound only where one is given: the package's
// own bounds may be narrower than the data model's, which hopsuite then
// does not know.
bool bound_given(input::ProbeKind kind, const input::Bounds& b) {
  // A default Bounds carries the data model's limits, so a bound equal to its default counts as
  // not given, even if the package states that same number.
  const input::Bounds model;
  switch (kind) {
    case input::ProbeKind::n_at_max: return b.max_n != model.max_n;
    case input::ProbeKind::m_at_max: return b.max_m != model.max_m;
    case input::ProbeKind::k_at_min: return b.min_k != model.min_k;
    case input::ProbeKind::k_at_max: return b.max_k != model.max_k;
    case input::ProbeKind::weight_at_min: return b.min_weight != model.min_weight;
    case input::ProbeKind::weight_at_max: return b.max_weight != model.max_weight;
    default: return true;
  }
}

std::string built_text(const solutions::Solution& s, Convention convention) {
  std::string how;
  if (s.language == "cpp") {
    how = "C++";
  } else if (s.language == "c") {
    how = "C";
  } else if (s.language == "python3") {
    how = "Python 3";
  } else if (s.language == "java") {
    how = "Java";
  } else if (s.language == "kotlin") {
    how = "Kotlin";
  } else {
    // Any other language is told apart by its arguments: none means the file is run as it is.
    how = s.args.empty() ? "an executable" : "its build and run scripts";
  }
  return how + (convention == Convention::testlib ? ", compiled with the package's resources" : "");
}

// A probe's or an output's hole shows near many tests alike: one is shown,
// the smallest, naming the others.
std::vector<Hole> merged(std::vector<Hole> holes) {
  // Holes of the four alike kinds are joined when kind and `what` agree; others are kept one by
  // one. Say three alike holes come from t1, t2 and t3 with 40, 10 and 20 bytes of input and
  // output: the one from t2 is shown and its `also` lists t1 and t3. On equal size the earlier one
  // stays.
  std::vector<Hole> out;
  std::vector<std::vector<std::string>> places;  // of each hole kept, every place in order
  std::map<std::pair<HoleKind, std::string>, std::size_t> first;
  for (Hole& h : holes) {
    const bool alike = h.kind == HoleKind::accepts_invalid_probe || h.kind == HoleKind::rejects_valid_probe ||
                       h.kind == HoleKind::accepts_wrong_output || h.kind == HoleKind::rejects_right_output;
    // The index is taken before the push below, so it is the very place the hole will have in
    // `out`.
    const auto [at, fresh] = first.try_emplace({h.kind, h.what}, out.size());
    if (!alike || fresh) {
      // `where` must be copied before the hole is moved on the next line. `places` grows in step
      // with `out`, one list for each hole kept.
      places.push_back({h.where});
      out.push_back(std::move(h));
      continue;
    }
    places[at->second].push_back(h.where);
    Hole& kept = out[at->second];
    // This overwrites the kept hole's `where` too, which is why the places are gathered apart and
    // `also` is filled in at the end.
    if (h.input.size() + h.output.size() < kept.input.size() + kept.output.size()) kept = std::move(h);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const std::string& where : places[i]) {
      if (where != out[i].where) out[i].also.push_back(where);
    }
  }
  return out;
}

}  // namespace

// Gives the first checker that was built, or null. The pointer goes into `programs`, so it holds
// only while that vector is left unchanged.
const BuiltProgram* PackagePrograms::checker() const {
  for (const BuiltProgram& p : programs) {
    if (p.report.program.kind == ProgramKind::checker && p.runnable) return &p;
  }
  return nullptr;
}

// Each program of the folder gets an entry in the same order, also when it is not to be run or
// does not build; then it has a reason in `not_run` and no `runnable`, which later steps test
// before using it. A Trouble ends the work on that one program, while any other exception leaves
// the function.
PackagePrograms build_package_programs(const package::Package& folder, const std::string& cache_dir, const Limits& limits,
                                       unsigned jobs, std::vector<std::string>& faults) {
  PackagePrograms built;
  built.limits = limits;
  built.jobs = jobs;
  built.root = folder.path;
  for (const package::PackageProgram& p : folder.programs) {
    BuiltProgram b;
    b.report.program = p;
    if (p.not_run) {
      b.report.not_run = *p.not_run;
      built.programs.push_back(std::move(b));
      continue;
    }
    const std::string path = package::join_path(folder.path, p.path);
    try {
      if (p.convention == Convention::testlib) {
        std::vector<std::pair<std::string, std::string>> resources;
        for (const std::string& r : p.resources) {
          if (!package::inside_package(r)) continue;
          // Resources are handed over under their bare file names, without the folders they lie
          // in.
          resources.emplace_back(std::filesystem::path(r).filename().string(),
                                 read_input(package::join_path(folder.path, r)));
        }
        b.runnable = solutions::prepare_generator(path, resources, cache_dir);
      } else {
        b.runnable = solutions::prepare({path}, cache_dir);
      }
      b.report.built = built_text(*b.runnable, p.convention);
    } catch (const Trouble& t) {
      // The reason goes to two places: the program's own report and the caller's list of faults.
      b.report.not_run = "it does not build: " + one_line(t.what());
      faults.push_back("the " + std::string(package::program_kind_name(p.kind)) + " " + p.path +
                       " does not build: " + one_line(t.what()));
    }
    built.programs.push_back(std::move(b));
  }
  return built;
}

// Lets the package's checker judge the output of each solution run that ended well, and stores the
// verdict in that run. Without a built checker or without solutions it returns early and leaves
// `checker_judges` as it was.
void check_solution_answers(const PackagePrograms& programs, const package::Package& folder, Report& report) {
  const BuiltProgram* checker = programs.checker();
  if (!checker || report.solutions.empty()) return;
  std::vector<std::function<void()>> tasks;
  for (TestRecord& t : report.tests) {
    if (!t.valid()) continue;
    const Outcome* ref = t.reference();
    // The package's answer file comes first, whatever its status, and the reference output stands
    // in where there is none. A test with neither is passed over.
    const std::string* answer = t.answer_bytes ? &*t.answer_bytes : ref ? &ref->out : nullptr;
    if (!answer) continue;
    const package::Group* group = group_named(folder, t.files.group);
    // Arguments set on the test win over the group's, even when they are set to an empty list.
    const std::vector<std::string> args =
        t.files.checker_args ? *t.files.checker_args : group ? group->checker_args : std::vector<std::string>{};
    for (Run& r : t.solution_runs) {
      if (!r.started || !r.outcome.ok()) continue;
      // The task keeps pointers into `report.tests` and its runs, so neither may grow or shrink
      // before run_all returns. `args` is copied because it dies with this turn of the loop.
      tasks.push_back([&programs, checker, test = &t, run = &r, answer, args] {
        // Read inside the task, so that only the inputs of running tasks are held in memory.
        const std::string input = read_case(programs.root, test->files.input, kDefaultMaxInputBytes);
        const Checked k = check_with(*checker, input, *answer, run->outcome.out, args, programs.limits);
        run->checker = CheckerSaid{k.judgement == Judgement::accepted   ? Judged::accepted
                                : k.judgement == Judgement::rejected ? Judged::wrong_answer
                                                                     : Judged::judge_error,
                                k.message};
      });
    }
  }
  run_all(tasks, programs.jobs);
  // Set after run_all, so an exception from a task leaves it unset.
  report.checker_judges = true;
}

// Makes outputs that a checker should accept or reject, from the right answer given as joined
// tokens. Outputs meant to be wrong go through `wrong`, which drops repeats.
std::vector<OutputProbe> output_probes(const std::string& answer, Compare compare,
                                       const std::vector<std::pair<std::string, std::string>>& variant_answers) {
  std::vector<OutputProbe> probes{{"the right answer", answer + "\n", true}};
  // Extra space is harmless only when tokens are compared; under another comparison these outputs
  // could not be called right.
  if (compare == Compare::tokens) {
    probes.push_back({"the right answer without a line end", answer, true});
    probes.push_back({"the right answer with two line ends", answer + "\n\n", true});
    probes.push_back({"the right answer after spaces", "  " + answer + "\n", true});
  }
  // Seeded with the right answer, so an output with the same tokens is not listed as wrong,
  // whatever its spacing.
  std::set<std::string> wrong_seen{answer};
  const auto wrong = [&](const std::string& what, const std::string& output) {
    if (wrong_seen.insert(joined_tokens(output)).second) probes.push_back({what, output, false});
  };
  std::int64_t value = 0;
  bool number = !answer.empty();
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // Digits with an optional leading minus count as a number; a lone "-" does not.
    if (!((answer[i] >= '0' && answer[i] <= '9') || (i == 0 && answer[i] == '-' && answer.size() > 1))) number = false;
  }
  // Up to 18 characters fit a 64-bit integer, which holds any 18-digit number, so neither stoll
  // nor the + 1 and - 1 below can overflow. Longer answers get no numeric probes.
  if (number && answer.size() <= 18) value = std::stoll(answer);
  if (number && answer.size() <= 18) {
    if (value != -1) {
      wrong("the right answer + 1", std::to_string(value + 1) + "\n");
      wrong("the right answer - 1", std::to_string(value - 1) + "\n");
      // For the answer 0 this repeats the line above, where 0 - 1 is also -1, and `wrong` drops
      // it.
      wrong("-1 where there is an answer", "-1\n");
    } else {
      wrong("an answer where there is none (-1)", "0\n");
      wrong("an answer where there is none (-1)", "1\n");
    }
  }
  for (const auto& [name, output] : variant_answers) wrong(name + "'s answer", output);
  probes.push_back({"an empty output", "", false});
  wrong_seen.insert("");
  // Catches a checker that stops reading early: for the answer 5 the output is "5 5", which such a
  // checker would accept.
  wrong("two numbers", answer + " " + answer + "\n");
  return probes;
}

// Works in three steps: queue every run, run them all, then read the results in a fixed order, so
// the report does not depend on which task ended first. With no programs it returns at once and
// leaves the report alone.
void audit_package_programs(const PackagePrograms& programs, const package::Package& folder, const Options& options,
                            Report& report) {
  if (programs.programs.empty()) return;
  std::vector<ProgramReport> out;
  std::vector<const BuiltProgram*> validators;
  for (const BuiltProgram& p : programs.programs) {
    out.push_back(p.report);
    if (p.report.program.kind == ProgramKind::input_validator && p.runnable) validators.push_back(&p);
  }
  const auto report_of = [&](const BuiltProgram* p) -> ProgramReport& {
    // `out` was filled in the order of `programs.programs`, so a program's offset there is its
    // index here. The pointer must come from that vector, not from a copy.
    return out[static_cast<std::size_t>(p - programs.programs.data())];
  };
  std::vector<std::function<void()>> tasks;
  const Limits& limits = programs.limits;

  // The validators on every test.
  struct TestRuns {
    std::string input;
    std::vector<Said> said;
  };
  // Empty without validators, so the loops over it, here and after the run, do nothing.
  std::vector<TestRuns> test_runs(validators.empty() ? 0 : report.tests.size());
  for (std::size_t i = 0; i < test_runs.size(); ++i) {
    test_runs[i].said.resize(validators.size());
    for (std::size_t v = 0; v < validators.size(); ++v) {
      // `i` and `v` are copied since they change before the task runs; the rest is captured by
      // reference and outlives run_all.
      tasks.push_back([&, i, v] {
        const TestRecord& t = report.tests[i];
        const std::string input = read_case(programs.root, t.files.input, options.max_input_bytes);
        test_runs[i].said[v] = validate_with(*validators[v], input,
                                             validator_args(validators[v]->report.program,
                                                            group_named(folder, t.files.group), t.files.validator_args),
                                             limits);
      });
    }
  }

  // The probes of every group, near its smallest valid test.
  struct ProbeRuns {
    const package::Group* group = nullptr;
    std::string where;
    input::Probe probe;
    std::vector<Said> said;
  };
  std::vector<ProbeRuns> probe_runs;
  if (!validators.empty()) {
    std::vector<std::pair<std::string, input::Bounds>> groups;
    for (const GroupReport& g : report.groups) groups.emplace_back(g.group.name, g.bounds);
    // Tests outside any group are treated as a group with an empty name and the report's overall
    // bounds, added only if there are such tests.
    if (std::any_of(report.tests.begin(), report.tests.end(), [](const TestRecord& t) { return t.files.group.empty(); })) {
      groups.emplace_back("", report.bounds);
    }
    for (const auto& [name, bounds] : groups) {
      const TestRecord* base = nullptr;
      for (const TestRecord& t : report.tests) {
        // Strictly smaller, so the first of several equally small tests is the base.
        if (t.files.group == name && t.valid() && (!base || t.input_size < base->input_size)) base = &t;
      }
      std::string base_input;
      // With no valid test, or a smallest one above the limit, the base stays empty and
      // make_probes is still called with the bounds.
      if (base && base->input_size <= kMostBaseBytes) base_input = read_case(programs.root, base->files.input, kMostBaseBytes);
      for (input::Probe& p : input::make_probes(base_input, bounds)) {
        // Drops only valid probes: a validator may rightly refuse a value at a bound the package
        // did not state, while the invalid probes are kept.
        if (p.valid && !bound_given(p.kind, bounds)) continue;
        probe_runs.push_back({group_named(folder, name), name, std::move(p), {}});
      }
    }
    for (std::size_t i = 0; i < probe_runs.size(); ++i) {
      probe_runs[i].said.resize(validators.size());
      for (std::size_t v = 0; v < validators.size(); ++v) {
        tasks.push_back([&, i, v] {
          probe_runs[i].said[v] =
              validate_with(*validators[v], probe_runs[i].probe.input,
                            validator_args(validators[v]->report.program, probe_runs[i].group, std::nullopt), limits);
        });
      }
    }
  }

  // The data/invalid_input cases.
  struct CaseRuns {
    std::string path, input;
    std::vector<Said> said;
  };
  std::vector<CaseRuns> case_runs;
  if (!validators.empty()) {
    for (const std::string& rel : folder.invalid_inputs) {
      // Read ahead of the run, unlike the tests, because the text is needed again afterwards for
      // the hole and for hopsuite's own check.
      case_runs.push_back({rel, read_case(programs.root, rel, options.max_input_bytes), std::vector<Said>(validators.size())});
    }
    for (std::size_t i = 0; i < case_runs.size(); ++i) {
      for (std::size_t v = 0; v < validators.size(); ++v) {
        tasks.push_back([&, i, v] {
          case_runs[i].said[v] =
              validate_with(*validators[v], case_runs[i].input,
                            validator_args(validators[v]->report.program, nullptr, std::nullopt), limits);
        });
      }
    }
  }

  // The checker on right and wrong outputs of every test.
  struct OutputRuns {
    std::size_t test = 0;
    RightAnswer answer;
    OutputProbe probe;
    Checked checked;
  };
  std::vector<OutputRuns> output_runs;
  const BuiltProgram* checker = programs.checker();
  if (checker) {
    const auto all = hop::solvers::all_programs();
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
      const TestRecord& t = report.tests[i];
      const std::optional<RightAnswer> right = right_answer(t);
      if (!right) continue;
      std::vector<std::pair<std::string, std::string>> variants;
      // `runs` is matched with the program list by position, and the shorter of the two ends the
      // loop.
      for (std::size_t p = 0; p < t.runs.size() && p < all.size(); ++p) {
        // A program that ended well but differs gives a believable wrong answer, harder on a
        // checker than a made-up number.
        if (t.runs[p].outcome.ok() && t.runs[p].against == Against::differs) {
          variants.emplace_back(std::string(all[p].name), t.runs[p].outcome.out);
        }
      }
      for (OutputProbe& probe : output_probes(right->value, report.settings.compare, variants)) {
        output_runs.push_back({i, *right, std::move(probe), {}});
      }
    }
    for (OutputRuns& one : output_runs) {
      // Pointers to the elements are taken only now that `output_runs` is complete; another
      // push_back could move them.
      tasks.push_back([&, run = &one] {
        OutputRuns& o = *run;
        const TestRecord& t = report.tests[o.test];
        const package::Group* group = group_named(folder, t.files.group);
        const std::vector<std::string> args =
            t.files.checker_args ? *t.files.checker_args : group ? group->checker_args : std::vector<std::string>{};
        const std::string input = read_case(programs.root, t.files.input, options.max_input_bytes);
        o.checked = check_with(*checker, input, o.answer.file, o.probe.output, args, limits);
      });
    }
  }

  // If a task throws, this throws too, and the report is still as it came in: all changes to it
  // follow below.
  run_all(tasks, programs.jobs);

  // What they said, program by program.
  ProgramReport* first = validators.empty() ? nullptr : &report_of(validators.front());
  for (std::size_t i = 0; i < test_runs.size(); ++i) {
    const TestRecord& t = report.tests[i];
    bool all_accept = true;
    for (std::size_t v = 0; v < validators.size(); ++v) {
      ProgramReport& pr = report_of(validators[v]);
      const Said& s = test_runs[i].said[v];
      ++pr.tests;
      pr.seconds += s.seconds;
      if (s.accepted) ++pr.tests_accepted;
      all_accept = all_accept && s.accepted;
      // A valid test is different: each validator that rejects it gets a hole of its own.
      if (!s.accepted && t.valid()) {
        pr.holes.push_back({HoleKind::rejects_valid_test, "a test", "", t.files.name, "", "", "", s.message});
      }
    }
    // The hole quotes the first problem hopsuite found, so a test without any listed problem
    // cannot be shown here.
    if (all_accept && !t.valid() && !t.problems.empty()) {
      first->holes.push_back({HoleKind::accepts_invalid_test, "a test", "", t.files.name, "", "", "",
                              "hopsuite: " + t.problems.front().message});
    }
  }
  for (const ProbeRuns& p : probe_runs) {
    bool all_accept = true;
    for (std::size_t v = 0; v < validators.size(); ++v) {
      ProgramReport& pr = report_of(validators[v]);
      const Said& s = p.said[v];
      pr.seconds += s.seconds;
      all_accept = all_accept && s.accepted;
      if (p.probe.valid) {
        ++pr.valid_given;
        if (s.accepted) {
          ++pr.valid_accepted;
        } else {
          pr.holes.push_back({HoleKind::rejects_valid_probe, std::string(input::probe_kind_name(p.probe.kind)), p.probe.rule,
                              p.where, p.probe.input, "", "", s.message});
        }
      } else {
        ++pr.invalid_given;
        // Counted for each validator alone. With two validators of which one rejects, the other
        // shows one fewer rejected than given, yet no hole arises.
        if (!s.accepted) ++pr.invalid_rejected;
      }
    }
    if (!p.probe.valid && all_accept) {
      first->holes.push_back({HoleKind::accepts_invalid_probe, std::string(input::probe_kind_name(p.probe.kind)),
                              p.probe.rule, p.where, p.probe.input, "", "", ""});
    }
  }
  for (const CaseRuns& c : case_runs) {
    bool all_accept = true;
    for (std::size_t v = 0; v < validators.size(); ++v) {
      ProgramReport& pr = report_of(validators[v]);
      pr.seconds += c.said[v].seconds;
      ++pr.invalid_given;
      if (!c.said[v].accepted) ++pr.invalid_rejected;
      all_accept = all_accept && c.said[v].accepted;
    }
    if (all_accept) {
      // A large case is named by its path alone; up to 4096 bytes the input is shown as well.
      first->holes.push_back({HoleKind::accepts_invalid_case, "a data/invalid_input case", "", c.path,
                              c.input.size() <= kMostBaseBytes ? c.input : "", "", "", ""});
    }
    // Only what even hopsuite's canonical layout accepts is surely valid.
    input::Bounds strict = options.bounds;
    strict.strict = true;
    if (input::check_input(c.input, strict, 1, false).valid()) {
      report.package_errors.push_back(c.path + " is no invalid input: hopsuite's own validator accepts it");
    }
  }
  if (checker) {
    ProgramReport& pr = report_of(checker);
    for (const OutputRuns& o : output_runs) {
      const TestRecord& t = report.tests[o.test];
      pr.seconds += o.checked.seconds;
      // The kind here is only a filler; both branches below set the real one on their copy.
      const Hole hole{HoleKind::fails, o.probe.what, "", t.files.name, "", o.probe.output, o.answer.value,
                      o.checked.message};
      if (o.probe.right) {
        ++pr.right_given;
        if (o.checked.judgement == Judgement::accepted) {
          ++pr.right_accepted;
        } else {
          Hole h = hole;
          // A checker that broke down has not judged the output, so that is told apart from a
          // wrong verdict.
          h.kind = o.checked.judgement == Judgement::failed ? HoleKind::fails : HoleKind::rejects_right_output;
          pr.holes.push_back(std::move(h));
        }
      } else {
        ++pr.wrong_given;
        // Not accepting is not enough: a checker that fails on a wrong output gets a hole and no
        // point for rejecting it.
        if (o.checked.judgement == Judgement::rejected) {
          ++pr.wrong_rejected;
        } else {
          Hole h = hole;
          h.kind = o.checked.judgement == Judgement::failed ? HoleKind::fails : HoleKind::accepts_wrong_output;
          pr.holes.push_back(std::move(h));
        }
      }
    }
    for (const TestRecord& t : report.tests) {
      for (const Run& r : t.solution_runs) pr.judged += r.checker ? 1u : 0u;
    }
  }
  // Merging comes after the counting, so the totals still cover each run while the list of holes
  // gets shorter.
  for (ProgramReport& p : out) p.holes = merged(std::move(p.holes));
  report.package_programs = std::move(out);
  for (const ProgramReport& p : report.package_programs) {
    // The status is only ever raised to 1 here, so a failure set by an earlier step stays.
    if (!p.holes.empty()) report.exit_status = 1;
  }
  if (!report.package_errors.empty()) report.exit_status = 1;
}

}  // namespace hopsuite::audit
