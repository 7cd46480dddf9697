// hopsuite killset: a small set of small valid tests on which every variant
// that any test can separate gives a different answer from the reference.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "commands.hpp"
#include "options.hpp"
#include "hunt.hpp"
#include "package_dir.hpp"
#include "suite.hpp"
#include "text.hpp"
#include "validate.hpp"

namespace hopsuite {

namespace {

// Searches random small problems for tests that tell the variants from the reference, then writes
// and confirms a compact choice of them. run_killset evaluates a pool in memory, picks tests by
// greedy cover, shrinks each while it keeps its credited kills, drops the redundant ones and
// writes the folder. The real executables then run on the same tests, and their outcomes replace
// the in-memory ones before the matrix and verdicts are made. Bit i of a Mask, entry i of a test's
// outcomes and program i of the registry must stay the same program throughout.
struct KillsetOptions {
  std::string out;
  bool force = false;
  std::uint64_t seed = 1;
  std::string bin;
  std::int32_t max_n = 6;
  std::int32_t pool = 4000;
};

using Mask = std::uint32_t;  // one bit per program, in registry order

// Every program's outcome on one test, and what it means.
struct Test {
  Problem problem;
  std::string input;
  std::vector<Outcome> outcomes;  // registry order
  Mask token_kills = 0;           // variants whose value differs (or that fail)
  Mask exact_kills = 0;           // variants whose bytes differ (or that fail)
  Mask disagreeing = 0;           // reference solvers that do not agree
};

std::span<const Program> programs() { return hop::solvers::all_programs(); }

// Finds the program whose outcome the others are judged by and whose output becomes the answer
// files; without a match the first program is taken.
std::size_t reference_index() {
  const auto all = programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == kReference) return i;
  }
  return 0;
}

// Fills in the masks from the outcomes.
void assess(Test& t) {
  const auto all = programs();
  const Outcome& ref = t.outcomes[reference_index()];
  // Cleared first because assess runs again on the same test after the executables have replaced
  // its outcomes.
  t.token_kills = t.exact_kills = t.disagreeing = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A Mask has 32 bits, so the registry may hold at most 32 programs; a shift by 32 would be
    // undefined.
    const Mask bit = Mask{1} << i;
    const Outcome& got = t.outcomes[i];
    if (all[i].role == Role::reference) {
      // Unit weights and k >= 1 hold every reference solver to every test.
      if (!same(expected_of(all[i].name, ref), got, Compare::exact)) t.disagreeing |= bit;
      // A reference solver never gets a kill bit, so the kill masks hold variants alone.
      continue;
    }
    // If the reference writes 5 with a line end and a variant writes 5 without one, the tokens
    // agree and the bytes do not: only the exact bit is set.
    if (!same(ref, got, Compare::tokens)) t.token_kills |= bit;
    if (!same(ref, got, Compare::exact)) t.exact_kills |= bit;
  }
}

// Runs all programs in memory on the problem, once per pool member and again for each candidate
// that shrinking tries, so its cost governs the whole command.
Test evaluate(const Problem& p) {
  Test t;
  t.problem = p;
  t.input = to_text(p);
  for (const Program& prog : programs()) t.outcomes.push_back(run_in_memory(prog, t.input));
  assess(t);
  return t;
}

std::size_t size_of(const Problem& p) { return static_cast<std::size_t>(p.n) + p.edges.size(); }

// Greedy cover: the test that kills most variants still alive, smaller first on ties.
std::vector<std::pair<Test, Mask>> choose(std::vector<Test>& pool, Mask alive) {
  std::vector<std::pair<Test, Mask>> chosen;
  // Each round clears at least one bit of alive, so the loop ends. With tests killing 011, 110 and
  // 100, the first two tie at two kills and the smaller is taken. If that is 011, only 100 stays
  // alive, and the smaller of the other two follows.
  for (;;) {
    const Test* best = nullptr;
    int best_count = 0;
    for (const Test& t : pool) {
      // Where the reference solvers disagree the answer itself is in doubt, so such a test is not
      // used for kills.
      if (t.disagreeing) continue;
      const int count = std::popcount(t.token_kills & alive);
      // The count > 0 condition also protects best: while it is null best_count is 0, so a count
      // of 0 must not reach the size comparison.
      if (count > best_count || (count == best_count && count > 0 && size_of(t.problem) < size_of(best->problem))) {
        best = &t;
        best_count = count;
      }
    }
    // Nothing left alive can be killed by the pool; variants still alive are simply left out of
    // the credits.
    if (!best) return chosen;
    // Taken before alive shrinks: these are the kills this test must keep when it is shrunk, not
    // all that it happens to make.
    const Mask credited = best->token_kills & alive;
    alive &= ~credited;
    chosen.emplace_back(*best, credited);
  }
}

// Drops tests whose kills the others already cover.
void drop_redundant(std::vector<Test>& tests) {
  // Going backwards, an erase moves only tests already looked at. The union is built anew each
  // time because earlier erasures change it: for kills 011, 110 and 101 the last goes, and then
  // the other two must both stay.
  for (std::size_t i = tests.size(); i-- > 0;) {
    Mask others = 0;
    for (std::size_t j = 0; j < tests.size(); ++j) {
      if (j != i) others |= tests[j].token_kills;
    }
    if ((tests[i].token_kills & ~others) == 0) tests.erase(tests.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Names count from 1 and are padded to two digits: index 0 gives 01, index 9 gives 10 and index 99
// gives 100.
std::string test_name(std::size_t i) {
  std::string s = std::to_string(i + 1);
  return s.size() < 2 ? "0" + s : s;
}

// Needs at least one test, since the name of the last comes from size() - 1; run_killset throws
// before this when there is none.
std::string expectations(const std::vector<Test>& tests, std::uint64_t seed) {
  std::string s = std::string(kExpectationsMarker) + " (seed " + std::to_string(seed) + "): " +
                  plural(static_cast<std::int64_t>(tests.size()), "test", "tests") + ", 01.in to " +
                  test_name(tests.size() - 1) + ".in, with the answers of hopheap in NN.ans\n";
  s += "# reference: writes exactly NN.ans on every test\n";
  s += "# variant: writes something else on at least one test\n";
  s += "# hopheap-bare and hopsweep-bare differ from NN.ans only by the missing line end: an\n";
  s += "# exact-output check kills them on every test, a token-comparing check never does.\n";
  for (const Program& p : programs()) s += std::string(p.name) + " " + role_name(p.role) + "\n";
  return s;
}

char cell(const Program& p, const Test& t, std::size_t i) {
  const Mask bit = Mask{1} << i;
  if (p.role == Role::reference) return t.disagreeing & bit ? '!' : '=';
  // Asked before the kill bits because a program that fails has those set too and would show as X.
  if (!t.outcomes[i].ok()) return 'F';
  if (t.token_kills & bit) return 'X';
  if (t.exact_kills & bit) return 'e';
  return '.';
}

// The pointer to member selects which mask is read, so one function serves both the exact and the
// token check. It returns an empty string when no test has the bit.
std::string numbers(const std::vector<Test>& tests, Mask Test::*kills, Mask bit) {
  std::string s;
  for (std::size_t j = 0; j < tests.size(); ++j) {
    if (tests[j].*kills & bit) s += (s.empty() ? "" : " ") + test_name(j);
  }
  return s;
}

std::string verdict(const std::vector<Test>& tests, Mask Test::*kills, Mask bit) {
  const std::string by = numbers(tests, kills, bit);
  if (by.empty()) return "survives";
  std::size_t count = 0;
  for (const Test& t : tests) count += (t.*kills & bit) != 0;
  // The short form needs more than two tests: two kills out of two read killed by 01 02, three out
  // of three read killed by every test.
  return count == tests.size() && count > 2 ? "killed by every test" : "killed by " + by;
}

std::string matrix(const std::vector<Test>& tests) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head{"program", "role"};
  for (std::size_t j = 0; j < tests.size(); ++j) head.push_back(test_name(j));
  head.push_back("exact check");
  head.push_back("token check");
  rows.push_back(head);
  const auto all = programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Mask bit = Mask{1} << i;
    std::vector<std::string> row{std::string(all[i].name), role_name(all[i].role)};
    bool disagrees = false;
    for (const Test& t : tests) {
      row.push_back(std::string(1, cell(all[i], t, i)));
      disagrees |= (t.disagreeing & bit) != 0;
    }
    // A reference solver gets the same word in both columns, since it is held to the exact
    // comparison only.
    if (all[i].role == Role::reference) {
      row.push_back(disagrees ? "DISAGREES" : "agrees on every test");
      row.push_back(disagrees ? "DISAGREES" : "agrees on every test");
    } else {
      row.push_back(verdict(tests, &Test::exact_kills, bit));
      row.push_back(verdict(tests, &Test::token_kills, bit));
    }
    rows.push_back(row);
  }
  return render_table(rows, "  ");
}

std::string explanation(const std::vector<Test>& tests) {
  const auto all = programs();
  auto bit_of = [&](std::string_view name) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].name == name) return Mask{1} << i;
    }
    // An unknown name gives an empty mask, which matches no test, so the text below would say or
    // neither.
    return Mask{0};
  };
  std::string s =
      "cells: X other value (killed by an exact and by a token check), e same value in other "
      "bytes (killed by an exact check only), F no answer (killed), . same bytes; = reference "
      "agrees, ! reference disagrees\n\n"
      "What no test can change:\n";
  const std::string both = numbers(tests, &Test::token_kills, bit_of("gatescan-allsources"));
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

// Runs every executable on every test; the outcomes replace the in-memory
// ones. Returns what went wrong (empty when nothing did).
std::string run_executables(std::vector<Test>& tests, const std::string& bin) {
  std::string trouble;
  std::vector<std::string> missing;
  for (const Program& p : programs()) {
    if (!is_executable_file(executable_path(bin, p.name))) missing.push_back(std::string(p.name));
  }
  // One missing program is enough to run none, so the matrix never mixes executables with
  // in-memory runs.
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    return "not found in " + bin + ": " + list + " (build them, or name their folder with --bin); "
           "the matrix below comes from the in-memory runs\n";
  }
  for (std::size_t j = 0; j < tests.size(); ++j) {
    Test& t = tests[j];
    const auto all = programs();
    for (std::size_t i = 0; i < all.size(); ++i) {
      Limits limits;
      limits.seconds = 60;
      const Outcome real =
          run_supervised(executable_path(bin, all[i].name), all[i].name, t.input, limits);
      // Compared before the assignment below overwrites the in-memory outcome. A difference is
      // reported and the loop goes on, so the trouble text can name several programs and tests.
      if (real.ok() != t.outcomes[i].ok() || real.out != t.outcomes[i].out) {
        trouble += "test " + test_name(j) + ": the executable " + std::string(all[i].name) +
                   " wrote " + (real.ok() ? escaped(real.out) : "nothing (" + real.reason + ")") +
                   ", in memory it wrote " +
                   (t.outcomes[i].ok() ? escaped(t.outcomes[i].out) : "nothing (" + t.outcomes[i].reason + ")") +
                   "\n";
      }
      t.outcomes[i] = real;
    }
    // The masks still describe the in-memory outcomes until this call.
    assess(t);
  }
  return trouble;
}

int run_killset(const KillsetOptions& o) {
  const auto all = programs();
  Mask variants = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].role == Role::variant) variants |= Mask{1} << i;
  }

  // A pool of random small tests: unit weights, k >= 1, acyclic.
  HuntOptions shape;
  shape.seed = o.seed;
  shape.max_n = o.max_n;
  shape.max_m = 2 * o.max_n;
  shape.unit = true;
  // The candidates follow from the seed and the shape, so a repeated seed with the same options
  // draws the same pool.
  Rng rng(o.seed);
  std::vector<Test> pool;
  std::vector<std::int32_t> order;
  std::string faults;
  std::size_t fault_count = 0;
  for (std::int32_t i = 0; i < o.pool; ++i) {
    Problem p;
    random_problem(rng, shape, p, order);
    // With k = 0 hopheap writes 0 where depthcheck writes 1, which would break the rule that each
    // reference solver is held to each test.
    p.k = std::max(p.k, 1);
    pool.push_back(evaluate(p));
    // The counter rises for each test with a disagreement, but only the first five are described;
    // the total is given later.
    if (pool.back().disagreeing && fault_count++ < 5) {
      for (std::size_t j = 0; j < all.size(); ++j) {
        if (pool.back().disagreeing & (Mask{1} << j)) {
          const Outcome& got = pool.back().outcomes[j];
          faults += "!!   " + std::string(all[j].name) + " wrote " +
                    (got.ok() ? escaped(got.out) : "nothing (" + got.reason + ")") + " where hopheap wrote " +
                    escaped(pool.back().outcomes[reference_index()].out) + " on: " +
                    escaped(pool.back().input, 80) + "\n";
        }
      }
    }
  }

  // Choose, shrink each test while it kills what it was chosen for, and
  // drop what became redundant.
  std::vector<Test> tests;
  for (auto& [test, credited] : choose(pool, variants)) {
    const Mask want = credited;
    const auto keeps = [&](const Problem& c) {
      const Test t = evaluate(c);
      // Other kills may come or go while shrinking; the credited ones must stay and the reference
      // solvers must still agree.
      return t.disagreeing == 0 && (t.token_kills & want) == want;
    };
    // shrink gives back a bare problem, so its outcomes and masks have to be computed again.
    tests.push_back(evaluate(shrink(test.problem, keeps, {1, 1, 1})));
  }
  // Must follow the shrinking: a shrunk test may kill more than it was credited with and so make
  // another one unnecessary.
  drop_redundant(tests);
  if (tests.empty()) throw Trouble("killset: no test kills any variant; is hopheap built?");

  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t j = 0; j < tests.size(); ++j) {
    const Test& t = tests[j];
    // Tests are checked before the folder is written, so an invalid one stops the command with
    // nothing on disk.
    if (!check_input(t.input).valid()) throw Trouble("killset: internal: test " + test_name(j) + " is not valid");
    files.emplace_back(test_name(j) + ".in", t.input);
    // The answer is hopheap's in-memory output byte for byte, line end included, as the exact
    // check needs.
    files.emplace_back(test_name(j) + ".ans", t.outcomes[reference_index()].out);
  }
  files.emplace_back(kExpectationsName, expectations(tests, o.seed));
  // Written before the executables run, so the tests are there even when a program is missing or
  // answers differently.
  write_test_folder(o.out, files, o.force);

  const std::string bin = bin_folder(o.bin);
  const std::string trouble = run_executables(tests, bin);

  // Starts with the variants and loses a bit for each token kill, so what remains was killed by no
  // test. The masks come from the executables unless one of them was missing.
  Mask survivors = variants;
  Mask disagreeing = 0;
  for (const Test& t : tests) {
    survivors &= ~t.token_kills;
    disagreeing |= t.disagreeing;
  }
  std::string s;
  // Two sources count as a fault: a disagreement anywhere in the random pool, even on a test not
  // chosen, and one on the final tests.
  if (fault_count || disagreeing) {
    s += "!! REFERENCE SOLVERS DISAGREE: a fault in a reference solver, never a kill\n";
    s += faults;
    if (fault_count > 5) s += "!!   ... on " + plural(static_cast<std::int64_t>(fault_count), "random test", "random tests") + " in all\n";
    s += "\n";
  }
  s += "kill set: " + plural(static_cast<std::int64_t>(tests.size()), "test", "tests") + " in " + o.out +
       " (NN.in, NN.ans = hopheap's exact output, " + kExpectationsName + ")\n";
  if (!trouble.empty()) s += "\nexecutables: " + trouble;
  else s += "kill matrix from the executables in " + bin + ":\n";
  s += matrix(tests) + "\n" + explanation(tests);
  bool unexpected = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Mask bit = Mask{1} << i;
    const Kinship* kin = kinship_of(all[i].name);
    // A variant that differs by its line end alone is expected to survive a token check; any other
    // survivor makes the result negative.
    if ((survivors & bit) && !(kin && kin->line_end_only)) {
      s += "\n!! " + std::string(all[i].name) + " survives every test under a token check\n";
      unexpected = true;
    }
  }
  emit(s);
  if (!trouble.empty()) note("hopsuite: killset: executables: " + trouble);
  // A negative verdict comes before trouble with the executables: when both occur the status is
  // kNegative.
  if (fault_count || disagreeing || unexpected) return kNegative;
  return trouble.empty() ? kDone : kTrouble;
}

}  // namespace

void add_killset(CLI::App& app, int& status) {
  auto o = std::make_shared<KillsetOptions>();
  CLI::App* cmd = app.add_subcommand("killset", "build small tests on which every variant fails");
  cmd->footer(wrap(
      "Build a small set of small valid tests on which every variant differs from the "
      "reference, write them to --out as 01.in / 01.ans (hopheap's exact output) and so on "
      "with an expectations file (each program: reference or variant), confirm them with the "
      "real executables and print the kill matrix with the verdicts of an exact-output and of "
      "a token-comparing check. Exit status 0 when every variant but the two -bare ones falls "
      "to a token check and every reference solver agrees, 1 when not, 2 on trouble."));
  cmd->add_option("--out", o->out, "folder for the tests (created when missing)")->required();
  cmd->add_flag("--force", o->force,
                "write into a folder that holds other files (they are left alone)");
  add_seed_option(cmd, o->seed, "seed of the random candidate tests");
  cmd->add_option("--max-n", o->max_n, "largest vertex count of a candidate test")
      ->capture_default_str()
      ->transform(whole_number(2, 9));
  cmd->add_option("--pool", o->pool, "number of random candidate tests")
      ->capture_default_str()
      ->transform(whole_number(1, 1000000));
  cmd->add_option("--bin", o->bin, "folder of the executables (default: hopsuite's own)");
  // Holding the shared options by value keeps them alive until parsing runs this; status is a
  // reference and must outlive the app's parsing.
  cmd->callback([o, &status] { status = run_killset(*o); });
}

}  // namespace hopsuite
