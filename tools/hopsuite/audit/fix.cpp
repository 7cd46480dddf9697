// audit --fix: finds, shrinks and confirms a killing test for each surviving
// variant, and names it after the folder's own tests.
#include "hopsuite/audit/fix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hopsuite/package/discover.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/package/polygon.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/leftovers.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/folder/test_unit.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/shrink.hpp"

namespace hopsuite::audit {

namespace {

std::int32_t clamp32(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Every program in memory on one candidate, judged as the audit would.
Report evaluate(const Problem& p, const Bounds& bounds, Compare compare) {
  Report r;
  r.compare = compare;
  TestRecord t;
  t.files = {"new", "new.in", "new.ans", {}, false};
  const std::string text = to_text(p);
  validate(t, text, bounds);
  const Runner run = in_memory();
  for (const Program& prog : hop::solvers::all_programs()) t.runs.push_back({.outcome = run(prog, Input{text, {}})});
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
    if (c == Cell::disagrees || c == Cell::limits) return false;
    if (all[i].name == target) killed = c == Cell::kills;
  }
  return killed;
}

std::vector<std::string> kills_of(const Report& r, const std::vector<std::string>& among) {
  std::vector<std::string> out;
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (r.tests.front().runs[i].cell != Cell::kills) continue;
    if (std::find(among.begin(), among.end(), all[i].name) != among.end()) out.emplace_back(all[i].name);
  }
  return out;
}

// "\"a\", \"b\" and \"c\""
std::string names_list(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + escaped(names[i], 200);
  }
  return s;
}

// A file named like hopsuite's temporaries that no record of hopsuite's
// vouches for: maybe the setter's, so it stays.
std::string unproven_note(const std::string& dir, const std::string& name) {
  return "left alone: " + escaped(package::join_path(dir, name), 200) +
         " is named like a file hopsuite leaves when interrupted, but no record of hopsuite's shows it wrote it";
}

}  // namespace

SmallBounds shape_of(const Report& report, const Bounds& bounds) {
  SmallBounds s;
  bool unit = false;
  for (const TestRecord& t : report.tests) {
    if (!t.valid()) continue;
    if (!t.unit_weights) {
      unit = false;
      break;
    }
    unit = true;
  }
  s.max_n = std::clamp(bounds.max_n, 1, 8);
  s.max_m = std::clamp(bounds.max_m, 0, 2 * s.max_n);
  // k = 0 only when the bounds and the folder itself have such a test.
  bool zero_k = report.tests.empty();
  for (const TestRecord& t : report.tests) zero_k |= t.valid() && t.k && *t.k == 0;
  s.min_k = std::max(bounds.min_k, zero_k ? 0 : std::min(1, bounds.max_k));
  s.max_k = std::max(bounds.max_k, s.min_k);
  if (unit) {
    s.weights.min = s.weights.max = 1;
  } else {
    s.weights.min = clamp32(1, bounds.min_weight, bounds.max_weight);
    s.weights.max = clamp32(std::int64_t{s.weights.min} + 8, s.weights.min, bounds.max_weight);
  }
  s.weights.unit = s.weights.min == 1 && s.weights.max == 1;
  return s;
}

std::optional<Problem> find_killer(std::string_view target, const SmallBounds& shape, const Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget) {
  const Program* program = program_named(target);
  if (!program) return std::nullopt;
  // Drawn from k >= 0 and clamped into the shape's k.
  SmallBounds draw = shape;
  draw.min_k = 0;
  Rng rng(seed);
  Problem p;
  std::vector<std::int32_t> order;
  const auto keeps = [&](const Problem& c) {
    return c.k >= shape.min_k && c.k <= shape.max_k && sound_kill(evaluate(c, bounds, compare), target);
  };
  for (std::uint64_t i = 0; i < budget; ++i) {
    random_problem(rng, draw, p, order);
    p.k = std::clamp(p.k, shape.min_k, shape.max_k);
    // The reference and the target alone first: most candidates end here.
    const std::string text = to_text(p);
    if (same(outcome_in_memory(reference_program(), text), outcome_in_memory(*program, text), compare)) {
      continue;
    }
    if (!keeps(p)) continue;
    return shrink(p, keeps, shape);
  }
  return std::nullopt;
}

void write_test_files(const std::string& dir, const std::vector<NewFile>& files) {
  std::vector<UnitFile> unit;
  for (const NewFile& f : files) unit.push_back({dir, f.name, f.bytes});
  publish_unit(unit);
}

void write_test(const std::string& dir, const package::NewNames& names, std::string_view input, std::string_view answer) {
  write_test_files(dir, {{names.answer, std::string(answer)}, {names.input, std::string(input)}});
}

namespace {

using package::join_path;

Target package_target(const Folder& folder, const Bounds& base, const std::string& wanted) {
  std::string name = wanted.empty() ? "secret" : wanted;
  if (name != "secret" && !name.starts_with("secret/") && !name.starts_with("sample")) name = "secret/" + name;
  std::string known;
  bool grouped = false;
  for (const Group& g : folder.groups) {
    known += (known.empty() ? "" : ", ") + g.name;
    grouped |= g.name.starts_with("secret/");
  }
  if (wanted.empty() && grouped) {
    throw Trouble("data/secret holds groups: name the one to add tests to with --group (" + known + ")");
  }
  for (const Group& g : folder.groups) {
    if (g.name == name) return {join_path(folder.path, "data/" + name), "data/" + name, name, narrowed(base, g.narrowing)};
  }
  if (wanted.empty()) return {join_path(folder.path, "data/secret"), "data/secret", "secret", base};
  throw Trouble("no group " + wanted + " in the package" + (known.empty() ? "" : " (its groups: " + known + ")"));
}

// problem.xml is the setter's: new tests go to a folder of their own beside
// the package, made when the first one is written.
Target polygon_target(const Folder& folder, const Bounds& base, const std::string& wanted) {
  if (!wanted.empty() && std::none_of(folder.groups.begin(), folder.groups.end(),
                                      [&](const Group& g) { return g.name == wanted; })) {
    throw Trouble("no group " + wanted + " in problem.xml's testset tests");
  }
  Target t{"", "", wanted, base};
  t.next_index = folder.test_count + 1;
  return t;
}

constexpr int kMostSideFolders = 1000;

// "<package>-hopsuite-N" beside the package.
std::filesystem::path side_folder(const std::string& root, int n) {
  namespace fs = std::filesystem;
  fs::path package = fs::absolute(root).lexically_normal();
  if (package.filename().empty()) package = package.parent_path();
  return package.parent_path() / (package.filename().string() + "-hopsuite-" + std::to_string(n));
}

// A new folder beside the package, the first N free.
std::string make_side_folder(const std::string& root) {
  for (int n = 1; n < kMostSideFolders; ++n) {
    const std::filesystem::path side = side_folder(root, n);
    if (::mkdir(side.c_str(), 0777) == 0) return side.string();
    if (errno != EEXIST) throw Trouble("cannot make " + side.string() + ": " + std::strerror(errno));
  }
  throw Trouble("cannot find a free name for a folder beside " + root);
}

// The first number after `first - 1` that no other side folder of the
// package proposes yet: following two proposals never writes one test over
// another.
std::int64_t after_other_side_folders(const Folder& folder, const std::string& ours, std::int64_t first) {
  std::vector<std::string> others;
  for (int n = 1; n < kMostSideFolders; ++n) {
    const std::filesystem::path side = side_folder(folder.path, n);
    std::error_code ec;
    if (side.string() != ours && std::filesystem::is_directory(side, ec)) others.push_back(side.string());
  }
  const auto proposed = [&](std::int64_t index) {
    for (const std::string& pattern : {folder.input_pattern, folder.answer_pattern}) {
      const std::optional<std::string> path = package::format_path_pattern(pattern, index);
      for (const std::string& side : others) {
        std::error_code ec;
        if (path && std::filesystem::exists(std::filesystem::symlink_status(join_path(side, *path), ec))) return true;
      }
    }
    return false;
  };
  std::int64_t index = first;
  while (proposed(index)) ++index;
  return index;
}

// A value read from problem.xml, written back as an attribute's.
std::string xml_attribute(const std::string& value) {
  std::string s;
  for (const char c : value) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

// The points of the last test of `group` that has them ("" when none does).
std::string points_of(const Folder& folder, const std::string& group) {
  for (auto t = folder.tests.rbegin(); t != folder.tests.rend(); ++t) {
    if (t->group == group && !t->points.empty()) return t->points;
  }
  return "";
}

// The folders a pattern's path runs through, made inside our own side folder.
void make_parents(const std::string& side, const std::string& relative) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(side) / std::filesystem::path(relative).parent_path(), ec);
  if (ec) throw Trouble("cannot make a folder in " + side + ": " + ec.message());
}

Added add_polygon_test(Target& target, const Folder& folder, const std::string& input, const std::string& answer,
                       const std::vector<std::string>& kills) {
  if (target.dir.empty()) {
    target.dir = make_side_folder(folder.path);
    target.under = std::filesystem::relative(target.dir, std::filesystem::absolute(folder.path)).string();
    target.next_index = after_other_side_folders(folder, target.dir, target.next_index);
  }
  const std::int64_t index = target.next_index++;
  const std::optional<std::string> in = package::format_path_pattern(folder.input_pattern, index);
  const std::optional<std::string> ans = package::format_path_pattern(folder.answer_pattern, index);
  if (!in || !ans) throw Trouble("problem.xml's path patterns cannot name test " + std::to_string(index));
  make_parents(target.dir, *in);
  make_parents(target.dir, *ans);
  // One unit, answer first, so an input never shows without it.
  const std::filesystem::path in_path(*in), ans_path(*ans);
  publish_unit({{join_path(target.dir, ans_path.parent_path().string()), ans_path.filename().string(), answer},
                {join_path(target.dir, in_path.parent_path().string()), in_path.filename().string(), input}});
  std::string line = "<test method=\"manual\"";
  if (!target.group.empty()) line += " group=\"" + xml_attribute(target.group) + "\"";
  if (const std::string points = points_of(folder, target.group); !points.empty()) {
    line += " points=\"" + xml_attribute(points) + "\"";
  }
  line += "/>";
  Added a{join_path(target.under, *in), join_path(target.under, *ans), kills, *in, target.group, ""};
  a.test_line = line;
  a.index = index;
  return a;
}

}  // namespace

Target target_of(const Folder& folder, const Bounds& base, const std::string& group) {
  if (folder.layout == Layout::package) return package_target(folder, base, group);
  if (folder.layout == Layout::polygon) return polygon_target(folder, base, group);
  if (!group.empty()) throw Trouble("--group names a group of a package; " + folder.path + " is a flat folder");
  return {folder.path, "", "", base};
}

void sample_needs_consent(const Folder& folder, const std::string& group, bool consent) {
  if (consent || folder.layout != Layout::package) return;
  if (group == "sample" || group.starts_with("sample/")) {
    throw Trouble("--group " + group + ": sample tests are shown in the problem statement; add --yes to add tests "
                  "there all the same");
  }
}

Added add_test(const Folder& folder, Target& target, const std::string& input, const std::string& answer,
               const std::vector<std::string>& kills, std::string_view by) {
  if (folder.layout == Layout::polygon) return add_polygon_test(target, folder, input, answer, kills);
  // The next free number when the test is written: a number another run
  // takes meanwhile (two hunts into one folder) moves this test on to the next.
  for (int attempt = 0;; ++attempt) {
    try {
      if (folder.layout == Layout::flat) {
        const package::NewNames names = package::next_names(folder, {});
        write_test(folder.path, names, input, answer);
        return {names.input, names.answer, kills, *package::test_name_of(names.input), "", ""};
      }
      const package::PackageNames names = package::next_package_names(target.dir);
      std::string kill_list;
      for (const std::string& k : kills) kill_list += (kill_list.empty() ? "" : ", ") + k;
      const std::string yaml = "description: \"kills " + kill_list + " (added by " + std::string(by) + ")\"\n";
      write_test_files(target.dir, {{names.answer(), answer}, {names.description(), yaml}, {names.input(), input}});
      return {join_path(target.under, names.input()), join_path(target.under, names.answer()), kills,
              join_path(target.group, names.stem), target.group, join_path(target.under, names.description())};
    } catch (const NameTaken&) {
      if (attempt >= 20) throw;
    }
  }
}

Cleared clear_leftovers(const Target& target) {
  Cleared cleared;
  std::error_code ec;
  if (target.dir.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(target.dir, ec))) {
    return cleared;
  }
  const Leftovers found = stale_leftovers(target.dir, true);
  for (const std::string& name : found.removed) cleared.removed.push_back(join_path(target.under, name));
  for (const std::string& name : found.unproven) cleared.notes.push_back(unproven_note(target.dir, name));
  return cleared;
}

std::vector<std::string> leftover_notes(const Folder& folder) {
  std::vector<std::string> dirs;
  if (folder.layout != Layout::polygon) {
    dirs.push_back(folder.path);
    for (const TestFiles& t : folder.tests) {
      const std::string parent = std::filesystem::path(t.input).parent_path().string();
      if (!parent.empty()) dirs.push_back(join_path(folder.path, parent));
    }
    if (folder.layout == Layout::package) dirs.push_back(join_path(folder.path, "data/secret"));
  }
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  std::vector<std::string> notes;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(dir, ec))) continue;
    const Leftovers found = stale_leftovers(dir, false);
    if (!found.removed.empty()) {
      notes.push_back("left by an interrupted hopsuite run in " + escaped(dir, 200) + ": " +
                      names_list(found.removed) + "; remove them with: " + removal_command(dir, found.removed));
    }
    for (const std::string& name : found.unproven) notes.push_back(unproven_note(dir, name));
  }
  return notes;
}

namespace {

// The tests of the target's group: the shape of new tests follows them.
Report group_only(const Report& report, const std::string& group) {
  Report r;
  for (const TestRecord& t : report.tests) {
    if (group.empty() || t.files.group == group) r.tests.push_back(t);
  }
  return r;
}

}  // namespace

FixResult fix(const Report& report, const Folder& folder, const Options& options, const Runner& confirm,
              const std::string& group) {
  Target target = target_of(folder, options.bounds, group);
  FixResult result;
  std::vector<std::string> survivors;
  for (const ProgramVerdict& v : report.programs) {
    if (v.verdict == Verdict::survives) survivors.emplace_back(v.name);
  }
  const SmallBounds shape = shape_of(group_only(report, target.group), target.bounds);
  std::vector<std::string> alive = survivors;
  constexpr std::uint64_t kBudget = 200000;
  for (const std::string& name : survivors) {
    if (std::find(alive.begin(), alive.end(), name) == alive.end()) continue;
    std::optional<Problem> found;
    // A few seeds: a test the executables do not confirm is set aside.
    for (std::uint64_t seed = 1; seed <= 3 && !found; ++seed) {
      found = find_killer(name, shape, target.bounds, options.compare, seed, kBudget);
      if (!found) break;
      Report real;
      real.compare = options.compare;
      TestRecord t;
      t.files = {"new", "new.in", "new.ans", {}, false};
      const std::string text = to_text(*found);
      validate(t, text, target.bounds);
      for (const Program& p : hop::solvers::all_programs()) t.runs.push_back({.outcome = confirm(p, Input{text, {}})});
      if (const Outcome* ref = t.reference()) t.answer_bytes = ref->out;
      real.tests.push_back(std::move(t));
      judge(real, options.reference_limits);
      if (!sound_kill(real, name)) {
        found.reset();
        continue;
      }
      const std::vector<std::string> kills = kills_of(real, alive);
      result.added.push_back(add_test(folder, target, text, real.tests.front().reference()->out, kills,
                                      "hopsuite audit --fix"));
      for (const std::string& k : kills) std::erase(alive, k);
    }
    if (!found) result.not_found.push_back(name);
  }
  return result;
}

void merge_added(Report& report, const Folder& folder, const FixResult& fixed, const Options& options,
                 const Runner& runner) {
  report.added = fixed.added;
  report.not_found = fixed.not_found;
  report.removed = fixed.removed;
  report.leftover_notes = fixed.leftover_notes;
  if (fixed.added.empty()) return;
  Folder added = folder;
  added.tests.clear();
  added.errors.clear();
  for (const Added& a : fixed.added) added.tests.push_back({a.name, a.input, a.answer, a.group, false});
  Report fresh = run_audit(added, options, runner);
  for (TestRecord& t : fresh.tests) report.tests.push_back(std::move(t));
  if (folder.layout == Layout::package) {
    std::stable_sort(report.tests.begin(), report.tests.end(),
                     [](const TestRecord& a, const TestRecord& b) { return a.files.name < b.files.name; });
  } else {
    // As discover names them: two tests of one name each keep their file name.
    for (TestRecord& t : report.tests) {
      const auto same_name = [&](const TestRecord& o) { return o.files.name == t.files.name; };
      if (std::count_if(report.tests.begin(), report.tests.end(), same_name) > 1) t.files.name = t.files.input;
    }
    std::stable_sort(report.tests.begin(), report.tests.end(), [](const TestRecord& a, const TestRecord& b) {
      return package::natural_less(a.files.name, b.files.name);
    });
  }
  judge(report, options.reference_limits);
}

}  // namespace hopsuite::audit
