// A setter's own solution: named on the command line with the verdict it is
// meant to get, made runnable once (a C++ source compiled, a Python source
// copied, both cached by the hash of their bytes) and run as a program we do
// not trust: supervised, with limits, in an empty folder of its own, walled
// off in a sandbox where the machine can build one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/solutions/expectation.hpp"

namespace hopsuite::solutions {

struct SolutionArg {
  std::string path;
  Expectation expected = *expectation_named("accepted");
};

// PATH[=EXPECTED]: split at the last '=' when what follows names an
// expectation (expectation_named); otherwise the whole text is the path, unless what follows the
// last '=' is a word (letters, '_', '-'), which is taken for a mistyped
// expectation. Throws Trouble then, and for an empty path.
SolutionArg parse_solution_arg(std::string_view arg);

struct Solution {
  std::string name;  // shown in reports: the path as given
  SolutionArg named;
  std::string executable;          // absolute
  std::vector<std::string> args;   // after argv[0]
  // The solution's own files among the two above (outside the system
  // folders): all a sandboxed run sees of them, read-only.
  std::vector<std::string> own_files;
};

// How setters' programs (their solutions and the compiler of their
// sources) are walled off: auto, in a sandbox where the machine can build
// one; require, or not at all (status 2); off, never.
enum class SandboxMode { auto_, require, off };

struct Isolation {
  bool sandboxed = false;
  std::string text;  // for a report's header: which isolation and which accounting
};

// Sets the isolation of every later run of a setter's program (before any
// starts; auto when never called) and says what it is. Throws Trouble under
// require when no sandbox can be built here.
const Isolation& isolate(SandboxMode mode);
const Isolation& isolation();

// $XDG_CACHE_HOME/hopsuite/solutions, or $HOME/.cache/hopsuite/solutions;
// not created here. Throws Trouble when neither variable names a folder.
std::string default_cache_dir();

// Makes the solution runnable: an executable file runs as it is; a .cpp or
// .cc source is compiled once with the system's c++ (-std=c++20 -O2) into
// `cache_dir` (created as needed), under the SHA-256 of its bytes and of
// the compiler's version; a .py source is copied into `cache_dir` by its
// hash and run with python3 -I. The compiler is one of the setter's
// programs too: it sees only the source's bytes, in a folder of its own.
// A cached program is used only while its bytes match the SHA-256 stored
// beside it; one that does not is made again (and said so once, on
// standard error). Throws Trouble for anything else, and with the
// compiler's messages when a compile fails.
Solution prepare(const SolutionArg& named, const std::string& cache_dir);

// One supervised run (with the launcher under a memory limit, as the
// fifteen programs run): standard input the file `input_path`, or the
// bytes when it is empty; the arguments of prepare() only; the working
// folder a fresh empty one, removed with everything in it afterwards. A
// failure's reason is the last line of standard error. Thread-safe.
Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits);

}  // namespace hopsuite::solutions
