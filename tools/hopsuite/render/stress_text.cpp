// What hunt and killset print, in words.
#include "hopsuite/render/stress_text.hpp"

#include <algorithm>
#include <cstdio>

#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/owned_folder.hpp"

namespace hopsuite::render {

using stress::ConfirmedKillSet;
using stress::Hunt;
using stress::KillSet;
using stress::KillTest;
using stress::Mask;
using stress::Mismatch;
using stress::bit_of;
using stress::disagreeing;
using stress::shown_outcome;
using stress::token_survivors;

// Gives the problem's sizes only, on one line without a line end, so difference_text can set it
// inside a sentence for both the shrunk and the original input.
std::string describe(const input::Problem& p) {
  return "n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) +
         ", k = " + std::to_string(p.k);
}

// The first line always appears; the note follows only when the program is in the table, its
// kinship is line_end_only and the judge compares tokens. Under those three conditions more tests
// could not have found anything, so the reader is pointed to the exact comparison instead.
std::string nothing_found(const Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against) {
  std::string s = "no difference found: " + against + ", " +
                  plural(static_cast<std::int64_t>(hunt.tests()), "test", "tests") + "\n";
  // The name is looked up only for a judge that is in the table; otherwise kin stays null and the
  // note is skipped.
  const Kinship* kin = judge.in_table() ? kinship_of(name) : nullptr;
  if (kin && kin->line_end_only && judge.mode() == Compare::tokens) {
    s += "note: " + name + " runs exactly the computation of " + std::string(kin->twin) +
         " and only leaves out the line end; a token comparison never tells them apart (use "
         "--compare exact)\n";
  }
  return s;
}

// The difference found: where, the input shrunk to, both outcomes, and
// what the target had to write.
std::string difference_text(const Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against,
                            const Difference& d) {
  const Outcome& reference = d.reference;
  const Outcome& got = d.got;
  std::string s;
  // When the program under test is itself a reference, a difference means a solver is wrong, so it
  // gets the !! headline instead of being reported as a kill.
  if (judge.is_reference()) {
    s += "!! REFERENCE DISAGREEMENT: a fault in a reference solver, not a kill\n";
    s += "!! " + against + ": disagrees on test " + std::to_string(hunt.tests()) + "\n";
  } else {
    s += against + ": differs on test " + std::to_string(hunt.tests()) + "\n";
  }
  // A shrink stopped by the time limit has not been shown to be minimal, so cut_short changes the
  // wording and makes no such claim.
  s += std::string(d.cut_short ? "smallest input found before the time limit (" : "minimal input (") +
       describe(d.minimal) + "; shrunk from " + describe(d.original) + "):\n";
  s += input::to_text(d.minimal) + "\n";
  // Both outcomes start in the same column. A name of 12 characters gives width 14: the name, a
  // colon and one space. A name of 4 gives width 9 and four spaces. The subtractions are unsigned,
  // so kReference must stay shorter than the smallest width, 9, or the padding count wraps round
  // to a huge number.
  const std::size_t width = std::max<std::size_t>(name.size(), 7) + 2;
  s += std::string(kReference) + ":" + std::string(width - kReference.size() - 1, ' ') + shown_outcome(reference) +
       "\n";
  s += name + ":" + std::string(width - name.size() - 1, ' ') + shown_outcome(got) + "\n";
  // For a program that answers existence, the raw reference output is not what it has to write, so
  // the expected answer is derived from the reference and shown as well.
  if (judge.in_table() && answers_existence(name)) {
    s += "(" + name + " must write " + shown_outcome(expected_of(name, reference)) + " here)\n";
  }
  // Comparing the same pair again by tokens tells a whitespace difference from a wrong value. The
  // left side has to be the expected answer for a program in the table, since the raw reference
  // could differ from it in value.
  if (judge.mode() == Compare::exact &&
      same(judge.in_table() ? expected_of(name, reference) : reference, got, Compare::tokens)) {
    s += "note: the two differ only in whitespace (the line end); --compare tokens looks for a "
         "different value\n";
  }
  return s;
}

// A time of zero gives a rate of 0 rather than a division by zero.
std::string speed(std::uint64_t tests, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(tests) / seconds : 0.0;
  char line[96];
  // Slow rates keep one decimal: 45 tests in 6 s print as 7.5 a second, 1200 in 6 s as 200. Both
  // formats must take the same two doubles in the same order, because they share one argument
  // list.
  std::snprintf(line, sizeof line, rate < 10 ? "%.1f s, %.1f tests a second" : "%.1f s, %.0f tests a second", seconds,
                rate);
  return plural(static_cast<std::int64_t>(tests), "test", "tests") + " in " + line + "\n";
}

std::string into_cleared(const package::Cleared& cleared) {
  std::string s;
  for (const std::string& name : cleared.removed) s += "--into: removed " + name + ", left by an interrupted run\n";
  for (const std::string& line : cleared.notes) s += "--into: " + line + "\n";
  return s;
}

std::string into_added(const std::string& folder, const package::Added& a, const std::string& name) {
  std::string s = "added to " + folder + ": " + a.input + " and " + a.answer +
                  (a.description.empty() ? "" : " (described in " + a.description + ")") + ", killing " + name + "\n";
  // The hint to copy the test by hand is printed only when there is a line for problem.xml to
  // show.
  if (!a.test_line.empty()) {
    s += "  copy it into the package as " + a.name + " and add to problem.xml as test " + std::to_string(a.index) +
         ": " + a.test_line + "\n";
  }
  return s;
}

namespace {

constexpr const char* kExpectationsMarker = "# hopsuite killset";

// The order of this table is the numbering used throughout: program i is bit i of every Mask,
// entry i of a test's outcomes and the value i in Mismatch::program.
std::span<const Program> programs() { return hop::solvers::all_programs(); }

std::string said(const Outcome& o) { return o.ok() ? escaped(o.out) : "nothing (" + o.reason + ")"; }

// The order of the checks decides the letter. A reference is settled first and so never shows F,
// even without an answer; after that a missing answer outranks any kill bit, and a token kill
// outranks an exact one, so e is left for kills that only the exact check makes.
char cell(const Program& p, const KillTest& t, std::size_t i) {
  const Mask bit = Mask{1} << i;
  if (p.role == Role::reference) return t.disagreeing & bit ? '!' : '=';
  if (!t.outcomes[i].ok()) return 'F';
  if (t.token_kills & bit) return 'X';
  if (t.exact_kills & bit) return 'e';
  return '.';
}

// The member pointer picks which mask is read, so exact and token kills share this code. names[j]
// must belong to tests[j]; a program killed by the first and third of 01, 02, 03 gives "01 03",
// and one never killed gives an empty string, which verdict reads as survival.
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
  // The short form needs at least three tests: killed by both of two tests still reads "killed by
  // 01 02", while three out of three reads "killed by every test".
  return count == tests.size() && count > 2 ? "killed by every test" : "killed by " + by;
}

// Each row has two leading cells, one per test and two closing ones, in the order of the header; a
// column added to one must be added to the other.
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
    // A reference is judged by the disagreeing mask alone, which makes no split between exact and
    // token checks, so both closing columns say the same.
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

// Apart from the list of tests in the first point, this is fixed prose that names programs and
// counts the variants. It does not follow the program table, so a change there has to be carried
// over by hand.
std::string explanation(const std::vector<KillTest>& tests, const std::vector<std::string>& names) {
  std::string s =
      "cells: X other value (killed by an exact and by a token check), e same value in other "
      "bytes (killed by an exact check only), F no answer (killed), . same bytes; = reference "
      "agrees, ! reference disagrees\n\n"
      "What no test can change:\n";
  // The twin that the same value ties to its kin (not just a line end).
  std::string_view same_scan;
  // If several kinships are not line_end_only, the last one's twin is kept.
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

// The pool tests on which a reference solver disagreed, the first few shown.
std::string faults_text(const KillSet& set) {
  const auto all = programs();
  std::string s = "!! REFERENCE SOLVERS DISAGREE: a fault in a reference solver, never a kill\n";
  // One line per disagreeing program and test, so a test on which two references fail appears
  // twice.
  for (const KillTest& t : set.faulty) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (t.disagreeing & (Mask{1} << j)) {
        s += "!!   " + std::string(all[j].name) + " wrote " + said(t.outcomes[j]) + " where hopheap wrote " +
             escaped(t.outcomes[reference_index()].out) + " on: " + escaped(t.input, 80) + "\n";
      }
    }
  }
  // fault_count is kept apart from the listed tests, so the total can be larger than what was
  // printed above.
  if (set.fault_count > 5) {
    s += "!!   ... on " + plural(static_cast<std::int64_t>(set.fault_count), "random test", "random tests") +
         " in all\n";
  }
  return s + "\n";
}

// "01.in to 07.in", or "01.in" for one test; each after `prefix`.
std::string range_text(const std::vector<std::string>& names, const std::string& prefix) {
  // front() and back() need at least one name; an empty list must not reach this point.
  const std::string first = prefix + names.front() + ".in";
  return names.size() == 1 ? first : first + " to " + prefix + names.back() + ".in";
}

// Every earlier file of ours that this run changed, by name.
std::string changes_text(const folder::FolderChanges& changes) {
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

}  // namespace

// Comment lines start with #; after them comes one "name role" line per program, in table order.
// For two tests the heading lists them as "2 tests (01 02)".
std::string killset_expectations(const std::vector<std::string>& names, std::uint64_t seed) {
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

// Returns an empty string when there are no mismatches, and killset_text relies on that to choose
// its heading.
std::string mismatch_text(const std::vector<Mismatch>& found, const std::vector<std::string>& names) {
  std::string s;
  for (const Mismatch& m : found) {
    s += "test " + names[m.test] + ": the executable " + std::string(programs()[m.program].name) +
         " wrote " + said(m.real) + ", in memory it wrote " + said(m.in_memory) + "\n";
  }
  return s;
}

std::string unexpected_survivors(Mask survivors) {
  const auto all = programs();
  std::string s;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Kinship* kin = kinship_of(all[i].name);
    // Programs that differ from their twin only by the line end cannot be killed by a token check,
    // so their survival is expected and not reported. Every other bit set in the mask gets a
    // warning.
    if ((survivors & (Mask{1} << i)) && !(kin && kin->line_end_only)) {
      s += "\n!! " + std::string(all[i].name) + " survives every test under a token check\n";
    }
  }
  return s;
}

std::string killset_text(const ConfirmedKillSet& confirmed, const package::WrittenTests& w, const std::string& out,
                         const std::string& bin) {
  const KillSet& set = confirmed.set;
  std::string s;
  // Disagreeing references come first, whether they were met in the pool or among the chosen
  // tests, since every kill below is measured against the reference answers.
  if (set.fault_count || disagreeing(set.tests)) s += faults_text(set);
  s += "kill set: " + plural(static_cast<std::int64_t>(set.tests.size()), "test", "tests") + " in " + out + " (" +
       range_text(w.names, w.prefix) + ", NAME.ans = hopheap's exact output, " +
       (w.beside.empty() ? std::string() : w.beside + "; ") + std::string(folder::kManifestName) +
       " lists what hopsuite wrote)\n" + changes_text(w.changes);
  // The matrix is credited to the executables in bin only if they wrote what the in-memory runs
  // did; otherwise the mismatches take the place of that heading and the matrix still follows.
  const std::string trouble = mismatch_text(confirmed.mismatches, w.names);
  if (!trouble.empty()) s += "\nexecutables: " + trouble;
  else s += "kill matrix from the executables in " + bin + ":\n";
  s += matrix(set.tests, w.names) + "\n" + explanation(set.tests, w.names);
  return s + unexpected_survivors(token_survivors(set.tests));
}

}  // namespace hopsuite::render
