// Writing new tests into a folder in its own layout, one unit per test.
#include "hopsuite/package/write.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/leftovers.hpp"
#include "hopsuite/folder/test_unit.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/package/polygon.hpp"

namespace hopsuite::package {


namespace {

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
  return "left alone: " + escaped(join_path(dir, name), 200) +
         " is named like a file hopsuite leaves when interrupted, but no record of hopsuite's shows it wrote it";
}

}  // namespace

void write_test_files(const std::string& dir, const std::vector<NewFile>& files) {
  std::vector<folder::UnitFile> unit;
  for (const NewFile& f : files) unit.push_back({dir, f.name, f.bytes});
  folder::publish_unit(unit);
}

void write_test(const std::string& dir, const NewNames& names, std::string_view input,
                std::string_view answer) {
  write_test_files(dir, {{names.answer, std::string(answer)}, {names.input, std::string(input)}});
}

namespace {

Target package_target(const Package& folder, const input::Bounds& base, const std::string& wanted) {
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
    if (g.name == name) return {join_path(folder.path, "data/" + name), "data/" + name, name, input::narrowed(base, g.narrowing)};
  }
  if (wanted.empty()) return {join_path(folder.path, "data/secret"), "data/secret", "secret", base};
  throw Trouble("no group " + wanted + " in the package" + (known.empty() ? "" : " (its groups: " + known + ")"));
}

// problem.xml is the setter's: new tests go to a folder of their own beside
// the package, made when the first one is written.
Target polygon_target(const Package& folder, const input::Bounds& base, const std::string& wanted) {
  if (!wanted.empty() && std::none_of(folder.groups.begin(), folder.groups.end(),
                                      [&](const Group& g) { return g.name == wanted; })) {
    throw Trouble("no group " + wanted + " in problem.xml's testset tests");
  }
  Target t{"", "", wanted, base};
  t.next_index = folder.test_count + 1;
  return t;
}

constexpr int kMostSidePackages = 1000;

// "<package>-hopsuite-N" beside the package.
std::filesystem::path side_folder(const std::string& root, int n) {
  namespace fs = std::filesystem;
  fs::path package = fs::absolute(root).lexically_normal();
  if (package.filename().empty()) package = package.parent_path();
  return package.parent_path() / (package.filename().string() + "-hopsuite-" + std::to_string(n));
}

// A new folder beside the package, the first N free.
std::string make_side_folder(const std::string& root) {
  for (int n = 1; n < kMostSidePackages; ++n) {
    const std::filesystem::path side = side_folder(root, n);
    if (::mkdir(side.c_str(), 0777) == 0) return side.string();
    if (errno != EEXIST) throw Trouble("cannot make " + side.string() + ": " + std::strerror(errno));
  }
  throw Trouble("cannot find a free name for a folder beside " + root);
}

// The first number after `first - 1` that no other side folder of the
// package proposes yet: following two proposals never writes one test over
// another.
std::int64_t after_other_side_folders(const Package& folder, const std::string& ours, std::int64_t first) {
  std::vector<std::string> others;
  for (int n = 1; n < kMostSidePackages; ++n) {
    const std::filesystem::path side = side_folder(folder.path, n);
    std::error_code ec;
    if (side.string() != ours && std::filesystem::is_directory(side, ec)) others.push_back(side.string());
  }
  const auto proposed = [&](std::int64_t index) {
    for (const std::string& pattern : {folder.input_pattern, folder.answer_pattern}) {
      const std::optional<std::string> path = format_path_pattern(pattern, index);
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
std::string points_of(const Package& folder, const std::string& group) {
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

Added add_polygon_test(Target& target, const Package& folder, const std::string& input, const std::string& answer,
                       const std::vector<std::string>& kills) {
  if (target.dir.empty()) {
    target.dir = make_side_folder(folder.path);
    target.under = std::filesystem::relative(target.dir, std::filesystem::absolute(folder.path)).string();
    target.next_index = after_other_side_folders(folder, target.dir, target.next_index);
  }
  const std::int64_t index = target.next_index++;
  const std::optional<std::string> in = format_path_pattern(folder.input_pattern, index);
  const std::optional<std::string> ans = format_path_pattern(folder.answer_pattern, index);
  if (!in || !ans) throw Trouble("problem.xml's path patterns cannot name test " + std::to_string(index));
  make_parents(target.dir, *in);
  make_parents(target.dir, *ans);
  // One unit, answer first, so an input never shows without it.
  const std::filesystem::path in_path(*in), ans_path(*ans);
  folder::publish_unit({{join_path(target.dir, ans_path.parent_path().string()), ans_path.filename().string(), answer},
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

Target target_of(const Package& folder, const input::Bounds& base, const std::string& group) {
  if (folder.layout == Layout::package) return package_target(folder, base, group);
  if (folder.layout == Layout::polygon) return polygon_target(folder, base, group);
  if (!group.empty()) throw Trouble("--group names a group of a package; " + folder.path + " is a flat folder");
  return {folder.path, "", "", base};
}

void sample_needs_consent(const Package& folder, const std::string& group, bool consent) {
  if (consent || folder.layout != Layout::package) return;
  if (group == "sample" || group.starts_with("sample/")) {
    throw Trouble("--group " + group + ": sample tests are shown in the problem statement; add --yes to add tests "
                  "there all the same");
  }
}

Added add_test(const Package& folder, Target& target, const std::string& input, const std::string& answer,
               const std::vector<std::string>& kills, std::string_view by) {
  if (folder.layout == Layout::polygon) return add_polygon_test(target, folder, input, answer, kills);
  // The next free number when the test is written: a number another run
  // takes meanwhile (two hunts into one folder) moves this test on to the next.
  for (int attempt = 0;; ++attempt) {
    try {
      if (folder.layout == Layout::flat) {
        const NewNames names = next_names(folder, {});
        write_test(folder.path, names, input, answer);
        return {names.input, names.answer, kills, *test_name_of(names.input), "", ""};
      }
      const PackageNames names = next_package_names(target.dir);
      std::string kill_list;
      for (const std::string& k : kills) kill_list += (kill_list.empty() ? "" : ", ") + k;
      const std::string yaml = "description: \"kills " + kill_list + " (added by " + std::string(by) + ")\"\n";
      write_test_files(target.dir, {{names.answer(), answer}, {names.description(), yaml}, {names.input(), input}});
      return {join_path(target.under, names.input()), join_path(target.under, names.answer()), kills,
              join_path(target.group, names.stem), target.group, join_path(target.under, names.description())};
    } catch (const folder::NameTaken&) {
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
  const folder::Leftovers found = folder::stale_leftovers(target.dir, true);
  for (const std::string& name : found.removed) cleared.removed.push_back(join_path(target.under, name));
  for (const std::string& name : found.unproven) cleared.notes.push_back(unproven_note(target.dir, name));
  return cleared;
}

std::vector<std::string> leftover_notes(const Package& folder) {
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
    const folder::Leftovers found = folder::stale_leftovers(dir, false);
    if (!found.removed.empty()) {
      notes.push_back("left by an interrupted hopsuite run in " + escaped(dir, 200) + ": " +
                      names_list(found.removed) + "; remove them with: " + folder::removal_command(dir, found.removed));
    }
    for (const std::string& name : found.unproven) notes.push_back(unproven_note(dir, name));
  }
  return notes;
}


Into open_into(const std::string& dir, LayoutChoice layout, const std::string& group, bool consent) {
  Into i{discover(dir, layout), {}, {}, {}};
  sample_needs_consent(i.folder, group, consent);
  i.target = target_of(i.folder, input::Bounds{}, group);
  i.where = i.target.group.empty() ? dir : "group " + i.target.group;
  // What an interrupted run left there goes first, as --fix does.
  i.cleared = clear_leftovers(i.target);
  if (!i.cleared.removed.empty()) i.folder = discover(dir, layout);
  return i;
}

Added add_into(Into& into, const std::string& killed, const std::string& input, const std::string& answer) {
  if (!input::check_input(input, into.target.bounds).valid()) {
    throw Trouble("the input found is not valid under the bounds of " + into.where + "; nothing was written");
  }
  return add_test(into.folder, into.target, input, answer, {killed}, "hopsuite hunt");
}

namespace {

// A listing such as "notes.txt, 03.in and 2 more".
std::string listing(const std::vector<std::string>& names) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(names.size(), 4);
  for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + escaped(names[i], 60);
  if (names.size() > shown) s += " and " + std::to_string(names.size() - shown) + " more";
  return s;
}

// The names written flat: NN.in and NN.ans (NN from 01), expectations.txt
// and expectations-N.txt (N from 2). The manifest may list nothing else.
bool flat_writes(const std::string& name) {
  const TestNaming naming;
  if (const auto n = naming.number_of(name)) {
    return *n >= 1 && (name == naming.input_name(*n) || name == naming.answer_name(*n));
  }
  if (name == "expectations.txt") return true;
  const std::string_view head = "expectations-", tail = ".txt";
  if (!name.starts_with(head) || !name.ends_with(tail)) return false;
  const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
  // As written: no leading zero, and never 1.
  return !number.empty() && number.size() <= 9 && number.front() != '0' && number != "1" &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a package keeps the tests written into it.
constexpr std::string_view kSecret = "data/secret/";

// The names written as a package: data/secret/NN.in and data/secret/NN.ans
// (NN from 01) and problem.yaml; nothing else, and nothing of the flat layout.
bool package_writes(const std::string& name) {
  if (name == "problem.yaml") return true;
  if (!name.starts_with(kSecret)) return false;
  const std::string test = name.substr(kSecret.size());
  const TestNaming naming;
  const auto n = naming.number_of(test);
  return n && *n >= 1 && (test == naming.input_name(*n) || test == naming.answer_name(*n));
}

// What the package's problem.yaml says: only what is true of every kill set,
// as comments. No name, author, limits or licence: those are the setter's to
// give, and a format version would claim the fields it requires are there.
std::string problem_yaml(std::uint64_t seed) {
  return "# Written by hopsuite killset (seed " + std::to_string(seed) + ").\n"
         "# data/secret holds small tests on which every variant program differs from\n"
         "# the reference; each NN.ans is hopheap's exact output on NN.in.\n"
         "# The name, limits, author, licence and format version are yours to add.\n";
}

}  // namespace

folder::OwnedFolder open_owned_tests(const OwnedTests& o) {
  folder::OwnedFolder folder = o.package ? folder::OwnedFolder(o.dir, package_writes, {"data", "data/secret"})
                                 : folder::OwnedFolder(o.dir, flat_writes);
  const std::vector<std::string> foreign = folder.foreign();
  if (o.package) {
    // Tests straight in data/secret beside its groups would make a package
    // the format does not allow; force is for the setter's files, not this.
    std::vector<std::string> groups;
    for (const std::string& name : folder.names()) {
      std::error_code ec;
      if (name.starts_with(kSecret) && std::filesystem::is_directory(o.dir + "/" + name, ec)) {
        groups.push_back(name.substr(kSecret.size()));
      }
    }
    if (!groups.empty()) {
      throw Trouble(o.dir + "/data/secret holds groups (" + listing(groups) +
                    "); killset writes its tests into data/secret itself, never beside groups: choose "
                    "another folder");
    }
  }
  if (!foreign.empty() && !o.force) {
    throw Trouble(o.dir + " holds files hopsuite did not write (" + listing(foreign) +
                  "); choose an empty or new folder, or use --force to add the tests beside "
                  "them (they are left alone and the tests take free numbers)");
  }
  // Writable, or its nearest existing parent is (where it will be created).
  std::filesystem::path at = o.dir;
  std::error_code ec;
  while (!std::filesystem::exists(std::filesystem::symlink_status(at, ec)) && at.has_relative_path()) {
    at = at.parent_path().empty() ? std::filesystem::path(".") : at.parent_path();
  }
  if (::access(at.c_str(), W_OK | X_OK) != 0) {
    throw Trouble("cannot write into " + at.string() + ": " + std::strerror(errno));
  }
  return folder;
}

WrittenTests write_owned_tests(const OwnedTests& o, const std::vector<NewTest>& tests, std::uint64_t seed,
                               const std::function<std::string(const std::vector<std::string>& names)>& expectations) {
  folder::OwnedFolder folder = open_owned_tests(o);
  const TestNaming naming;
  WrittenTests w;
  w.prefix = o.package ? std::string(kSecret) : "";
  const auto input_name = [&](std::uint64_t n) { return w.prefix + naming.input_name(n); };
  const auto answer_name = [&](std::uint64_t n) { return w.prefix + naming.answer_name(n); };
  std::vector<std::pair<std::string, std::string>> files;
  std::uint64_t number = 1;
  for (const NewTest& t : tests) {
    while (!folder.may_write(input_name(number)) || !folder.may_write(answer_name(number))) ++number;
    const std::string in = naming.input_name(number);
    w.names.push_back(in.substr(0, in.size() - naming.input_suffix.size()));
    files.emplace_back(input_name(number), t.input);
    files.emplace_back(answer_name(number), t.answer);
    ++number;
  }
  if (o.package) {
    // The setter's own problem.yaml (with force) stays as it is.
    if (folder.may_write("problem.yaml")) {
      w.beside = "problem.yaml";
      files.emplace_back(w.beside, problem_yaml(seed));
    }
  } else {
    w.beside = "expectations.txt";
    for (int i = 2; !folder.may_write(w.beside); ++i) w.beside = "expectations-" + std::to_string(i) + ".txt";
    files.emplace_back(w.beside, expectations(w.names));
  }
  // Half of a test that is no longer ours keeps its other half.
  std::set<std::string> keep;
  for (const std::string& name : folder.names()) {
    if (!name.starts_with(w.prefix) || !folder.is_ours(name)) continue;
    const auto n = naming.number_of(std::string_view(name).substr(w.prefix.size()));
    if (!n) continue;
    for (const std::string& partner : {input_name(*n), answer_name(*n)}) {
      if (!folder.may_write(partner)) keep.insert(name);
    }
  }
  w.changes = folder.write(files, keep);
  return w;
}

}  // namespace hopsuite::package
