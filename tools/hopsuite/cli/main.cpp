// hopsuite: generate, validate, compare, hunt and kill, for the fifteen
// exact-hop bottleneck programs.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/core/text.hpp"
#include "hop/version.hpp"
#include "hopsuite/folder/test_unit.hpp"

namespace {

// A parse error's exit: the subcommands named when none was given or the
// word is none; help that could not be written is no success.
int parse_failure(CLI::App& app, const CLI::ParseError& e, int argc, char** argv) {
  std::string word;
  for (int i = 1; i < argc && word.empty(); ++i) {
    if (argv[i][0] != '-') word = argv[i];
  }
  const bool required = dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
  const bool extra = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
  if (app.get_subcommands().empty() && (required || extra)) {
    std::string names;
    const auto all = std::as_const(app).get_subcommands([](const CLI::App*) { return true; });
    for (std::size_t i = 0; i < all.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + all[i]->get_name();
    }
    std::fputs(("hopsuite: " + (word.empty() ? std::string("a subcommand is required") :
                                              hopsuite::escaped(word, 40) + " is not a subcommand") +
                "; the subcommands are " + names + " (hopsuite --help says what each does)\n")
                   .c_str(),
               stderr);
    return hopsuite::kTrouble;
  }
  const int code = app.exit(e);
  std::cout.flush();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    std::fputs("hopsuite: cannot write to standard output\n", stderr);
    return hopsuite::kTrouble;
  }
  return code == 0 ? hopsuite::kDone : hopsuite::kTrouble;
}

// One line on standard error, if it can be written at all.
void say(const std::string& line) {
  try {
    hopsuite::note(line + "\n");
  } catch (...) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe must show up as a failed write, never end the tool.
  std::signal(SIGPIPE, SIG_IGN);
  hopsuite::folder::install_stop_handlers();
  CLI::App app{
      "hopsuite: the workbench for the fifteen exact-hop bottleneck programs.\n"
      "Generates and validates inputs, runs all programs side by side, hunts for\n"
      "inputs on which a variant differs from the reference (hopheap), and builds\n"
      "kill sets: small tests on which every variant fails."};
  app.set_version_flag("--version", std::string("hopsuite ") + hop::kVersion);
  app.require_subcommand(1);
  int status = hopsuite::kDone;
  for (const auto add : {hopsuite::cli::add_gen, hopsuite::cli::add_check, hopsuite::cli::add_run, hopsuite::cli::add_hunt,
                         hopsuite::cli::add_killset, hopsuite::cli::add_dot, hopsuite::cli::add_audit}) {
    add(app, status);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_failure(app, e, argc, argv);
  } catch (const hopsuite::ReaderGone&) {
    return hopsuite::kTrouble;  // the reader has all it wanted: nothing to say
  } catch (const std::bad_alloc&) {
    say("hopsuite: out of memory");
    return hopsuite::kTrouble;
  } catch (const hopsuite::StreamTrouble& e) {
    say(std::string("hopsuite: ") + e.what());
    return hopsuite::kTrouble;
  } catch (const std::exception& e) {
    // Every other message names the subcommand it came from, here and only here.
    std::string prefix = "hopsuite: ";
    for (const CLI::App* sub : app.get_subcommands()) prefix += sub->get_name() + ": ";
    say(prefix + e.what());
    return hopsuite::kTrouble;
  }
  return status;
}
