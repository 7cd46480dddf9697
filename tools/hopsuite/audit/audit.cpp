// The audit engine: finding a folder's tests, running every program on each
// in parallel under the supervised runner, and judging the outcomes.
#include "hopsuite/audit/audit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::audit {

namespace fs = std::filesystem;

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The comparison is strict, so a file called just ".in" does not match and no test ends up with an
// empty name.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() > tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string join_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Opens and closes the file, so an unreadable test stops the audit before any run.
void must_be_readable(const std::string& path) {
  // O_NONBLOCK keeps the check from hanging on a named pipe that has no writer yet.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  ::close(fd);
}

// The whole file into `data` (its capacity reused): a test may be tens of megabytes.
void read_file(const std::string& path, std::string& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  struct stat st {};
  // Clearing leaves the capacity in place, which is what makes a pooled buffer worth passing in.
  data.clear();
  // Room for the whole file and the read that finds its end; more in steps
  // if the file grows meanwhile. Only the room of each read is cleared.
  const std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // A short read is normal, so the loop goes on until a read returns 0. For a 10000-byte file and
  // an empty buffer, the first pass makes room for 14096 bytes and reads 10000; the second finds
  // the end in the spare 4096 without growing the buffer.
  for (;;) {
    const std::size_t at = data.size();
    const std::size_t spare = data.capacity() - at;
    const std::size_t room = at < expected ? expected - at + 4096 : spare > 0 ? std::min<std::size_t>(spare, 65536) : 65536;
    // At least doubling the capacity keeps copying cheap when the size was unknown or the file
    // outgrew it.
    if (data.capacity() < at + room) data.reserve(std::max(at + room, 2 * data.capacity()));
    data.resize(at + room);
    const ssize_t got = ::read(fd, data.data() + at, room);
    // Cuts the string back to the bytes that really arrived; a failed read (-1) adds nothing.
    data.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (got < 0) throw Trouble("cannot read " + path + ": " + std::strerror(error));
    return;
  }
}

std::string read_file(const std::string& path) {
  std::string data;
  read_file(path, data);
  return data;
}

// A value the input check could not read leaves the InputFacts default in place.
InputFacts facts_of(const TestRecord& t) {
  InputFacts f;
  if (t.n) f.n = *t.n;
  if (t.k) f.k = *t.k;
  f.unit_weights = t.unit_weights;
  return f;
}

}  // namespace

// Compares digit runs by value and the rest byte by byte. Numbers are never converted, so a run of
// any length cannot overflow: without leading zeros the longer run is the larger, and equal
// lengths compare as text. "t2" comes before "t10" because "2" is shorter than "10".
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
      // A run of zeros alone has no other digit to find; the min turns npos into the run's length,
      // giving an empty view that sorts below any nonzero number.
      const std::string_view tx = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      const std::string_view ty = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (tx.size() != ty.size()) return tx.size() < ty.size();
      if (tx != ty) return tx < ty;
      // Equal values with different zero padding still need an order, or the two names would count
      // as equivalent: "1" goes before "01".
      if (x.size() != y.size()) return x.size() < y.size();
      i = ei;
      j = ej;
      continue;
    }
    // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One name has run out: the one with less left is a prefix of the other and goes first. Equal
  // names give false, as std::sort requires.
  return a.size() - i < b.size() - j;
}

// Works in passes: list the folder, pair inputs with answers, collect the leftovers, settle
// clashing names, sort, then open each file once. Trouble is thrown instead of returning a partial
// folder.
Folder discover(const std::string& dir) {
  Folder folder;
  folder.path = dir;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Trouble(dir + " is not a folder");
  std::set<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from ec, so an entry whose type cannot be read lands among the ignored ones and
    // does not end the listing.
    std::error_code e2;
    if (it->is_regular_file(e2)) {
      files.insert(name);
    } else {
      folder.ignored.push_back(name + (it->is_directory(e2) ? "/" : ""));
    }
  }
  // A failed step ends the loop just as the last entry does; this check tells the two apart.
  if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());

  std::set<std::string> used;
  for (const std::string& f : files) {
    TestFiles t;
    if (ends_with(f, ".in")) {
      t.name = f.substr(0, f.size() - 3);
      // The order gives .ans precedence. With 01.in, 01.ans and 01.out present, 01.ans becomes the
      // answer and 01.out is later listed as ignored.
      for (const char* ext : {".ans", ".out"}) {
        if (!t.answer && files.count(t.name + ext)) t.answer = t.name + ext;
      }
    } else if (all_digits(f)) {
      t.name = f;
      if (files.count(f + ".a")) t.answer = f + ".a";
    } else {
      continue;
    }
    t.input = f;
    used.insert(f);
    if (t.answer) used.insert(*t.answer);
    folder.tests.push_back(std::move(t));
  }
  // Leftovers can be told only after the pairing, since an answer file may sort before the input
  // that claims it.
  for (const std::string& f : files) {
    if (!used.count(f)) folder.ignored.push_back(f);
  }
  // 01.in and 01 both exist: their names would be the same, so each keeps its file name.
  std::map<std::string, int> seen;
  for (const TestFiles& t : folder.tests) ++seen[t.name];
  // The counts were taken before any renaming, so the second of two clashing tests still finds 2
  // under the shared name after the first has changed.
  for (TestFiles& t : folder.tests) {
    if (seen[t.name] > 1) t.name = t.input;
  }
  std::sort(folder.tests.begin(), folder.tests.end(),
            [](const TestFiles& a, const TestFiles& b) { return natural_less(a.name, b.name); });
  std::sort(folder.ignored.begin(), folder.ignored.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  for (const TestFiles& t : folder.tests) {
    must_be_readable(join_path(dir, t.input));
    if (t.answer) must_be_readable(join_path(dir, *t.answer));
  }
  return folder;
}

// Keeps the order given and accepts a repeated path. No answers are looked for, and listed = true
// later makes judge leave the answer status at none.
Folder listed_inputs(const std::vector<std::string>& paths) {
  Folder folder;
  folder.listed = true;
  bool stdin_taken = false;
  for (const std::string& path : paths) {
    if (path == "-") {
      // Standard input can be consumed once; a second test would find it already at its end.
      if (stdin_taken) throw Trouble("standard input (-) can be named only once");
      stdin_taken = true;
    } else {
      if (fs::is_directory(path)) throw Trouble(path + " is a folder (hopsuite audit takes a folder)");
      must_be_readable(path);
    }
    folder.tests.push_back({display_name(path), path, std::nullopt});
  }
  return folder;
}

std::string_view answer_status_name(AnswerStatus s) {
  switch (s) {
    case AnswerStatus::right: return "right";
    case AnswerStatus::wrong: return "wrong";
    case AnswerStatus::missing: return "missing";
    case AnswerStatus::unchecked: return "unchecked";
    case AnswerStatus::none: return "none";
  }
  return "unchecked";
}

std::string_view cell_name(Cell c) {
  switch (c) {
    case Cell::reference: return "reference";
    case Cell::agrees: return "agrees";
    case Cell::disagrees: return "disagrees";
    case Cell::not_held: return "not held";
    case Cell::limits: return "limits";
    case Cell::kills: return "kills";
    case Cell::same: return "same";
    case Cell::inseparable: return "inseparable";
    case Cell::invalid: return "invalid";
  }
  return "invalid";
}

// Null means there is no usable reference answer, either because that run is absent or because it
// did not succeed. The pointer leads into runs, so it must not be kept across a change to that
// vector.
const Outcome* TestRecord::reference() const {
  const std::size_t r = reference_index();
  return r < runs.size() && runs[r].outcome.ok() ? &runs[r].outcome : nullptr;
}

// False when the program's kinship marks a difference in the line end alone and the comparison
// looks at tokens: no test could then tell the two apart.
bool separable(std::string_view program, Compare mode) {
  const Kinship* kin = kinship_of(program);
  return !(kin && kin->line_end_only && mode == Compare::tokens);
}

// Replaces the facts and problems of an earlier check and leaves the runs alone. The facts are
// stored for an invalid input too, as far as the check could give them.
void validate(TestRecord& t, std::string_view input, const Bounds& bounds) {
  constexpr std::size_t kKeep = 20;
  const Checked c = check_input(input, bounds, kKeep, false);
  t.n = c.n;
  t.m = c.m;
  t.k = c.k;
  t.unit_weights = c.unit_weights;
  t.problems.clear();
  for (const Violation& v : c.violations) {
    t.problems.push_back(std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " + v.message);
  }
  // The total may exceed the violations returned: with 25 found and 20 returned, the last line
  // reads "... and 5 more problems".
  if (c.total > c.violations.size()) {
    t.problems.push_back("... and " + plural(static_cast<std::int64_t>(c.total - c.violations.size()),
                                              "more problem", "more problems"));
  }
}

namespace {

// Why a run gave no answer, in plain words.
std::string no_answer(const Outcome& o) {
  if (o.kind == OutcomeKind::failure) return "failed: " + o.reason;
  if (out_of_limits(o)) return "could not answer within the limits (" + o.reason + ")";
  return std::string(outcome_name(o.kind)) + ": " + o.reason;
}

// How a variant's answer stands against the reference answer, whatever the
// comparison: the note says what an exact and a token check each see.
std::string against_reference(const Outcome& reference, const Outcome& got) {
  if (!got.ok()) return no_answer(got);
  if (same(reference, got, Compare::exact)) return "same";
  if (!same(reference, got, Compare::tokens)) return "differs";
  // Here the tokens match but the bytes do not. Against a reference of "3\n", an output of "3"
  // lacks just the line end, while "3 \n" differs in other whitespace.
  return got.out + "\n" == reference.out ? "same value, no line end" : "same value, other whitespace";
}

// One cell of the kill matrix and its note.
void judge_run(const TestRecord& t, std::size_t i, Run& r, const Outcome* answer, Compare compare,
               const ReferenceLimits& reference_limits) {
  // Runs carry no program name: position i in a test's runs must belong to program i of
  // all_programs().
  const Program& p = hop::solvers::all_programs()[i];
  // Validity is settled first, so an invalid test can neither convict a reference program nor
  // credit a kill.
  if (!t.valid()) {
    r.cell = Cell::invalid;
    r.note = !r.not_run.empty() ? r.not_run : r.outcome.ok() ? "-" : no_answer(r.outcome);
  } else if (i == reference_index()) {
    // With no answer to compare, the reference is judged on its own outcome: running out of limits
    // is told apart from other failures, which count as a disagreement.
    r.cell = answer ? Cell::reference : out_of_limits(r.outcome) ? Cell::limits : Cell::disagrees;
    r.note = answer ? "reference" : out_of_limits(r.outcome) ? no_answer(r.outcome)
                                                             : "REFERENCE FAILED: " + no_answer(r.outcome);
  } else if (p.role == Role::reference) {
    // A program that did run can still be exempt on this test's facts, so the exemption is worked
    // out again here unless the scheduler already recorded why it was skipped.
    const std::string why = r.not_run.empty() ? exemption(p.name, facts_of(t), reference_limits) : r.not_run;
    if (!why.empty() || !answer) {
      r.cell = Cell::not_held;
      r.note = !why.empty() ? why : "no reference answer";
      // A skipped or successful run needs no more than the reason; a run that failed adds its own
      // reason to the note although nothing is held against it.
      if (!r.not_run.empty() || r.outcome.ok()) return;
      r.note += "; " + no_answer(r.outcome);
    } else if (out_of_limits(r.outcome)) {
      r.cell = Cell::limits;
      r.note = no_answer(r.outcome);
    } else if (same(expected_of(p.name, *answer), r.outcome, compare)) {
      // The answer passes through expected_of first, because programs for which answers_existence
      // holds report whether a walk exists and not the reference's value.
      r.cell = Cell::agrees;
      r.note = !answers_existence(p.name) ? "agrees"
               : r.outcome.out == "-1\n" ? "agrees (-1: no walk)"
                                          : "agrees (1: a walk exists)";
    } else {
      r.cell = Cell::disagrees;
      r.note = r.outcome.ok() ? "DISAGREES" : "DISAGREES: " + no_answer(r.outcome);
    }
  } else if (!answer) {
    // Without a reference answer a variant is credited with nothing, neither a kill nor a match.
    r.cell = Cell::not_held;
    r.note = !r.not_run.empty() ? r.not_run : r.outcome.ok() ? "no reference answer" : no_answer(r.outcome);
  } else {
    r.note = !r.not_run.empty() ? r.not_run : against_reference(*answer, r.outcome);
    // Decided before the outputs are compared, so the cell is inseparable whatever the run
    // printed; the note still tells what was seen.
    if (!separable(p.name, compare)) {
      r.cell = Cell::inseparable;
    } else {
      r.cell = same(*answer, r.outcome, compare) ? Cell::same : Cell::kills;
    }
  }
}

}  // namespace

// Derives cells, answer statuses, program verdicts and the exit status from the stored runs, and
// rebuilds report.programs from nothing. It can therefore be called again after tests were added
// to the report.
void judge(Report& report, const ReferenceLimits& reference_limits) {
  const auto all = hop::solvers::all_programs();
  const std::size_t ref = reference_index();
  for (TestRecord& t : report.tests) {
    const Outcome* answer = t.reference();
    if (report.listed) {
      t.answer_status = AnswerStatus::none;
    } else if (!t.answer_bytes) {
      t.answer_status = AnswerStatus::missing;
    } else if (!answer) {
      t.answer_status = AnswerStatus::unchecked;
    } else {
      // The answer file is compared by tokens even when report.compare is exact, so "3" on disk is
      // right for an output of "3\n".
      t.answer_status = split_tokens(*t.answer_bytes) == split_tokens(answer->out) ? AnswerStatus::right
                                                                                     : AnswerStatus::wrong;
    }
    for (std::size_t i = 0; i < all.size() && i < t.runs.size(); ++i) {
      judge_run(t, i, t.runs[i], answer, report.compare, reference_limits);
    }
  }

  report.programs.clear();
  // An audit without tests proves nothing and so gives the negative exit status.
  bool clean = !report.tests.empty();
  if (!report.listed) {
    // In a folder one invalid test, or one answer that is wrong, missing or unchecked, is enough
    // to spoil the result; listed inputs are spared this condition.
    for (const TestRecord& t : report.tests) clean &= t.valid() && t.answer_status == AnswerStatus::right;
  }
  const auto named = [](const std::vector<std::string>& tests) {
    constexpr std::size_t kShown = 10;
    std::string s;
    // Long lists are cut after ten names: twelve tests give ten names and " and 2 more".
    for (std::size_t j = 0; j < tests.size() && j < kShown; ++j) s += (j ? " " : "") + tests[j];
    if (tests.size() > kShown) s += " and " + std::to_string(tests.size() - kShown) + " more";
    return s;
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Program& p = all[i];
    ProgramVerdict v;
    v.name = std::string(p.name);
    v.role = p.role;
    // Indexed by the cell's numeric value, so Cell::invalid must stay the last enumerator or the
    // array becomes too short.
    std::vector<std::string> by_cell[static_cast<int>(Cell::invalid) + 1];
    std::size_t held = 0, valid = 0;
    for (const TestRecord& t : report.tests) {
      if (i >= t.runs.size()) continue;
      const Run& r = t.runs[i];
      // A skipped run has no measurements, so it stays out of the maxima.
      if (r.not_run.empty()) {
        v.max_seconds = std::max(v.max_seconds, r.outcome.seconds);
        v.max_peak_mib = std::max(v.max_peak_mib, r.outcome.peak_mib);
      }
      by_cell[static_cast<int>(r.cell)].push_back(t.files.name);
      valid += r.cell != Cell::invalid;
      held += r.cell == Cell::agrees || r.cell == Cell::reference;
    }
    const auto& of = [&](Cell c) -> const std::vector<std::string>& { return by_cell[static_cast<int>(c)]; };
    if (p.role == Role::reference) {
      // A disagreement outweighs limits, which outweigh agreement. With five valid tests, three
      // agreeing and two not held, neither of the first two branches applies and the text becomes
      // "agrees; not held on" plus those two names.
      if (!of(Cell::disagrees).empty()) {
        v.verdict = "disagrees";
        v.tests = of(Cell::disagrees);
        v.text = "DISAGREES on " + named(v.tests);
        clean = false;
      } else if (!of(Cell::limits).empty()) {
        v.verdict = "limits";
        v.tests = of(Cell::limits);
        v.text = "could not answer within the limits on " + named(v.tests);
      } else {
        v.verdict = "agrees";
        if (i == ref) {
          v.text = valid ? "the reference answer" : "no valid test";
        } else if (held == valid) {
          v.text = valid ? "agrees on every test" : "no valid test";
        } else {
          v.tests = of(Cell::not_held);
          v.text = held ? "agrees; not held on " + named(v.tests) : "not held to any test";
        }
      }
    } else if (!separable(p.name, report.compare)) {
      // Cannot be null here: separable returned false, which needs a kinship entry.
      const Kinship* kin = kinship_of(p.name);
      v.verdict = "inseparable";
      v.text = "inseparable from " + std::string(kin->twin) + " under token comparison (only the line end differs)";
    } else if (!of(Cell::kills).empty()) {
      v.verdict = "killed";
      v.tests = of(Cell::kills);
      v.text = "killed by " + named(v.tests);
    } else {
      // One survivor makes the whole audit negative. A variant also ends here when no test was
      // valid, since it then has no kills.
      v.verdict = "survives";
      v.text = "survives every test";
      clean = false;
    }
    report.programs.push_back(std::move(v));
  }
  report.exit_status = clean ? kDone : kNegative;
}

Runner executables(const std::string& bin, const Limits& limits) {
  // Captures copies of the folder and limits, so the Runner may outlive the arguments.
  const auto run = [bin, limits](const Program& p, const Input& input) {
    const std::string exe = executable_path(bin, p.name);
    return input.path.empty() ? run_supervised(exe, p.name, input.bytes, limits)
                              : run_supervised_on_file(exe, p.name, input.path, limits);
  };
  // The true is reads_files: it lets run_audit start a run from the path before the input has been
  // loaded.
  return {run, true};
}

Runner in_memory() {
  // Uses input.bytes and ignores the path, hence reads_files = false, which makes run_audit load
  // the input before calling it.
  return {[](const Program& p, const Input& input) {
    const auto start = std::chrono::steady_clock::now();
    Outcome o = outcome_in_memory(p, input.bytes);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return o;
  }, false};
}

namespace {

// Tests done and time left, redrawn on one line of standard error.
class Progress {
 public:
  Progress(bool on, std::size_t total, std::size_t tests)
      : on_(on), total_(total), tests_(tests), start_(std::chrono::steady_clock::now()) {
    // Started in the constructor's body, when the mutex, the condition variable and the counters
    // that loop uses already exist.
    if (on_) thread_ = std::thread([this] { loop(); });
  }
  ~Progress() {
    if (!on_) return;
    {
      // Setting the flag under the mutex closes the gap between the thread's check of it and its
      // going to sleep; otherwise the wake-up could be missed.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    try {
      note("\r\033[K");
    } catch (...) {
    }
  }
  // Relaxed order is enough: the counters feed the display and guard no other data.
  void job_done() { done_.fetch_add(1, std::memory_order_relaxed); }
  void test_done() { tests_done_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) draw();
  }
  void draw() {
    const std::size_t done = done_.load(std::memory_order_relaxed);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    constexpr std::size_t kWidth = 30;
    // With 45 of 90 jobs done, 15 of the 30 places are filled; an audit without jobs shows a full
    // bar and avoids dividing by zero.
    const std::size_t filled = total_ ? done * kWidth / total_ : kWidth;
    std::string line = "\raudit [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                       std::to_string(tests_done_.load(std::memory_order_relaxed)) + "/" +
                       std::to_string(tests_) + " tests";
    if (done > 0 && done < total_) {
      // Assumes the remaining jobs take the average time so far: 40 of 100 done in 20 s leaves 20
      // / 40 * 60 = 30 s.
      const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
      line += ", about " + std::to_string(static_cast<long long>(left + 0.5)) + " s left";
    }
    // An exception leaving the drawing thread would end the process, so a failed redraw is
    // dropped.
    try {
      note(line + "\033[K");
    } catch (...) {
    }
  }

  bool on_;
  std::size_t total_, tests_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<std::size_t> done_{0}, tests_done_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// Buffers for the inputs, handed back when a test's runs are done and reused
// for the next: fresh pages cost more here than reading into warm ones.
class BufferPool {
 public:
  std::string take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    // Takes the buffer returned last, the one most likely to be still in the cache.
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

// One test's input while its runs are pending: loaded by the first job that
// needs it and released by the last, so at most a few inputs are in memory.
struct Slot {
  // If loading throws, the flag stays unset and a later job of the same test may try again.
  std::once_flag loaded;
  std::string bytes;
  std::string path;  // empty for standard input
  // Jobs of this test not yet finished. Whoever brings it to zero gives the buffer back.
  std::atomic<std::size_t> left{0};
};

}  // namespace

// Flattens tests and programs into one numbered list of jobs that the workers claim from a shared
// counter. Each job writes to its own Run, so results need no lock; judging waits until the
// workers have been joined.
Report run_audit(const Folder& folder, const Options& options, const Runner& runner) {
  const auto all = hop::solvers::all_programs();
  Report report;
  report.folder = folder.path;
  report.listed = folder.listed;
  report.compare = options.compare;
  report.limits = options.limits;
  report.ignored = folder.ignored;
  report.tests.resize(folder.tests.size());
  // Built at its final size, because a Slot holds a once_flag and an atomic and cannot be moved.
  std::vector<Slot> slots(folder.tests.size());
  BufferPool buffers;
  // Each test is one job that reads and validates it, then one per program:
  // first those that need nothing of the validation (with an executable
  // that reads the file itself they start at once), then those run only up
  // to a size, which wait for the facts.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!size_limited(all[i].name, options.reference_limits)) order.push_back(i);
  }
  // Positions 1 to unlimited within a test are the programs that need no facts; later positions
  // must wait for validation.
  const std::size_t unlimited = order.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (size_limited(all[i].name, options.reference_limits)) order.push_back(i);
  }
  const std::size_t per_test = all.size() + 1;
  for (std::size_t t = 0; t < folder.tests.size(); ++t) {
    report.tests[t].files = folder.tests[t];
    report.tests[t].runs.resize(all.size());
    const bool from_stdin = folder.listed && folder.tests[t].input == "-";
    slots[t].path = from_stdin ? std::string()
                    : folder.listed ? folder.tests[t].input
                                    : join_path(folder.path, folder.tests[t].input);
    slots[t].left = per_test;
  }

  const std::size_t total = folder.tests.size() * per_test;
  std::atomic<std::size_t> next{0};
  std::mutex failed_mutex;
  std::exception_ptr failed;
  Progress progress(options.progress, total, folder.tests.size());

  // Runs inside call_once: when a job gets past that call, the facts, the answer bytes and
  // slot.bytes are complete and visible to its thread.
  const auto load = [&](std::size_t t) {
    TestRecord& rec = report.tests[t];
    Slot& slot = slots[t];
    std::string bytes = buffers.take();
    if (slot.path.empty()) {
      bytes = read_input("-");
    } else {
      read_file(slot.path, bytes);
    }
    if (rec.files.answer) rec.answer_bytes = read_file(join_path(folder.path, *rec.files.answer));
    validate(rec, bytes, options.bounds);
    slot.bytes = std::move(bytes);
  };
  const auto work = [&] {
    for (std::size_t j; (j = next.fetch_add(1)) < total;) {
      // With 10 programs per_test is 11, so job 25 is test 2, position 3, which runs program
      // order[2]; position 0 is the loading job.
      const std::size_t t = j / per_test, at = j % per_test;
      Slot& slot = slots[t];
      try {
        if (at == 0) {
          std::call_once(slot.loaded, load, t);
        } else {
          const std::size_t i = order[at - 1];
          Run& run = report.tests[t].runs[i];
          if (runner.reads_files && !slot.path.empty() && at <= unlimited) {
            run.outcome = runner(all[i], Input{{}, slot.path});
          } else {
            // Blocks while another worker is loading the same test, and loads it here if nobody
            // has begun.
            std::call_once(slot.loaded, load, t);
            const InputFacts facts = facts_of(report.tests[t]);
            if (!worth_running(all[i].name, facts, options.reference_limits)) {
              run.not_run = exemption(all[i].name, facts, options.reference_limits);
            } else {
              run.outcome = runner(all[i], Input{slot.bytes, slot.path});
            }
          }
        }
      } catch (...) {
        // The first exception is kept for the caller; letting it leave a worker thread would end
        // the process. Runs already under way still finish.
        std::lock_guard lock(failed_mutex);
        if (!failed) failed = std::current_exception();
        next = total;  // stop handing out jobs
      }
      progress.job_done();
      // fetch_sub returns the value before the subtraction, so 1 marks the last job. No run can
      // still be reading slot.bytes then, which makes moving it out possible.
      if (slot.left.fetch_sub(1) == 1) {
        buffers.give(std::move(slot.bytes));
        progress.test_done();
      }
    }
  };
  // At least one worker and no more than there are jobs; the inner max keeps the upper bound at 1
  // when there are no tests, as clamp needs.
  const unsigned workers = static_cast<unsigned>(std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(total, 1)));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is itself a worker.
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& th : pool) th.join();
  // Rethrown after the joins, since the workers use local variables of this function by reference.
  if (failed) std::rethrow_exception(failed);
  judge(report, options.reference_limits);
  return report;
}

}  // namespace hopsuite::audit
