// hopsuite killset: a small set of small valid tests on which every variant
// that any test can separate gives a different answer from the reference.
#include <CLI/CLI.hpp>

#include <memory>
#include <vector>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/render/stress_text.hpp"
#include "hopsuite/stress/killset.hpp"

namespace hopsuite::cli {

namespace {

// Builds a set of killing tests from seeded candidates, confirms it with the real executables,
// writes it to the chosen folder and prints a report. add_killset ties the options to one shared
// KillsetOptions; the parse then runs the subcommand's callback, which hands them to run_killset
// and stores the result in the caller's status. The executables and the folder are checked before
// the search, so a refusal costs no work. A Trouble thrown on the way is not caught here and
// passes out through the parse.
struct KillsetOptions {
  std::string out;
  std::string layout = "flat";  // or "package"
  bool force = false;
  std::string bin;
  // Seed and pool are filled straight by the options; the bounds inside are overwritten from max_n
  // in run_killset.
  stress::KillsetSettings settings;
  std::int32_t max_n = 6;  // the bounds follow from it
  // Only the seconds are changed, so the other limits keep their own defaults. The 60 is also what
  // the help shows as the default of --timeout.
  Limits limits = [] {
    Limits l;
    l.seconds = 60;
    return l;
  }();
};

int run_killset(const KillsetOptions& o) {
  // Everything that can be checked before any work or any file.
  if (o.out.empty()) throw Trouble("--out is empty; name the folder for the tests");
  // The suffix ends the message about missing programs and holds because no file has been touched
  // yet.
  const std::string bin = folder_of_all_programs(o.bin, "; nothing was written");
  const package::OwnedTests where{o.out, o.layout == "package", o.force};
  // Opened ahead of the search so that a refused folder ends the run early. The same `where`
  // serves the later write, so both act on one folder, layout and force setting.
  const std::vector<std::string> leftovers = package::open_owned_tests(where).leftovers();

  // Copied because the options are const, and the bounds can only be worked out once the parse has
  // settled max_n.
  stress::KillsetSettings settings = o.settings;
  settings.bounds = stress::kill_bounds(o.max_n);
  // The callback is how the set gets confirmed: each call runs one program's executable on one
  // input, under the limits from the command line.
  const stress::ConfirmedKillSet confirmed = stress::confirmed_kill_set(settings, [&](const Program& p, const std::string& input) {
    return run_supervised(executable_path(bin, p.name), p.name, input, o.limits);
  });
  std::vector<package::NewTest> tests;
  // The answer stored with each test is the output of the reference, picked from the outcomes by
  // its index.
  for (const stress::KillTest& t : confirmed.set.tests) tests.push_back({t.input, t.outcomes[reference_index()].out});
  package::WrittenTests w = package::write_owned_tests(where, tests, o.settings.seed, [&](const auto& names) {
    // The names come from the writer, since with --force the tests may take other numbers than 01,
    // 02 and so on; the expectations text must list the names really used.
    return render::killset_expectations(names, o.settings.seed);
  });
  // What was found on opening goes in front of what the write itself reports.
  w.changes.leftovers.insert(w.changes.leftovers.begin(), leftovers.begin(), leftovers.end());

  // The report is printed before the status is decided, so a run that ends in 1 or 2 from here on
  // has still written its tests and shown its matrix.
  emit(render::killset_text(confirmed, w, o.out, bin));
  const std::string trouble = render::mismatch_text(confirmed.mismatches, w.names);
  if (!trouble.empty()) note("hopsuite: killset: executables: " + trouble);
  const bool unexpected = !render::unexpected_survivors(stress::token_survivors(confirmed.set.tests)).empty();
  // A failing set outranks executables that mismatch: with both, the status is kNegative, and
  // kTrouble is returned only when the set itself holds.
  if (confirmed.set.fault_count || stress::disagreeing(confirmed.set.tests) || unexpected) return kNegative;
  return trouble.empty() ? kDone : kTrouble;
}

}  // namespace

void add_killset(CLI::App& app, int& status) {
  // The options and the callback refer to these fields after this function has returned; the copy
  // of the pointer held by the callback keeps them alive. `status` is held by reference and must
  // outlive the parse.
  auto o = std::make_shared<KillsetOptions>();
  CLI::App* cmd = app.add_subcommand("killset", "build small tests on which every variant fails");
  cmd->footer(wrap(
      "Build a small set of small valid tests on which every variant differs from the "
      "reference, confirm them with the real executables, write them to --out as 01.in / "
      "01.ans (hopheap's exact output) and so on with an expectations file (each program: "
      "reference or variant), and print the kill matrix with the verdicts of an exact-output "
      "and of a token-comparing check.\n"
      "The folder is the setter's: hopsuite records what it wrote in " +
      std::string(folder::kManifestName) +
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
  // required() asks for the option, not for a non-empty value; run_killset tests for that.
  cmd->add_option("--out", o->out, "folder for the tests (created when missing)")->required();
  cmd->add_option("--layout", o->layout, "flat: NN.in beside expectations.txt; package: a package skeleton")
      ->capture_default_str()
      ->check(CLI::IsMember({"flat", "package"}));
  cmd->add_flag("--force", o->force,
                "write into a folder that holds files hopsuite did not write: they are left "
                "alone and the tests take free numbers");
  add_seed_option(cmd, o->settings.seed, "seed of the random candidate tests");
  add_whole_option(cmd, "--max-n", o->max_n, "largest vertex count of a candidate test", 2, stress::kill_max_n());
  add_whole_option(cmd, "--pool", o->settings.pool, "number of random candidate tests", 1, 1000000);
  add_bin_option(cmd, o->bin);
  add_timeout_option(cmd, o->limits.seconds, "seconds each executable may take when the tests are confirmed");
  add_memory_option(cmd, o->limits.memory_mib);
  cmd->callback([o, &status] { status = run_killset(*o); });
}

}  // namespace hopsuite::cli
