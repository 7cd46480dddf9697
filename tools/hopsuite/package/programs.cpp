/*
 * Finds a package's validators and checker from its folder entries and file names, and picks the
 * arguments each program gets. find_open_programs lists the folders through entries_of and turns
 * each name into a PackageProgram with program_at; an entry of the wrong kind becomes a line in
 * the caller's faults and the search goes on. find_invalid_inputs walks its own folder tree and
 * reports no faults. No state is kept between calls.
 */
#include "hopsuite/package/programs.hpp"

#include <algorithm>

#include "hopsuite/package/files.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// Validators in these languages exist, but hopsuite has no interpreter for them.
std::optional<std::string> foreign_validator(const std::string& name) {
  for (const char* ending : {".ctd", ".viva"}) {
    if (name.ends_with(ending)) {
      // ending + 1 skips the dot: "check.viva" gives "a viva validator".
      return std::string("a ") + (ending + 1) + " validator: hopsuite does not run that language";
    }
  }
  return std::nullopt;
}

// The entries of `rel`, sorted; none when it is not a folder of the package.
std::vector<std::string> entries_of(const std::string& root, const fs::path& canonical, const std::string& rel,
                                    std::vector<std::string>& faults) {
  const std::string dir = join_path(root, rel);
  const Entry e = entry_at(dir, canonical);
  // These folders are optional, so a missing one is no fault.
  if (e == Entry::missing) return {};
  if (e != Entry::folder) {
    faults.push_back(rel + " is " + std::string(entry_words(e)) + ": its programs are not run");
    return {};
  }
  return names_in(dir);
}

// The program is returned in any case; the caller may use it only when ok is true, and otherwise
// the reason is already in faults.
PackageProgram program_at(const std::string& root, const fs::path& canonical, const std::string& rel,
                          ProgramKind kind, std::vector<std::string>& faults, bool& ok) {
  PackageProgram p;
  p.kind = kind;
  p.path = rel;
  const std::string file = fs::path(rel).filename().string();
  p.name = fs::path(file).stem().string();
  const Entry e = entry_at(join_path(root, rel), canonical);
  ok = e == Entry::file || e == Entry::folder;
  if (!ok) {
    faults.push_back(rel + " is " + std::string(entry_words(e)) + ": it is not run");
  } else if (e == Entry::folder) {
    // A folder keeps its whole name, since a dot in it starts no extension: folder "check.v2"
    // stays "check.v2", where the stem would be "check".
    p.name = file;
  } else {
    p.not_run = foreign_validator(file);
  }
  return p;
}

}  // namespace

std::vector<std::string> args_for(const ProgramArgs& args, std::string_view program) {
  // A first pass for the name alone, so a program's own entry wins wherever it stands, even with
  // no words in it. With {"": a, "v": b}, "v" gets b and "w" gets a.
  for (const auto& [name, words] : args) {
    if (name == program) return words;
  }
  for (const auto& [name, words] : args) {
    if (name.empty()) return words;
  }
  return {};
}

std::vector<PackageProgram> find_open_programs(const std::string& root, const fs::path& canonical,
                                               std::vector<std::string>& faults) {
  std::vector<PackageProgram> found;
  for (const char* folder : {"input_validators", "input_format_validators"}) {
    for (const std::string& name : entries_of(root, canonical, folder, faults)) {
      // Notes and settings beside the programs are no programs.
      if (name.starts_with('.') || name.ends_with(".md") || name.ends_with(".txt")) continue;
      bool ok = false;
      PackageProgram p = program_at(root, canonical, std::string(folder) + "/" + name,
                                    ProgramKind::input_validator, faults, ok);
      if (ok) found.push_back(std::move(p));
    }
  }
  // The checker is its folder, one program; the legacy name holds one program per entry.
  std::vector<std::string> checkers;
  const Entry current = entry_at(join_path(root, "output_validator"), canonical);
  if (current == Entry::folder) {
    checkers.push_back("output_validator");
  } else if (current != Entry::missing) {
    faults.push_back("output_validator is " + std::string(entry_words(current)) + ": it is not run");
  }
  for (const std::string& name : entries_of(root, canonical, "output_validators", faults)) {
    if (!name.starts_with('.')) checkers.push_back("output_validators/" + name);
  }
  // Counted before program_at looks at them, so an unusable entry counts too. Only the checkers
  // are dropped; validators already in found stay.
  if (checkers.size() > 1) {
    std::string names;
    for (const std::string& c : checkers) names += (names.empty() ? "" : ", ") + c;
    faults.push_back("more than one checker (" + names + "): none is run");
    checkers.clear();
  }
  for (const std::string& rel : checkers) {
    bool ok = false;
    PackageProgram p = program_at(root, canonical, rel, ProgramKind::checker, faults, ok);
    if (ok) found.push_back(std::move(p));
  }
  return found;
}

std::vector<std::string> find_invalid_inputs(const std::string& root, const fs::path& canonical) {
  std::vector<std::string> cases;
  const std::string base = "data/invalid_input";
  if (entry_at(join_path(root, base), canonical) != Entry::folder) return cases;
  std::error_code ec;
  constexpr int kMostDepth = 16;
  // An error ends the walk and the cases found so far are returned.
  for (fs::recursive_directory_iterator it(join_path(root, base), ec), end; !ec && it != end; it.increment(ec)) {
    if (it.depth() > kMostDepth) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().filename().string();
    // The size check turns away a file named just ".in".
    if (!name.ends_with(".in") || name.size() <= 3) continue;
    const std::string rel = base + "/" + fs::relative(it->path(), join_path(root, base), ec).string();
    if (entry_at(join_path(root, rel), canonical) == Entry::file) cases.push_back(rel);
  }
  // Directory iteration has no set order; sorting makes the list the same on each run.
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string_view program_kind_name(ProgramKind k) {
  return k == ProgramKind::checker ? "checker" : "input validator";
}

}  // namespace hopsuite::package
