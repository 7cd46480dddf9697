// Option checks shared by every command. Each runs on the text as given,
// before any conversion, so nothing wraps around or turns into a silent
// default; a refusal is a short readable message (status 2).
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "hopsuite/input/validate.hpp"

namespace hopsuite::cli {

// A finite number of seconds above 0 (at most a million).
CLI::Validator positive_seconds();
// The same, or 0 for no limit.
CLI::Validator seconds_or_zero();
// A whole number from `lo` to `hi`.
CLI::Validator whole_number(std::int64_t lo, std::int64_t hi);
// A seed: a whole number from 0 to 2^64 - 1.
CLI::Validator seed_number();

// NAME: a whole number from `lo` to `hi`, its default shown in the help.
template <class Int>
CLI::Option* add_whole_option(CLI::App* cmd, const std::string& name, Int& value, const std::string& what,
                              std::int64_t lo, std::int64_t hi) {
  return cmd->add_option(name, value, what)->capture_default_str()->transform(whole_number(lo, hi));
}

CLI::Option* add_seed_option(CLI::App* cmd, std::uint64_t& seed, const std::string& what);
// --timeout SECONDS and --memory MIB: the limits of each supervised run.
CLI::Option* add_timeout_option(CLI::App* cmd, double& seconds, const std::string& what);
CLI::Option* add_memory_option(CLI::App* cmd, std::int64_t& mib);

// --max-input-bytes N: the most bytes read of each input (default
// kDefaultMaxInputBytes); a longer one is refused, naming the file.
CLI::Option* add_max_input_bytes_option(CLI::App* cmd, std::uint64_t& bytes);

// -j/--jobs N (default: the number of cores) and --compare tokens|exact
// (default tokens): how run and audit run and judge.
CLI::Option* add_jobs_option(CLI::App* cmd, unsigned& jobs);
CLI::Option* add_compare_option(CLI::App* cmd, std::string& compare);
// --limits-kill: a variant's limits and crashes count as kills.
CLI::Option* add_limits_kill_option(CLI::App* cmd, bool& limits_kill);

// --wide: the table's rows one line each, however wide (for scripts).
CLI::Option* add_wide_option(CLI::App* cmd, bool& wide);

// --layout auto|flat|package|polygon (default auto): how a folder's tests are laid out.
CLI::Option* add_layout_option(CLI::App* cmd, std::string& layout);

// --bin DIR: the folder of the executables, hopsuite's own by default.
CLI::Option* add_bin_option(CLI::App* cmd, std::string& bin,
                            const std::string& what = "folder of the executables (default: hopsuite's own)");

// The folder of the executables (the --bin text, or hopsuite's own folder when
// it is empty) once every program of the table is there. Otherwise throws
// Trouble "not found in <folder>: <names> (build them, or name their folder
// with --bin)<after>", naming every missing one in table order.
std::string folder_of_all_programs(const std::string& bin, const std::string& after = "");

// Adds --max-n, --max-m, --min-k, --max-k, --min-weight, --max-weight,
// --allow-cycles and --strict to a subcommand; parsing fills `bounds`, which
// must outlive the parse. Bounds that contradict each other (a minimum above
// its maximum) end the parse with a usage error.
void add_bound_options(CLI::App& cmd, input::Bounds& bounds);

}  // namespace hopsuite::cli
