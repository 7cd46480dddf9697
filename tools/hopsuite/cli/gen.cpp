// hopsuite gen: one random input on standard output.
#include <CLI/CLI.hpp>

#include <memory>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/cli/options.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/generator.hpp"

namespace hopsuite::cli {

// The options are parsed straight into the GenOptions that the generator later receives, so a
// default is whatever that struct starts with. The callback shares ownership of it, which keeps
// the targets of the options alive after this function returns.
void add_gen(CLI::App& app, int& status) {
  auto o = std::make_shared<input::GenOptions>();
  CLI::App* cmd = app.add_subcommand("gen", "write one random input to standard output");
  cmd->footer(wrap(
      "The same options and seed give the same bytes on every machine. The graph is acyclic "
      "unless --cycles is given, with the vertex numbers shuffled so that the edges do not "
      "follow the vertex order; edges come out in random order. input::Weights are uniform in "
      "[--min-weight, --max-weight].\n"
      "--cycles and --self-loops produce inputs that check rejects: the programs are built for "
      "acyclic graphs, and on a cyclic one the solvers over walks and those over simple paths "
      "may answer differently.\n"
      "With --plant and k >= n (possible with --cycles) the planted walk is there, but the "
      "reference solvers answer -1 by their hop-count guard; gen warns on standard error."));
  // Any 32-bit value: gen explains what it cannot meet itself.
  add_whole_option(cmd, "-n,--vertices", o->n, "vertex count n (at least 1)", INT32_MIN, INT32_MAX);
  add_whole_option(cmd, "-m,--edges", o->m, "edge count m", INT32_MIN, INT32_MAX);
  add_whole_option(cmd, "-k,--hops", o->k, "hop count k", INT32_MIN, INT32_MAX);
  add_whole_option(cmd, "--min-weight", o->weights.min, "smallest edge weight", INT32_MIN, INT32_MAX);
  add_whole_option(cmd, "--max-weight", o->weights.max, "largest edge weight", INT32_MIN, INT32_MAX);
  add_seed_option(cmd, o->seed, "seed of the random choices");
  cmd->add_flag("--unit", o->weights.unit, "every weight is 1");
  cmd->add_flag("--cycles", o->cycles, "edges may go in any direction, so directed cycles may occur (check rejects the input)");
  cmd->add_flag("--self-loops", o->self_loops, "edges from a vertex to itself may occur (check rejects the input)");
  cmd->add_flag("--parallel", o->parallel, "several edges between the same two vertices may occur");
  cmd->add_flag("--plant", o->plant,
                "build in a path of exactly k hops from vertex 1 (a walk with --cycles); "
                "its edges count towards m");
  cmd->callback([o, &status] {
    input::Problem p;
    try {
      // The generator refuses option combinations it cannot meet by throwing GenError. Turning
      // that into Trouble lets it leave the callback as the other subcommands' failures do, with
      // nothing emitted and `status` untouched.
      p = input::generate(*o);
    } catch (const input::GenError& e) {
      throw Trouble(e.what());
    }
    // A walk of k hops visits k + 1 vertices, so k >= n forces a repeated one: with n = 5, k = 4
    // can still be a simple path, while k = 5 cannot and gets the warning. It is only a warning:
    // the input is still written and the status is still kDone.
    if (o->plant && o->k >= o->n) {
      note("hopsuite: gen: warning: the planted walk has k = " + std::to_string(o->k) + " >= n = " +
           std::to_string(o->n) + " hops; the reference solvers answer -1 on this input by their "
           "hop-count guard\n");
    }
    emit(input::to_text(p));
    status = kDone;
  });
}

}  // namespace hopsuite::cli
