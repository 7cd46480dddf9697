// hopsuite: generate, validate, compare, hunt and kill, for the fifteen
// exact-hop bottleneck programs.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "hopsuite/cli/commands.hpp"
#include "hop/version.hpp"
#include "process/supervise.hpp"

namespace {

// Interrupted: the programs being run go first (each has its own process
// group, out of reach of the terminal's signals), then hopsuite as asked.
void on_stop(int sig) {
  hop::process::kill_running();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe must show up as a failed write, never end the tool.
  std::signal(SIGPIPE, SIG_IGN);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (std::signal(sig, on_stop) == SIG_IGN) std::signal(sig, SIG_IGN);  // as nohup asked
  }
  CLI::App app{
      "hopsuite: the workbench for the fifteen exact-hop bottleneck programs.\n"
      "Generates and validates inputs, runs all programs side by side, hunts for\n"
      "inputs on which a variant differs from the reference (hopheap), and builds\n"
      "kill sets: small tests on which every variant fails."};
  app.set_version_flag("--version", std::string("hopsuite ") + hop::kVersion);
  app.require_subcommand(1);
  int status = hopsuite::kDone;
  hopsuite::add_gen(app, status);
  hopsuite::add_check(app, status);
  hopsuite::add_run(app, status);
  hopsuite::add_hunt(app, status);
  hopsuite::add_killset(app, status);
  hopsuite::add_dot(app, status);
  hopsuite::add_audit(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    // Help that could not be written (a closed or full standard output) is no success.
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
      std::fputs("hopsuite: cannot write to standard output\n", stderr);
      return hopsuite::kTrouble;
    }
    return code == 0 ? hopsuite::kDone : hopsuite::kTrouble;
  } catch (const hopsuite::ReaderGone&) {
    return hopsuite::kTrouble;  // the reader has all it wanted: nothing to say
  } catch (const std::bad_alloc&) {
    hopsuite::note("hopsuite: out of memory\n");
    return hopsuite::kTrouble;
  } catch (const hopsuite::StreamTrouble& e) {
    try {
      hopsuite::note(std::string("hopsuite: ") + e.what() + "\n");
    } catch (...) {
    }
    return hopsuite::kTrouble;
  } catch (const std::exception& e) {
    // Every other message names the subcommand it came from, here and only here.
    std::string prefix = "hopsuite: ";
    for (const CLI::App* sub : app.get_subcommands()) prefix += sub->get_name() + ": ";
    try {
      hopsuite::note(prefix + e.what() + "\n");
    } catch (...) {
    }
    return hopsuite::kTrouble;
  }
  return status;
}
