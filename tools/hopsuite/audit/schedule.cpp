// The audit's jobs: each test is one job that reads and validates it, then
// one job per program. Worker threads take jobs in order; a test's input is
// loaded by the first job that needs it and released by the last.
#include "hopsuite/audit/schedule.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string_view>
#include <mutex>
#include <thread>

#include "hopsuite/audit/judge.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/core/io.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"

namespace hopsuite::audit {

namespace {

// The whole file into `data` (its capacity reused): a test may be tens of
// megabytes, but never more than `cap`. Only a regular file, opened without
// waiting (a FIFO put in a test's place never blocks the audit), unless
// `any_file` (a pipe named on purpose, read once).
void read_file(const std::string& path, std::string& data, std::uint64_t cap, bool any_file = false) {
  std::size_t expected = 0;
  int fd = -1;
  if (any_file) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  } else {
    const OpenedFile f = open_regular_file(path);
    fd = f.fd;
    if (f.size > cap) {
      ::close(fd);
      throw input_too_large(path, cap);
    }
    expected = static_cast<std::size_t>(f.size);
  }
  data.clear();
  // Room for the whole file and the read that finds its end; more in steps
  // if the file grows meanwhile. Only the room of each read is cleared.
  for (;;) {
    if (data.size() > cap) {
      ::close(fd);
      throw input_too_large(path, cap);
    }
    const std::size_t at = data.size();
    const std::size_t spare = data.capacity() - at;
    const std::size_t room = at < expected ? expected - at + 4096 : spare > 0 ? std::min<std::size_t>(spare, 65536) : 65536;
    if (data.capacity() < at + room) data.reserve(std::max(at + room, 2 * data.capacity()));
    data.resize(at + room);
    const ssize_t got = ::read(fd, data.data() + at, room);
    data.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    if (got < 0) throw Trouble("cannot read " + path + ": " + std::strerror(error));
    return;
  }
}

// Buffers for the inputs, handed back when a test's runs are done and reused
// for the next: fresh pages cost more here than reading into warm ones.
class BufferPool {
 public:
  std::string take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    std::string b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(std::string b) {
    b.clear();
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(b));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// One test's input while its runs are pending.
struct Slot {
  std::once_flag loaded;
  std::string bytes;
  std::string path;        // empty for standard input
  bool read_once = false;  // a pipe or device: read once, every program gets the bytes
  std::string input_hash;  // SHA-256 of the bytes, when runs are stored
  std::atomic<std::size_t> left{0};
  // The file a program may read itself; empty when it gets the bytes.
  const std::string& file() const {
    static const std::string none;
    return read_once ? none : path;
  }
};

bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The programs in the order their jobs are handed out: first those that
// need nothing of the validation (with an executable that reads the file
// itself they start at once), then those run only up to a size, which wait
// for the facts.
struct JobOrder {
  std::vector<std::size_t> programs;
  std::size_t unlimited = 0;  // the first this many need no facts
};

JobOrder job_order(const ReferenceLimits& limits) {
  const auto all = hop::solvers::all_programs();
  JobOrder order;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!size_limited(all[i].name, limits)) order.programs.push_back(i);
  }
  order.unlimited = order.programs.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (size_limited(all[i].name, limits)) order.programs.push_back(i);
  }
  return order;
}

class Engine {
 public:
  Engine(std::shared_ptr<const package::Package> package, const Options& options, const Runner& runner)
      : folder_(*package), options_(options), runner_(runner), order_(job_order(options.reference_limits)),
        slots_(package->tests.size()) {
    const package::Package& folder = *package;
    const auto all = hop::solvers::all_programs();
    report_.package = std::move(package);
    report_.settings = {options.bounds.strict, options.compare, options.limits_kill, options.limits,
                        options.reference_limits, options.time};
    report_.bounds = options.bounds;
    report_.package_errors = folder.errors;
    for (const package::Group& g : folder.groups) {
      report_.groups.push_back({g, input::narrowed(options.bounds, g.narrowing), {}, {}, {}});
    }
    static_cast<TimeRules&>(report_.time) = options.time;
    for (const package::Submission& s : folder.submissions) {
      if (!s.supported) report_.unsupported.push_back(s);
    }
    report_.unsupported.insert(report_.unsupported.end(), options.unprepared.begin(), options.unprepared.end());
    std::stable_sort(report_.unsupported.begin(), report_.unsupported.end(),
                     [](const package::Submission& a, const package::Submission& b) { return a.path < b.path; });
    for (const solutions::Solution& s : options.solutions) {
      SolutionVerdict& v = report_.solutions.emplace_back();
      v.name = s.name;
      v.expected = s.named.expected;
    }
    report_.tests.resize(folder.tests.size());
    for (std::size_t t = 0; t < folder.tests.size(); ++t) {
      report_.tests[t].files = folder.tests[t];
      report_.tests[t].runs.resize(all.size());
      report_.tests[t].solution_runs.resize(options.solutions.size());
      slots_[t].path = input_path(folder, folder.tests[t]);
      slots_[t].read_once = folder.mode == package::Mode::listed && !slots_[t].path.empty() && !regular_file(slots_[t].path);
      slots_[t].left = per_test();
    }
    progress_.tests = folder.tests.size();
    progress_.jobs = folder.tests.size() * per_test();
    if (storing()) identify_programs();
  }

  Report run() {
    const std::size_t total = progress_.jobs;
    const unsigned workers =
        static_cast<unsigned>(std::clamp<std::size_t>(options_.jobs, 1, std::max<std::size_t>(total, 1)));
    ahead_ = workers;
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back([this] { work(); });
    work();
    for (std::thread& th : pool) th.join();
    if (failed_) std::rethrow_exception(failed_);
    if (folder_.mode == package::Mode::folder) find_identical();
    retime();
    report_.store_used = options_.store != nullptr;
    report_.runs_reused = reused_;
    report_.runs_made = made_;
    report_.time.retimed += retimed_before_;
    if (storing()) options_.store->trim();
    if (options_.before_judging) options_.before_judging(report_);
    judge(report_);
    return std::move(report_);
  }

 private:
  std::size_t per_test() const { return order_.programs.size() + options_.solutions.size() + 1; }

  // Runs are stored only of executables, which a hash of their bytes names.
  bool storing() const { return options_.store && !runner_.bin.empty(); }

  // What a stored run is filed under beside its input: each program by the
  // hash of its executable (empty: unreadable, never stored) and the
  // conditions of its runs. The time limit and its margin enter a
  // solution's, whose runs may be stopped by them.
  void identify_programs() {
    const auto hash_of = [](const std::string& path) {
      try {
        return folder::sha256_hex(read_input(path));
      } catch (const Trouble&) {
        return std::string();
      }
    };
    for (const Program& p : hop::solvers::all_programs()) {
      program_ids_.push_back(hash_of(executable_path(runner_.bin, p.name)));
    }
    for (const solutions::Solution& s : options_.solutions) {
      std::string id = hash_of(s.executable);
      for (const std::string& arg : s.args) id += id.empty() ? "" : " " + arg;
      solution_ids_.push_back(id);
    }
    // Exact, shortest forms: two limits never share a text.
    const auto exact = [](double v) {
      char buf[64];
      return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    const auto limits_text = [&](const Limits& l) {
      return "seconds " + exact(l.seconds) + ", memory " + std::to_string(l.memory_mib) + " MiB, output " +
             std::to_string(l.output_cap) + " bytes";
    };
    const std::string compare = std::string(", compare ") + (options_.compare == Compare::exact ? "exact" : "tokens");
    conditions_ = limits_text(runner_.limits) + compare;
    solution_conditions_ = limits_text(runner_.solution_limits) + compare + ", time limit " +
                           (options_.time.seconds ? exact(*options_.time.seconds) : "none") + " x " +
                           exact(options_.time.time_limit_to_tle);
  }

  // A run near the time limit, which retime() makes again alone.
  bool near_limit(const Run& r) const {
    if (!options_.time.seconds || options_.retime_runs == 0 || !r.started) return false;
    const double limit = *options_.time.seconds;
    // A run stopped at a limit is TLE however often it runs.
    return r.outcome.kind != OutcomeKind::timeout && r.outcome.cpu_seconds > limit / 2 && r.outcome.cpu_seconds < limit * 2;
  }

  std::string key_of(const std::string& id, const Slot& slot, const std::string& conditions) const {
    if (!storing() || id.empty() || slot.input_hash.empty()) return {};
    return run_key(id, slot.input_hash, conditions);
  }

  // The stored run when there is one and it may be taken; else the run is
  // made and kept (one near the limit once it is timed again alone).
  template <class Make>
  void made_or_stored(Run& run, const std::string& key, bool take, const Make& make) {
    if (!key.empty() && take && !options_.fresh) {
      if (std::optional<StoredRun> stored = options_.store->find(key)) {
        run.outcome = std::move(stored->outcome);
        run.retimed = stored->retimed;
        run.reused = true;
        ++reused_;
        retimed_before_ += run.retimed ? 1 : 0;
        return;
      }
    }
    run.outcome = make();
    ++made_;
    if (!key.empty() && storable(run.outcome) && !near_limit(run)) options_.store->keep(key, {run.outcome, false});
  }

  // Job j's test and place in it (0: its load). Each test's load is handed
  // out `ahead_` tests before its runs: while the runs of one test go on, or
  // are taken from the store at once, other workers read and validate the
  // next tests, instead of all waiting for one test's load after another.
  std::pair<std::size_t, std::size_t> job_at(std::size_t j) const {
    const std::size_t tests = slots_.size(), runs = per_test() - 1;
    const std::size_t first = std::min(ahead_, tests);
    if (j < first) return {j, 0};
    j -= first;
    // Tests whose runs come with a later test's load.
    const std::size_t with_load = tests - first;
    if (j < with_load * (runs + 1)) {
      const std::size_t t = j / (runs + 1), r = j % (runs + 1);
      return r == 0 ? std::pair{t + first, std::size_t{0}} : std::pair{t, r};
    }
    j -= with_load * (runs + 1);
    return {with_load + j / runs, 1 + j % runs};
  }

  void work() {
    const std::size_t total = progress_.jobs;
    for (std::size_t j; (j = next_.fetch_add(1)) < total;) {
      const auto [t, at] = job_at(j);
      try {
        if (at == 0) {
          std::call_once(slots_[t].loaded, [this, t] { load(t); });
        } else {
          run_one(t, at - 1);
        }
      } catch (...) {
        std::lock_guard lock(failed_mutex_);
        if (!failed_) failed_ = std::current_exception();
        next_ = total;  // stop handing out jobs
      }
      finish_job(t);
    }
  }

  void load(std::size_t t) {
    TestRecord& rec = report_.tests[t];
    Slot& slot = slots_[t];
    std::string bytes = buffers_.take();
    if (slot.path.empty()) {
      bytes = read_input("-", options_.max_input_bytes);
    } else {
      read_file(slot.path, bytes, options_.max_input_bytes, slot.read_once);
    }
    if (rec.files.answer) {
      std::string answer;
      read_file(answer_path(folder_, rec.files), answer, options_.max_input_bytes);
      rec.answer_bytes = std::move(answer);
    }
    validate(rec, bytes, bounds_of(rec.files), options_.keep_problem_max_n, options_.keep_problem_max_m);
    rec.input_size = bytes.size();
    rec.input_hash = std::hash<std::string_view>{}(bytes);
    if (storing()) slot.input_hash = folder::sha256_hex(bytes);
    slot.bytes = std::move(bytes);
  }

  // Tests whose inputs have the same size and hash are read again and
  // compared byte for byte: a hash alone would only say "probably".
  void find_identical() {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> by_hash;
    for (std::size_t t = 0; t < report_.tests.size(); ++t) {
      by_hash[{report_.tests[t].input_size, report_.tests[t].input_hash}].push_back(t);
    }
    std::vector<std::vector<std::size_t>> sets;
    for (const auto& [key, tests] : by_hash) {
      if (tests.size() < 2) continue;
      std::vector<std::string> bytes(tests.size());
      for (std::size_t i = 0; i < tests.size(); ++i) {
        read_file(slots_[tests[i]].path, bytes[i], options_.max_input_bytes);
      }
      std::vector<bool> placed(tests.size());
      for (std::size_t i = 0; i < tests.size(); ++i) {
        if (placed[i]) continue;
        std::vector<std::size_t> same{tests[i]};
        for (std::size_t j = i + 1; j < tests.size(); ++j) {
          if (!placed[j] && bytes[j] == bytes[i]) {
            placed[j] = true;
            same.push_back(tests[j]);
          }
        }
        if (same.size() > 1) sets.push_back(std::move(same));
      }
    }
    std::sort(sets.begin(), sets.end());
    for (const std::vector<std::size_t>& set : sets) {
      std::vector<std::string>& names = report_.identical.emplace_back();
      for (std::size_t t : set) names.push_back(report_.tests[t].files.name);
    }
  }

  // A test of a group is held to the group's bounds.
  const input::Bounds& bounds_of(const package::TestFiles& t) const {
    for (const GroupReport& g : report_.groups) {
      if (g.group.name == t.group) return g.bounds;
    }
    return options_.bounds;
  }

  void run_one(std::size_t t, std::size_t place) {
    if (place >= order_.programs.size()) return run_solution(t, place - order_.programs.size());
    const std::size_t i = order_.programs[place];
    const Program& program = hop::solvers::all_programs()[i];
    Slot& slot = slots_[t];
    Run& run = report_.tests[t].runs[i];
    // A stored run is found by the input's hash: the input is read first.
    if (runner_.reads_files && !slot.file().empty() && place < order_.unlimited && !storing()) {
      run.outcome = runner_(program, Input{{}, slot.file()});
      ++made_;
    } else {
      std::call_once(slot.loaded, [this, t] { load(t); });
      run.started = worth_running(program.name, report_.tests[t].facts(), options_.reference_limits);
      if (run.started) {
        made_or_stored(run, key_of(storing() ? program_ids_[i] : std::string(), slot, conditions_), true,
                       [&] { return runner_(program, Input{slot.bytes, slot.file()}); });
      }
    }
    // A program that cannot start says nothing about the tests: the run stops.
    if (run.outcome.kind == OutcomeKind::missing || run.outcome.kind == OutcomeKind::cannot_start) {
      throw Trouble("cannot start " + std::string(program.name) + ": " + run.outcome.reason);
    }
  }

  void run_solution(std::size_t t, std::size_t s) {
    Slot& slot = slots_[t];
    std::call_once(slot.loaded, [this, t] { load(t); });
    Run& run = report_.tests[t].solution_runs[s];
    // An input outside the data model says nothing of a solution.
    run.started = report_.tests[t].valid();
    if (run.started) {
      // Kept either way: a later audit with --reuse-solutions may take them.
      made_or_stored(run, key_of(storing() ? solution_ids_[s] : std::string(), slot, solution_conditions_),
                     options_.reuse_solutions,
                     [&] { return runner_.run_solution(options_.solutions[s], Input{slot.bytes, slot.file()}); });
    }
  }

  // Parallel runs are for verdicts: a run whose CPU time is near the limit
  // is run again alone, nothing else running, and the median counts.
  // A stored run timed again alone before is taken as it is.
  void retime() {
    if (!options_.time.seconds || options_.retime_runs == 0) return;
    const auto near = [&](const Run& r) { return near_limit(r) && !(r.reused && r.retimed); };
    const auto all = hop::solvers::all_programs();
    std::string bytes;
    for (std::size_t t = 0; t < report_.tests.size(); ++t) {
      TestRecord& rec = report_.tests[t];
      const bool any = std::any_of(rec.runs.begin(), rec.runs.end(), near) ||
                       std::any_of(rec.solution_runs.begin(), rec.solution_runs.end(), near);
      if (!any) continue;
      if (slots_[t].read_once || slots_[t].path.empty()) continue;  // a pipe cannot be read again
      read_file(slots_[t].path, bytes, options_.max_input_bytes);
      const Input input{bytes, slots_[t].path};
      for (std::size_t i = 0; i < rec.runs.size(); ++i) {
        if (!near(rec.runs[i])) continue;
        median_of(rec.runs[i], [&] { return runner_(all[i], input); });
        keep_retimed(rec.runs[i], key_of(storing() ? program_ids_[i] : std::string(), slots_[t], conditions_));
      }
      for (std::size_t s = 0; s < rec.solution_runs.size(); ++s) {
        if (!near(rec.solution_runs[s])) continue;
        median_of(rec.solution_runs[s], [&] { return runner_.run_solution(options_.solutions[s], input); });
        keep_retimed(rec.solution_runs[s],
                     key_of(storing() ? solution_ids_[s] : std::string(), slots_[t], solution_conditions_));
      }
    }
  }

  template <class Again>
  void median_of(Run& run, const Again& again) {
    std::vector<double> cpu;
    for (unsigned i = 0; i < options_.retime_runs; ++i) cpu.push_back(again().cpu_seconds);
    std::sort(cpu.begin(), cpu.end());
    run.outcome.cpu_seconds = cpu[cpu.size() / 2];
    run.retimed = true;
    ++report_.time.retimed;
  }

  void keep_retimed(const Run& run, const std::string& key) {
    if (!key.empty() && storable(run.outcome)) options_.store->keep(key, {run.outcome, true});
  }

  void finish_job(std::size_t t) {
    const bool test_done = slots_[t].left.fetch_sub(1) == 1;
    if (test_done) buffers_.give(std::move(slots_[t].bytes));
    const std::size_t jobs_done = jobs_done_.fetch_add(1) + 1;
    const std::size_t tests_done = tests_done_.fetch_add(test_done ? 1 : 0) + (test_done ? 1 : 0);
    if (!options_.on_progress) return;
    Progress p = progress_;
    p.jobs_done = jobs_done;
    p.tests_done = tests_done;
    options_.on_progress(p);
  }

  const package::Package& folder_;
  const Options& options_;
  const Runner& runner_;
  const JobOrder order_;
  Report report_;
  std::vector<Slot> slots_;
  BufferPool buffers_;
  Progress progress_;
  std::size_t ahead_ = 1;  // tests loaded ahead of the runs (job_at)
  std::atomic<std::size_t> next_{0}, jobs_done_{0}, tests_done_{0};
  std::vector<std::string> program_ids_, solution_ids_;  // when storing: table order, and as options_.solutions
  std::string conditions_, solution_conditions_;
  std::atomic<std::size_t> reused_{0}, made_{0}, retimed_before_{0};
  std::mutex failed_mutex_;
  std::exception_ptr failed_;
};

}  // namespace

void validate(TestRecord& t, std::string_view input, const input::Bounds& bounds, std::int32_t keep_max_n,
              std::size_t keep_max_m) {
  constexpr std::size_t kKeep = 20;
  const input::Checked c = input::check_input(input, bounds, kKeep, false);
  t.n = c.n;
  t.m = c.m;
  t.k = c.k;
  t.unit_weights = c.unit_weights;
  t.min_weight = c.min_weight;
  t.max_weight = c.max_weight;
  t.problems = c.violations;
  t.more_problems = static_cast<std::size_t>(c.total - c.violations.size());
  t.problem.reset();
  if (c.n && c.m && *c.n <= keep_max_n && *c.m >= 0 && static_cast<std::size_t>(*c.m) <= keep_max_m) {
    // Any numbers at all: a small invalid input is still worth a drawing.
    input::Bounds anything;
    anything.allow_cycles = true;
    anything.max_weight = INT32_MAX;
    t.problem = input::check_input(input, anything, 1, true).problem;
  }
}

namespace {

std::function<Outcome(const solutions::Solution&, const Input&)> solutions_under(const Limits& limits) {
  return [limits](const solutions::Solution& s, const Input& input) {
    return solutions::run_solution(s, input.bytes, input.path, limits);
  };
}

}  // namespace

Runner executables(const std::string& bin, const Limits& limits) { return executables(bin, limits, limits); }

Runner executables(const std::string& bin, const Limits& limits, const Limits& solution_limits) {
  const auto run = [bin, limits](const Program& p, const Input& input) {
    const std::string exe = executable_path(bin, p.name);
    return input.path.empty() ? run_supervised(exe, p.name, input.bytes, limits)
                              : run_supervised_on_file(exe, p.name, input.path, limits);
  };
  return {run, true, solutions_under(solution_limits), bin, limits, solution_limits};
}

Runner in_memory() {
  return {[](const Program& p, const Input& input) {
            const auto start = std::chrono::steady_clock::now();
            Outcome o = outcome_in_memory(p, input.bytes);
            o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            o.cpu_seconds = o.seconds;
            return o;
          },
          false, solutions_under(Limits{})};
}

Report run_audit(std::shared_ptr<const package::Package> folder, const Options& options, const Runner& runner) {
  return Engine(std::move(folder), options, runner).run();
}

Report run_audit(const package::Package& folder, const Options& options, const Runner& runner) {
  return run_audit(std::make_shared<const package::Package>(folder), options, runner);
}

}  // namespace hopsuite::audit
