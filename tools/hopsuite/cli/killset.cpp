// hopsuite killset: a small set of small valid tests on which every variant
// that any test can separate gives a different answer from the reference.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/stress/killset.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite {

namespace {

struct KillsetOptions {
  std::string out;
  std::string layout = "flat";  // or "package"
  bool force = false;
  std::string bin;
  KillsetSettings settings;
  std::int32_t max_n = 6;  // the bounds follow from it
  Limits limits = [] {
    Limits l;
    l.seconds = 60;
    return l;
  }();
};

constexpr const char* kExpectationsMarker = "# hopsuite killset";

std::span<const Program> programs() { return hop::solvers::all_programs(); }

std::string said(const Outcome& o) { return o.ok() ? escaped(o.out) : "nothing (" + o.reason + ")"; }

std::string expectations(const std::vector<std::string>& names, std::uint64_t seed) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : " ") + n;
  std::string s = std::string(kExpectationsMarker) + " (seed " + std::to_string(seed) + "): " +
                  plural(static_cast<std::int64_t>(names.size()), "test", "tests") + " (" + list +
                  "), NAME.in with the answer of hopheap in NAME.ans\n";
  s += "# reference: writes exactly NAME.ans on every test\n";
  s += "# variant: writes something else on at least one test\n";
  s += "# hopheap-bare and hopsweep-bare differ from NAME.ans only by the missing line end: an\n";
  s += "# exact-output check kills them on every test, a token-comparing check never does.\n";
  for (const Program& p : programs()) s += std::string(p.name) + " " + role_name(p.role) + "\n";
  return s;
}

char cell(const Program& p, const KillTest& t, std::size_t i) {
  const Mask bit = Mask{1} << i;
  if (p.role == Role::reference) return t.disagreeing & bit ? '!' : '=';
  if (!t.outcomes[i].ok()) return 'F';
  if (t.token_kills & bit) return 'X';
  if (t.exact_kills & bit) return 'e';
  return '.';
}

std::string numbers(const std::vector<KillTest>& tests, const std::vector<std::string>& names,
                    Mask KillTest::*kills, Mask bit) {
  std::string s;
  for (std::size_t j = 0; j < tests.size(); ++j) {
    if (tests[j].*kills & bit) s += (s.empty() ? "" : " ") + names[j];
  }
  return s;
}

std::string verdict(const std::vector<KillTest>& tests, const std::vector<std::string>& names,
                    Mask KillTest::*kills, Mask bit) {
  const std::string by = numbers(tests, names, kills, bit);
  if (by.empty()) return "survives";
  std::size_t count = 0;
  for (const KillTest& t : tests) count += (t.*kills & bit) != 0;
  return count == tests.size() && count > 2 ? "killed by every test" : "killed by " + by;
}

std::string matrix(const std::vector<KillTest>& tests, const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head{"program", "role"};
  head.insert(head.end(), names.begin(), names.end());
  head.push_back("exact check");
  head.push_back("token check");
  rows.push_back(head);
  const auto all = programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Mask bit = Mask{1} << i;
    std::vector<std::string> row{std::string(all[i].name), role_name(all[i].role)};
    bool disagrees = false;
    for (const KillTest& t : tests) {
      row.push_back(std::string(1, cell(all[i], t, i)));
      disagrees |= (t.disagreeing & bit) != 0;
    }
    if (all[i].role == Role::reference) {
      row.push_back(disagrees ? "DISAGREES" : "agrees on every test");
      row.push_back(disagrees ? "DISAGREES" : "agrees on every test");
    } else {
      row.push_back(verdict(tests, names, &KillTest::exact_kills, bit));
      row.push_back(verdict(tests, names, &KillTest::token_kills, bit));
    }
    rows.push_back(row);
  }
  return render_table(rows, "  ");
}

std::string explanation(const std::vector<KillTest>& tests, const std::vector<std::string>& names) {
  std::string s =
      "cells: X other value (killed by an exact and by a token check), e same value in other "
      "bytes (killed by an exact check only), F no answer (killed), . same bytes; = reference "
      "agrees, ! reference disagrees\n\n"
      "What no test can change:\n";
  // The twin that the same value ties to its kin (not just a line end).
  std::string_view same_scan;
  for (const Kinship& k : kinships()) {
    if (!k.line_end_only) same_scan = k.twin;
  }
  const std::string both = numbers(tests, names, &KillTest::token_kills, bit_of(same_scan));
  s += "- gatescan-blankfill answers as gatescan-allsources on every input (its zero fill and "
       "missing gate make the same scan), so one test kills both" +
       (both.empty() ? std::string(" or neither") : " (here: " + both + ")") + ".\n";
  s += "- hopheap-bare and hopsweep-bare run exactly the computation of hopheap and hopsweep and "
       "only leave out the line end: an exact-output check kills them on every test, a "
       "token-comparing check on none.\n";
  s += "- No variant writes a line end, so an exact-output check kills all ten on every test; "
       "the tests are chosen so that a token-comparing check kills every variant but the two "
       "-bare ones as well.\n";
  s += "- Every test has unit weights and k >= 1, so depthcheck, the reference for unit-weight "
       "inputs, is held to every test: there it writes exactly what hopheap writes.\n";
  return s;
}

std::string mismatch_text(const std::vector<Mismatch>& found, const std::vector<std::string>& names) {
  std::string s;
  for (const Mismatch& m : found) {
    s += "test " + names[m.test] + ": the executable " + std::string(programs()[m.program].name) +
         " wrote " + said(m.real) + ", in memory it wrote " + said(m.in_memory) + "\n";
  }
  return s;
}

// A listing such as "notes.txt, 03.in and 2 more".
std::string listing(const std::vector<std::string>& names) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(names.size(), 4);
  for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + escaped(names[i], 60);
  if (names.size() > shown) s += " and " + std::to_string(names.size() - shown) + " more";
  return s;
}

// The names killset writes: NN.in and NN.ans (NN from 01), expectations.txt
// and expectations-N.txt (N from 2). Its manifest may list nothing else.
bool killset_writes(const std::string& name) {
  const package::TestNaming naming;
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

// Where a package keeps the tests killset writes.
constexpr std::string_view kSecret = "data/secret/";

// The names killset writes as a package: data/secret/NN.in and
// data/secret/NN.ans (NN from 01) and problem.yaml; nothing else, and
// nothing of the flat layout.
bool package_writes(const std::string& name) {
  if (name == "problem.yaml") return true;
  if (!name.starts_with(kSecret)) return false;
  const std::string test = name.substr(kSecret.size());
  const package::TestNaming naming;
  const auto n = naming.number_of(test);
  return n && *n >= 1 && (test == naming.input_name(*n) || test == naming.answer_name(*n));
}

bool packaged(const KillsetOptions& o) { return o.layout == "package"; }

// What the package's problem.yaml says: only what is true of every kill set,
// as comments. No name, author, limits or licence: those are the setter's to
// give, and a format version would claim the fields it requires are there.
std::string problem_yaml(std::uint64_t seed) {
  return "# Written by hopsuite killset (seed " + std::to_string(seed) + ").\n"
         "# data/secret holds small tests on which every variant program differs from\n"
         "# the reference; each NN.ans is hopheap's exact output on NN.in.\n"
         "# The name, limits, author, licence and format version are yours to add.\n";
}

// The folder, refused unless it holds only what hopsuite wrote or --force.
OwnedFolder inspect_folder(const KillsetOptions& o) {
  OwnedFolder folder = packaged(o) ? OwnedFolder(o.out, package_writes, {"data", "data/secret"})
                                   : OwnedFolder(o.out, killset_writes);
  const std::vector<std::string> foreign = folder.foreign();
  if (packaged(o)) {
    // Tests straight in data/secret beside its groups would make a package
    // the format does not allow; --force is for the setter's files, not this.
    std::vector<std::string> groups;
    for (const std::string& name : folder.names()) {
      std::error_code ec;
      if (name.starts_with(kSecret) && std::filesystem::is_directory(o.out + "/" + name, ec)) {
        groups.push_back(name.substr(kSecret.size()));
      }
    }
    if (!groups.empty()) {
      throw Trouble(o.out + "/data/secret holds groups (" + listing(groups) +
                    "); killset writes its tests into data/secret itself, never beside groups: choose "
                    "another folder");
    }
  }
  if (!foreign.empty() && !o.force) {
    throw Trouble(o.out + " holds files hopsuite did not write (" + listing(foreign) +
                  "); choose an empty or new folder, or use --force to add the tests beside "
                  "them (they are left alone and the tests take free numbers)");
  }
  // Writable, or its nearest existing parent is (where it will be created).
  std::filesystem::path at = o.out;
  std::error_code ec;
  while (!std::filesystem::exists(std::filesystem::symlink_status(at, ec)) && at.has_relative_path()) {
    at = at.parent_path().empty() ? std::filesystem::path(".") : at.parent_path();
  }
  if (::access(at.c_str(), W_OK | X_OK) != 0) {
    throw Trouble("cannot write into " + at.string() + ": " + std::strerror(errno));
  }
  return folder;
}

// The kill set, each test checked valid and run through the executables
// in `bin`; `mismatches` gets where they wrote other than in memory.
KillSet confirmed_kill_set(const KillsetOptions& o, const std::string& bin, std::vector<Mismatch>& mismatches) {
  KillsetSettings settings = o.settings;
  settings.bounds = kill_bounds(o.max_n);
  KillSet set = build_kill_set(settings);
  if (set.tests.empty()) throw Trouble("no test kills any variant; is hopheap built?");
  for (const KillTest& t : set.tests) {
    if (!check_input(t.input).valid()) throw Trouble("internal: a chosen test is not valid");
  }
  mismatches = confirm(set.tests, [&](const Program& p, const std::string& input) {
    return run_supervised(executable_path(bin, p.name), p.name, input, o.limits);
  });
  return set;
}

struct Written {
  std::vector<std::string> names;  // of the tests, without suffix or folder
  std::string prefix;              // of the test files: "" or "data/secret/"
  std::string beside;              // the file written beside them: the expectations or problem.yaml; may be none
  FolderChanges changes;  // earlier files of ours replaced or removed
};

// Names 01, 02, ... passing over every name that is not hopsuite's, the
// expectations file beside them (a package's problem.yaml instead), all
// written in one go.
Written write_tests(const KillsetOptions& o, const KillSet& set) {
  OwnedFolder folder = inspect_folder(o);
  const package::TestNaming naming;
  Written w;
  w.prefix = packaged(o) ? std::string(kSecret) : "";
  const auto input_name = [&](std::uint64_t n) { return w.prefix + naming.input_name(n); };
  const auto answer_name = [&](std::uint64_t n) { return w.prefix + naming.answer_name(n); };
  std::vector<std::pair<std::string, std::string>> files;
  std::uint64_t number = 1;
  for (const KillTest& t : set.tests) {
    while (!folder.may_write(input_name(number)) || !folder.may_write(answer_name(number))) ++number;
    const std::string in = naming.input_name(number);
    w.names.push_back(in.substr(0, in.size() - naming.input_suffix.size()));
    files.emplace_back(input_name(number), t.input);
    files.emplace_back(answer_name(number), t.outcomes[reference_index()].out);
    ++number;
  }
  if (packaged(o)) {
    // The setter's own problem.yaml (with --force) stays as it is.
    if (folder.may_write("problem.yaml")) {
      w.beside = "problem.yaml";
      files.emplace_back(w.beside, problem_yaml(o.settings.seed));
    }
  } else {
    w.beside = "expectations.txt";
    for (int i = 2; !folder.may_write(w.beside); ++i) w.beside = "expectations-" + std::to_string(i) + ".txt";
    files.emplace_back(w.beside, expectations(w.names, o.settings.seed));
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

// The pool tests on which a reference solver disagreed, the first few shown.
std::string faults_text(const KillSet& set) {
  const auto all = programs();
  std::string s = "!! REFERENCE SOLVERS DISAGREE: a fault in a reference solver, never a kill\n";
  for (const KillTest& t : set.faulty) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (t.disagreeing & (Mask{1} << j)) {
        s += "!!   " + std::string(all[j].name) + " wrote " + said(t.outcomes[j]) + " where hopheap wrote " +
             escaped(t.outcomes[reference_index()].out) + " on: " + escaped(t.input, 80) + "\n";
      }
    }
  }
  if (set.fault_count > 5) {
    s += "!!   ... on " + plural(static_cast<std::int64_t>(set.fault_count), "random test", "random tests") +
         " in all\n";
  }
  return s + "\n";
}

// "01.in to 07.in", or "01.in" for one test; each after `prefix`.
std::string range_text(const std::vector<std::string>& names, const std::string& prefix) {
  const std::string first = prefix + names.front() + ".in";
  return names.size() == 1 ? first : first + " to " + prefix + names.back() + ".in";
}

// Every earlier file of ours that this run changed, by name.
std::string changes_text(const FolderChanges& changes) {
  const auto every = [](const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& name : list) out += (out.empty() ? "" : ", ") + name;
    return out;
  };
  std::string s;
  if (!changes.replaced.empty()) {
    s += "replaced (written by an earlier killset, unchanged since): " + every(changes.replaced) + "\n";
  }
  if (!changes.removed.empty()) {
    s += "removed (written by an earlier killset, unchanged since, no longer in the set): " +
         every(changes.removed) + "\n";
  }
  if (!changes.leftovers.empty()) s += "removed (left by an interrupted run): " + every(changes.leftovers) + "\n";
  return s;
}

// Survivors of a token check other than the twins only the line end tells apart.
std::string unexpected_survivors(Mask survivors) {
  const auto all = programs();
  std::string s;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Kinship* kin = kinship_of(all[i].name);
    if ((survivors & (Mask{1} << i)) && !(kin && kin->line_end_only)) {
      s += "\n!! " + std::string(all[i].name) + " survives every test under a token check\n";
    }
  }
  return s;
}

int run_killset(const KillsetOptions& o) {
  // Everything that can be checked before any work or any file.
  if (o.out.empty()) throw Trouble("--out is empty; name the folder for the tests");
  const std::string bin = folder_of_all_programs(o.bin, "; nothing was written");
  const std::vector<std::string> leftovers = inspect_folder(o).leftovers();

  std::vector<Mismatch> mismatches;
  const KillSet set = confirmed_kill_set(o, bin, mismatches);
  Written w = write_tests(o, set);
  w.changes.leftovers.insert(w.changes.leftovers.begin(), leftovers.begin(), leftovers.end());

  Mask survivors = variant_mask();
  Mask disagreeing = 0;
  for (const KillTest& t : set.tests) {
    survivors &= ~t.token_kills;
    disagreeing |= t.disagreeing;
  }
  std::string s;
  if (set.fault_count || disagreeing) s += faults_text(set);
  s += "kill set: " + plural(static_cast<std::int64_t>(set.tests.size()), "test", "tests") + " in " + o.out +
       " (" + range_text(w.names, w.prefix) + ", NAME.ans = hopheap's exact output, " +
       (w.beside.empty() ? std::string() : w.beside + "; ") +
       std::string(kManifestName) + " lists what hopsuite wrote)\n" + changes_text(w.changes);
  const std::string trouble = mismatch_text(mismatches, w.names);
  if (!trouble.empty()) s += "\nexecutables: " + trouble;
  else s += "kill matrix from the executables in " + bin + ":\n";
  s += matrix(set.tests, w.names) + "\n" + explanation(set.tests, w.names);
  const std::string unexpected = unexpected_survivors(survivors);
  s += unexpected;
  emit(s);
  if (!trouble.empty()) note("hopsuite: killset: executables: " + trouble);
  if (set.fault_count || disagreeing || !unexpected.empty()) return kNegative;
  return trouble.empty() ? kDone : kTrouble;
}

}  // namespace

void add_killset(CLI::App& app, int& status) {
  auto o = std::make_shared<KillsetOptions>();
  CLI::App* cmd = app.add_subcommand("killset", "build small tests on which every variant fails");
  cmd->footer(wrap(
      "Build a small set of small valid tests on which every variant differs from the "
      "reference, confirm them with the real executables, write them to --out as 01.in / "
      "01.ans (hopheap's exact output) and so on with an expectations file (each program: "
      "reference or variant), and print the kill matrix with the verdicts of an exact-output "
      "and of a token-comparing check.\n"
      "The folder is the setter's: hopsuite records what it wrote in " +
      std::string(kManifestName) +
      " (a checksum and a name per line) and later replaces or removes only those files, only "
      "while they are unchanged, and names each one it replaced or removed; a record listing a "
      "name killset never writes (its own are NN.in, NN.ans and expectations.txt) is refused. "
      "A folder holding anything else is refused unless --force; then those files are left alone and the tests take free numbers. Each file is written "
      "under a temporary name and renamed, so no partial file is ever left.\n"
      "--layout package writes the skeleton of a problem package instead: data/secret/01.in, "
      "data/secret/01.ans and so on, and a problem.yaml of comments only (name, limits, author, "
      "licence and format version are the setter's to add; with --force a problem.yaml hopsuite did "
      "not write stays as it is). Its record lists those names only, and a later run with the same "
      "layout replaces them as a flat one does.\n"
      "Exit status 0 when every variant but the two -bare ones falls to a token check and every "
      "reference solver agrees, 1 when not, 2 on trouble (nothing is written when the "
      "executables are missing or the folder is refused)."));
  cmd->add_option("--out", o->out, "folder for the tests (created when missing)")->required();
  cmd->add_option("--layout", o->layout, "flat: NN.in beside expectations.txt; package: a package skeleton")
      ->capture_default_str()
      ->check(CLI::IsMember({"flat", "package"}));
  cmd->add_flag("--force", o->force,
                "write into a folder that holds files hopsuite did not write: they are left "
                "alone and the tests take free numbers");
  add_seed_option(cmd, o->settings.seed, "seed of the random candidate tests");
  add_whole_option(cmd, "--max-n", o->max_n, "largest vertex count of a candidate test", 2, kill_max_n());
  add_whole_option(cmd, "--pool", o->settings.pool, "number of random candidate tests", 1, 1000000);
  add_bin_option(cmd, o->bin);
  add_timeout_option(cmd, o->limits.seconds, "seconds each executable may take when the tests are confirmed");
  add_memory_option(cmd, o->limits.memory_mib);
  cmd->callback([o, &status] { status = run_killset(*o); });
}

}  // namespace hopsuite
