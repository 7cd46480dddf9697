// Finding the tests of a folder, or the inputs named one by one.
#include "hopsuite/package/discover.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "hopsuite/package/naming.hpp"
#include "hopsuite/core/io.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/package/open_format.hpp"
#include "hopsuite/package/polygon.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// The regular files of `dir`, sorted; everything else goes to `ignored`,
// or to `errors` when it has a test's name (a folder or a FIFO NAME.in).
std::set<std::string> list_files(const std::string& dir, std::vector<std::string>& ignored,
                                 std::vector<std::string>& errors) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Trouble(dir + " is not a folder");
  const fs::path folder = fs::canonical(dir, ec);
  std::set<std::string> files;
  // An error also ends the loop; the throw after it keeps a partial listing from passing as the
  // whole folder.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    const bool inside = stays_inside(*it, folder);
    if (it->is_regular_file(e2) && inside) {
      files.insert(name);
    } else if (inside && name.size() > 3 && name.ends_with(".in")) {
      const Entry e = entry_at(it->path().string(), folder);
      errors.push_back(name + " is " + std::string(entry_words(e)));
    } else {
      ignored.push_back(name + (it->is_directory(e2) ? "/" : ""));
    }
  }
  if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());
  return files;
}

// 01.in and 01 both exist: their names would be the same, so each keeps its file name.
void keep_names_unique(std::vector<TestFiles>& tests) {
  // The counts must be complete before the first rename, so that both tests of a clashing pair are
  // found.
  std::map<std::string, int> seen;
  for (const TestFiles& t : tests) ++seen[t.name];
  for (TestFiles& t : tests) {
    if (seen[t.name] > 1) t.name = t.input;
  }
}

// Works in two passes because an answer may sort before its input: the first pairs inputs with
// answers and marks both as used, the second sends every unmarked file to `ignored`.
Package discover_flat(const std::string& dir) {
  Package folder;
  folder.path = dir;
  const std::set<std::string> files = list_files(dir, folder.ignored, folder.errors);
  std::set<std::string> used;
  for (const std::string& f : files) {
    const std::optional<std::string> name = test_name_of(f);
    if (!name) continue;
    TestFiles t{*name, f, std::nullopt, "", false};
    // The first candidate that exists wins, so the order answer_candidates returns is the order of
    // preference.
    for (const std::string& answer : answer_candidates(f)) {
      if (!t.answer && files.count(answer)) t.answer = answer;
    }
    used.insert(f);
    if (t.answer) used.insert(*t.answer);
    folder.tests.push_back(std::move(t));
  }
  for (const std::string& f : files) {
    if (!used.count(f)) folder.ignored.push_back(f);
  }
  // Must come before the sort, which goes by the final names.
  keep_names_unique(folder.tests);
  std::sort(folder.tests.begin(), folder.tests.end(),
            [](const TestFiles& a, const TestFiles& b) { return natural_less(a.name, b.name); });
  std::sort(folder.ignored.begin(), folder.ignored.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  std::sort(folder.errors.begin(), folder.errors.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  return folder;
}

// Any entry under the name: a FIFO or a folder problem.xml still shows which
// layout the setter meant, and its reader says what is wrong with it.
bool holds_file(const std::string& dir, const char* name) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link counts as present too; a status
  // that cannot be read counts as absent.
  return fs::exists(fs::symlink_status(join_path(dir, name), ec));
}

bool holds_folder(const std::string& dir, const char* name) {
  std::error_code ec;
  return fs::is_directory(join_path(dir, name), ec);
}

// A package's data folder, data/sample, data/secret or a group folder below
// them: the package folder and the part of data/ that was named.
struct InsideData {
  std::string root;   // the folder holding data/
  std::string under;  // "data", "data/secret/group1", ...
};

// How far up a group folder may sit below data/.
constexpr std::size_t kMostLevels = 6;

// Walks up from the last path component to the nearest folder named data that fits, then splits
// there. For "pkg/data/secret/g1" it is found at up = 2, so levels = 3, root = "pkg" and under =
// "data/secret/g1". Gives nullopt when the path does not lead into a data folder.
std::optional<InsideData> inside_data(const std::string& dir) {
  fs::path given = fs::path(dir).lexically_normal();
  // A trailing slash leaves an empty last component, which would count as a level of its own.
  if (given.filename().empty()) given = given.parent_path();
  fs::path absolute = fs::absolute(given).lexically_normal();
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  const std::vector<fs::path> parts(absolute.begin(), absolute.end());
  // up runs from 0 to 5, so data may be the named folder or at most five levels above it. The
  // second condition keeps at >= 1, so there is always a parent to serve as root.
  for (std::size_t up = 0; up < kMostLevels && up + 1 < parts.size(); ++up) {
    const std::size_t at = parts.size() - 1 - up;
    if (parts[at] != "data") continue;
    // Below data only sample and secret count. For "data/other" the search goes on upwards, since
    // a folder further up may still fit.
    if (up > 0 && parts[at + 1] != "sample" && parts[at + 1] != "secret") continue;
    fs::path under;
    for (std::size_t i = at; i < parts.size(); ++i) under /= parts[i];
    // The package folder as the caller wrote it, when the path shows it.
    const std::vector<fs::path> shown(given.begin(), given.end());
    const std::size_t levels = up + 1;
    std::string root;
    // The caller's spelling serves only if it shows all the levels. "data/secret" does, with
    // nothing before it, so root is "."; "secret" named from within /p/data shows one level of
    // two, so root comes from the absolute path as "/p".
    if (shown.size() >= levels &&
        std::all_of(shown.end() - static_cast<std::ptrdiff_t>(levels), shown.end(),
                    [](const fs::path& p) { return p != "." && p != ".." && p != "/"; })) {
      fs::path r;
      for (std::size_t i = 0; i + levels < shown.size(); ++i) r /= shown[i];
      root = r.empty() ? std::string(".") : r.string();
    } else {
      fs::path r;
      for (std::size_t i = 0; i < at; ++i) r /= parts[i];
      root = r.string();
    }
    // Checks on disk that the rebuilt root really leads to a data folder.
    if (!holds_folder(root, "data")) return std::nullopt;
    return InsideData{root, under.generic_string()};
  }
  return std::nullopt;
}

Package read_package(const std::string& dir, bool forced) {
  // A folder that holds data is itself the root, even when it lies inside another package. When
  // the layout was asked for by name (`forced`), problem.yaml alone is not enough, and the search
  // upwards or the error below follows.
  if (holds_folder(dir, "data") || (!forced && holds_file(dir, "problem.yaml"))) {
    return read_open_package(dir);
  }
  if (const std::optional<InsideData> in = inside_data(dir)) return read_open_package(in->root, in->under);
  throw Trouble(dir + " has no data folder: not a package in the open problem package format");
}

}  // namespace

std::string_view layout_name(Layout l) {
  switch (l) {
    case Layout::flat: return "flat";
    case Layout::package: return "package";
    case Layout::polygon: return "polygon";
  }
  // Reached only by a value outside the enumerators.
  return "flat";
}

std::optional<LayoutChoice> layout_choice_named(std::string_view name) {
  if (name == "auto") return LayoutChoice::auto_;
  if (name == "flat") return LayoutChoice::flat;
  if (name == "package") return LayoutChoice::package;
  if (name == "polygon") return LayoutChoice::polygon;
  return std::nullopt;
}

namespace {

Package discover_layout(const std::string& dir, LayoutChoice layout) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Trouble(dir + " is not a folder");
  switch (layout) {
    case LayoutChoice::flat:
      return discover_flat(dir);
    case LayoutChoice::polygon:
      if (!holds_file(dir, "problem.xml")) throw Trouble(dir + " has no problem.xml: not a Polygon-style package");
      return read_polygon(dir);
    case LayoutChoice::package:
      return read_package(dir, true);
    case LayoutChoice::auto_:
      break;
  }
  // The order decides when several marks are present: problem.xml beside a data folder is read as
  // polygon. Flat is the fallback and needs no mark.
  if (holds_file(dir, "problem.xml")) return read_polygon(dir);
  // The inside_data test lets a folder such as data/secret, named on its own, be read as part of
  // its package and not as a flat folder.
  if (holds_file(dir, "problem.yaml") || holds_folder(dir, "data") || inside_data(dir)) return read_package(dir, false);
  return discover_flat(dir);
}

}  // namespace

Package discover(const std::string& dir, LayoutChoice layout) {
  Package folder = discover_layout(dir, layout);
  summarize_faults(folder.errors);
  // Whatever the layout, a test that cannot be read stops the audit before anything runs.
  for (const TestFiles& t : folder.tests) {
    must_be_readable(input_path(folder, t));
    if (t.answer) must_be_readable(answer_path(folder, t));
  }
  return folder;
}

Package discover(const std::string& dir) { return discover(dir, LayoutChoice::auto_); }

// Tests keep the order of the arguments, and a path named twice gives two tests. They carry no
// answers, and folder.path stays empty because each input holds its whole path.
Package listed_inputs(const std::vector<std::string>& paths) {
  Package folder;
  folder.mode = Mode::listed;
  bool stdin_taken = false;
  for (const std::string& path : paths) {
    if (path == "-") {
      if (stdin_taken) throw Trouble("standard input (-) can be named only once");
      stdin_taken = true;
    } else {
      if (fs::is_directory(path)) throw Trouble(path + " is a folder (hopsuite audit takes a folder)");
      must_be_readable(path);
    }
    folder.tests.push_back({display_name(path), path, std::nullopt, "", false});
  }
  return folder;
}

Package as_listed(Package folder) {
  for (TestFiles& t : folder.tests) {
    // Must run before mode and path change below, since input_path reads both to build the full
    // path.
    t.input = input_path(folder, t);
    t.answer.reset();
  }
  folder.mode = Mode::listed;
  folder.path.clear();
  return folder;
}

std::string input_path(const Package& folder, const TestFiles& t) {
  // Standard input is passed on as an empty path. as_listed may store that empty string as the
  // input, and it comes back unchanged here.
  if (folder.mode == Mode::listed) return t.input == "-" ? std::string() : t.input;
  return join_path(folder.path, t.input);
}

std::string answer_path(const Package& folder, const TestFiles& t) {
  // Does not look at the mode: listed_inputs and as_listed leave no answer set, so their tests get
  // the empty string.
  return t.answer ? join_path(folder.path, *t.answer) : std::string();
}

}  // namespace hopsuite::package
