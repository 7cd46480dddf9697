/*
 * Adds small tests to a folder for the variants that its own tests leave alive. fix derives a
 * Shape from the report, and find_killer draws random problems of that shape until one passes
 * evaluate and sound_kill in memory, then shrinks it under the same condition. The result is run
 * again with the caller's runner, and only a confirmed test is written, under names chosen by
 * next_names. The list of variants still alive is shared by the whole loop: one new test may kill
 * several, and those need no search of their own. Existing files are never replaced.
 */
#include "audit_fix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "commands.hpp"
#include "hunt.hpp"
#include "shrink.hpp"

namespace hopsuite::audit {

namespace {

namespace fs = std::filesystem;

// The empty string has to be refused by hand, since all_of is true for it.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The clamp is done in 64 bits, and the cast comes after it, so a large bound is cut to hi and
// does not wrap. Needs lo <= hi, and both within 32 bits.
std::int32_t clamp32(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Every program in memory on one candidate, judged as the audit would.
Report evaluate(const Problem& p, const Bounds& bounds, Compare compare) {
  Report r;
  r.compare = compare;
  TestRecord t;
  t.files = {"new", "new.in", "new.ans"};
  const std::string text = to_text(p);
  validate(t, text, bounds);
  const Runner run = in_memory();
  // The runs are stored in the order of all_programs(); sound_kill and kills_of find a program's
  // run by its index in that list. The cells are placeholders until judge fills them.
  for (const Program& prog : hop::solvers::all_programs()) t.runs.push_back({run(prog, text), "", Cell::invalid});
  // The reference's own output takes the place of the answer file, as a candidate has none yet.
  if (const Outcome* ref = t.reference()) t.answer_bytes = ref->out;
  r.tests.push_back(std::move(t));
  judge(r, ReferenceLimits{});
  return r;
}

// Valid, every held reference agrees, and the target is killed.
bool sound_kill(const Report& r, std::string_view target) {
  const TestRecord& t = r.tests.front();
  if (!t.valid() || !t.reference()) return false;
  bool killed = false;
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Cell c = t.runs[i].cell;
    // One reference that is wrong or stopped by its limits spoils the test, whichever variant it
    // kills.
    if (c == Cell::disagrees || c == Cell::limits) return false;
    if (all[i].name == target) killed = c == Cell::kills;
  }
  return killed;
}

// The names come back in the order of all_programs(), not in that of `among`.
std::vector<std::string> kills_of(const Report& r, const std::vector<std::string>& among) {
  std::vector<std::string> out;
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (r.tests.front().runs[i].cell != Cell::kills) continue;
    if (std::find(among.begin(), among.end(), all[i].name) != among.end()) out.emplace_back(all[i].name);
  }
  return out;
}

// Creates `dir/name` with `bytes` through a temporary file in the same
// folder and a hard link, which fails instead of replacing an existing file.
// False when the name is taken.
bool write_new_file(const std::string& dir, const std::string& name, const std::string& bytes) {
  // The temporary file must be in the target's folder because a hard link cannot cross file
  // systems. mkstemp writes the chosen name into tmp itself.
  std::string tmp = (fs::path(dir) / ".hopsuite-new-XXXXXX").string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw Trouble("cannot write into " + dir + ": " + std::strerror(errno));
  std::string_view rest = bytes;
  int error = 0;
  // write may take only part of the bytes, so the rest is offered again; an interrupted call is
  // repeated with nothing removed.
  while (!rest.empty() && !error) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno != EINTR) error = errno;
    if (put > 0) rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // mkstemp creates the file readable by its owner alone. The mode is widened before the link, so
  // the final name appears with its full contents and its final mode.
  if (!error && ::fchmod(fd, 0644) != 0) error = errno;
  // Some file systems report a failed write only at close, so this counts too, unless an earlier
  // error is already held.
  if (::close(fd) != 0 && !error) error = errno;
  const std::string target = (fs::path(dir) / name).string();
  if (!error && ::link(tmp.c_str(), target.c_str()) != 0) error = errno;
  ::unlink(tmp.c_str());
  if (error == EEXIST) return false;
  if (error) throw Trouble("cannot write " + target + ": " + std::strerror(error));
  return true;
}

}  // namespace

Shape shape_of(const Report& report, const Bounds& bounds) {
  Shape s;
  // Ends up true only when there is at least one valid test and all valid ones have unit weights;
  // a single weighted test settles it.
  bool unit = false;
  for (const TestRecord& t : report.tests) {
    if (!t.valid()) continue;
    if (!t.unit_weights) {
      unit = false;
      break;
    }
    unit = true;
  }
  // The caps keep new tests small whatever the bounds allow: max_n = 100 gives 8 vertices, and 16
  // edges when max_m is not set; max_n = 5 gives 5 and 10.
  s.max_n = clamp32(bounds.max_n.value_or(8), 1, 8);
  s.max_m = clamp32(bounds.max_m.value_or(2 * s.max_n), 0, 2 * s.max_n);
  // Without a bound, k = 0 only when the folder itself has such a test.
  bool zero_k = false;
  for (const TestRecord& t : report.tests) zero_k |= t.valid() && t.k && *t.k == 0;
  s.min_k = clamp32(bounds.min_k.value_or(zero_k || report.tests.empty() ? 0 : 1), 0, INT32_MAX);
  // Using min_k as the lower end keeps the range from being empty: with min_k = 12 and no max_k,
  // the default of 8 is raised to 12.
  s.max_k = clamp32(bounds.max_k.value_or(s.max_n), s.min_k, INT32_MAX);
  if (unit) {
    s.min_weight = s.max_weight = 1;
  } else {
    // The lightest weight is the allowed one nearest to 1, and the range spans at most 8 above it:
    // bounds of 5 to 100 give 5 to 13, bounds of -3 to 3 give 1 to 3.
    s.min_weight = clamp32(1, bounds.min_weight, bounds.max_weight);
    s.max_weight = clamp32(std::int64_t{s.min_weight} + 8, s.min_weight, bounds.max_weight);
  }
  return s;
}

// Returns nothing for an unknown target, or when `budget` candidates have been tried without a
// kill.
std::optional<Problem> find_killer(std::string_view target, const Shape& shape, const Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget) {
  const Program* program = program_named(target);
  if (!program) return std::nullopt;
  HuntOptions o;
  o.seed = seed;
  o.max_n = shape.max_n;
  o.max_m = shape.max_m;
  o.min_weight = shape.min_weight;
  o.max_weight = shape.max_weight;
  o.unit = shape.min_weight == 1 && shape.max_weight == 1;
  Rng rng(seed);
  Problem p;
  std::vector<std::int32_t> order;
  // shrink asks this about problems of its own making, so the range of k is checked here again
  // although the loop below clamps it.
  const auto keeps = [&](const Problem& c) {
    return c.k >= shape.min_k && c.k <= shape.max_k && sound_kill(evaluate(c, bounds, compare), target);
  };
  for (std::uint64_t i = 0; i < budget; ++i) {
    random_problem(rng, o, p, order);
    p.k = std::clamp(p.k, shape.min_k, shape.max_k);
    // The reference and the target alone first: most candidates end here.
    const std::string text = to_text(p);
    // Two runs instead of one for every program. Two failures count as the same, so a candidate on
    // which both fail is dropped here.
    if (shim::same(shim::run_in_memory(reference_program(), text), shim::run_in_memory(*program, text), compare)) {
      continue;
    }
    if (!keeps(p)) continue;
    return shrink(p, keeps, {shape.min_weight, shape.max_weight, shape.min_k});
  }
  return std::nullopt;
}

NewNames next_names(const Folder& folder, const std::vector<std::string>& taken) {
  // True only while each test's name is its whole file name, as with 01 and 01.a; a single NAME.in
  // makes the new tests use extensions.
  bool numbered = !folder.tests.empty();
  bool out_ext = false, ans_ext = false;
  std::size_t width = 0, widest_padded = 0;
  std::uint64_t last = 0;
  for (const TestFiles& t : folder.tests) {
    numbered &= t.input == t.name;
    if (t.answer) {
      out_ext |= t.answer->ends_with(".out");
      ans_ext |= t.answer->ends_with(".ans");
    }
    // Eighteen digits always fit in 64 bits, so stoull below cannot overflow. Longer names are
    // left out of the numbering.
    if (!all_digits(t.name) || t.name.size() > 18) continue;
    width = std::max<std::size_t>(width, 1);
    if (t.name.size() > 1 && t.name[0] == '0') widest_padded = std::max(widest_padded, t.name.size());
    last = std::max<std::uint64_t>(last, std::stoull(t.name));
  }
  // Up to here a width of 1 only says that some name is a number. Padding is copied from names
  // with a leading zero: 001 and 12 lead to 013, 1 and 2 lead to 3, and a folder without numbers
  // starts at 01.
  width = widest_padded ? widest_padded : width ? 1 : 2;
  const std::string in_ext = numbered ? "" : ".in";
  const std::string answer_ext = numbered ? ".a" : out_ext && !ans_ext ? ".out" : ".ans";
  const auto used = [&](const std::string& name) {
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) return true;
    std::error_code ec;
    // The status of the link itself is asked for, so a dangling link also occupies its name.
    return fs::exists(fs::symlink_status(fs::path(folder.path) / name, ec));
  };
  // Starts after the highest number and leaves gaps alone. Input and answer must both be free, or
  // the number is skipped.
  for (std::uint64_t number = last + 1;; ++number) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    NewNames n{digits + in_ext, digits + answer_ext};
    if (!used(n.input) && !used(n.answer)) return n;
  }
}

FixResult fix(const Report& report, const Folder& folder, const Options& options, const Runner& confirm) {
  FixResult result;
  std::vector<std::string> survivors;
  for (const ProgramVerdict& v : report.programs) {
    if (v.verdict == "survives") survivors.push_back(v.name);
  }
  const Shape shape = shape_of(report, options.bounds);
  // `alive` shrinks as tests are added, while `survivors` stays as it is because the loop runs
  // over it.
  std::vector<std::string> alive = survivors, written;
  constexpr std::uint64_t kBudget = 200000;
  for (const std::string& target : survivors) {
    if (std::find(alive.begin(), alive.end(), target) == alive.end()) continue;
    std::optional<Problem> found;
    // A few seeds: a test the executables do not confirm is set aside.
    for (std::uint64_t seed = 1; seed <= 3 && !found; ++seed) {
      found = find_killer(target, shape, options.bounds, options.compare, seed, kBudget);
      // A search that used up its budget ends the attempts for this target; the next seed is only
      // for a test that was found but not confirmed.
      if (!found) break;
      Report real;
      real.compare = options.compare;
      TestRecord t;
      t.files = {"new", "new.in", "new.ans"};
      const std::string text = to_text(*found);
      validate(t, text, options.bounds);
      for (const Program& p : hop::solvers::all_programs()) t.runs.push_back({confirm(p, text), "", Cell::invalid});
      if (const Outcome* ref = t.reference()) t.answer_bytes = ref->out;
      real.tests.push_back(std::move(t));
      judge(real, options.reference_limits);
      if (!sound_kill(real, target)) {
        found.reset();
        continue;
      }
      const std::vector<std::string> kills = kills_of(real, alive);
      for (;;) {
        const NewNames names = next_names(folder, written);
        // Noted before the write, so that an attempt that fails on a taken name moves on to the
        // next number and cannot repeat this one.
        written.push_back(names.input);
        written.push_back(names.answer);
        if (!write_new_file(folder.path, names.input, text)) continue;
        if (!write_new_file(folder.path, names.answer, real.tests.front().reference()->out)) {
          // Someone took the answer's name meanwhile: the input just written is ours to take back.
          ::unlink((fs::path(folder.path) / names.input).c_str());
          continue;
        }
        result.added.push_back({names.input, names.answer, kills});
        break;
      }
      // The target is among these kills, since sound_kill has just confirmed it.
      for (const std::string& k : kills) std::erase(alive, k);
    }
    if (!found) result.not_found.push_back(target);
  }
  return result;
}

}  // namespace hopsuite::audit
