// A setter's own solution: named on the command line with the verdict it is
// meant to get, made runnable once (a C++ source compiled, a Python source
// copied, both cached by the hash of their bytes) and run as a program we do
// not trust: supervised, with limits, in an empty folder of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/core/outcome.hpp"

namespace hopsuite::solutions {

// What a solution is meant to get; brute_force: right, but may be too slow.
enum class Expected { accepted, wrong_answer, time_limit_exceeded, run_time_error, brute_force };

// "accepted", "wrong_answer", "time_limit_exceeded", "run_time_error", "brute_force".
std::string_view expected_name(Expected e);
std::optional<Expected> expected_from_name(std::string_view name);

struct SolutionArg {
  std::string path;
  Expected expected = Expected::accepted;
};

// PATH[=EXPECTED]: split at the last '=' when what follows is one of the
// five names; otherwise the whole text is the path, unless what follows the
// last '=' is a word (letters, '_', '-'), which is taken for a mistyped
// expectation. Throws Trouble then, and for an empty path.
SolutionArg parse_solution_arg(std::string_view arg);

struct Solution {
  std::string name;  // shown in reports: the path as given
  SolutionArg named;
  std::string executable;          // absolute
  std::vector<std::string> args;   // after argv[0]
};

// $XDG_CACHE_HOME/hopsuite/solutions, or $HOME/.cache/hopsuite/solutions;
// not created here. Throws Trouble when neither variable names a folder.
std::string default_cache_dir();

// Makes the solution runnable: an executable file runs as it is; a .cpp or
// .cc source is compiled once with the system's c++ (-std=c++20 -O2) into
// `cache_dir` (created as needed), under the SHA-256 of its bytes and of
// the compiler's version; a .py source is copied into `cache_dir` by its
// hash and run with python3 -I. Throws Trouble for anything else, and with
// the compiler's messages when a compile fails.
Solution prepare(const SolutionArg& named, const std::string& cache_dir);

// One supervised run (with the launcher under a memory limit, as the
// fifteen programs run): standard input the file `input_path`, or the
// bytes when it is empty; the arguments of prepare() only; the working
// folder a fresh empty one, removed with everything in it afterwards. A
// failure's reason is the last line of standard error. Thread-safe.
Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits);

}  // namespace hopsuite::solutions
