// The subcommands: each adds itself to the command line.
#pragma once

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/trouble.hpp"

namespace CLI {
class App;
}

namespace hopsuite::cli {

// Each adds its subcommand; the callback stores its exit status in `status`.
void add_gen(CLI::App& app, int& status);
void add_check(CLI::App& app, int& status);
void add_run(CLI::App& app, int& status);
void add_hunt(CLI::App& app, int& status);
void add_killset(CLI::App& app, int& status);
void add_dot(CLI::App& app, int& status);
void add_audit(CLI::App& app, int& status);

}  // namespace hopsuite::cli
