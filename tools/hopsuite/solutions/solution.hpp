// A setter's own solution: named on the command line with the verdict it is
// meant to get, made runnable once (a source compiled or copied, a folder
// built, all cached by the hash of their bytes) and run as a program we do
// not trust: supervised, with limits, in an empty folder of its own, walled
// off in a sandbox where the machine can build one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/solutions/expectation.hpp"

namespace hopsuite::solutions {

struct SolutionArg {
  std::string path;
  Expectation expected = *expectation_named("accepted");
  // As a package's submissions.yaml may set them: the language by the
  // format's name (c, cpp, python3, java, kotlin) instead of the one the
  // file endings say, and the entry point (a Java or Kotlin class, a
  // Python folder's file) instead of the language's own.
  std::optional<std::string> language = std::nullopt;
  std::optional<std::string> entrypoint = std::nullopt;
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
  std::string language;  // the format's name; empty for an executable or scripts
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

// Makes the solution runnable: an executable file runs as it is; a source
// is built by its language, from `language` or else its ending:
//   C (.c)                           cc -std=c17 -O2 ... -lm
//   C++ (.cc .cpp .cxx .c++ .C)      c++ -std=c++20 -O2
//   Python 3 (.py .py3)              copied, run with python3 -I
//   Java (.java)                     javac, run with java -cp ... Main
//   Kotlin (.kt)                     kotlinc -include-runtime, java ... MainKt
// A folder is one program: built and run by its POSIX scripts `build`
// (run in a copy of the folder) and `run` (from the built copy) when it
// has either, else its sources of one language compiled together (a
// Python folder runs its only source, its main.py or its entry point).
// What is built is kept in `cache_dir` (created as needed) under the
// SHA-256 of the language, the toolchain's version, its flags and every
// file's name and bytes, and used only while its bytes match the sums
// stored with it; one that does not is made again (and said so once, on
// standard error). Compilers and build scripts are the setter's programs
// too: they see only the submission's files, in a folder of their own.
// Throws Trouble for anything else: "no Java compiler found" where a
// language has no toolchain on this machine, and with the compiler's
// messages when a build fails.
Solution prepare(const SolutionArg& named, const std::string& cache_dir);

// A package's generator: a C++ source compiled as prepare() compiles one,
// with `resources` (a file name and its bytes: testlib.h, ...) beside it in
// the compiler's folder and in the hash. Its arguments go into args.
Solution prepare_generator(const std::string& source,
                           const std::vector<std::pair<std::string, std::string>>& resources,
                           const std::string& cache_dir);

// One supervised run (with the launcher under a memory limit, as the
// fifteen programs run): standard input the file `input_path`, or the
// bytes when it is empty; the arguments of prepare() only; the working
// folder a fresh empty one, removed with everything in it afterwards. A
// failure's reason is the last line of standard error. A JVM's heap is
// kept below the memory limit, which counts the whole JVM. Thread-safe.
Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits);

// A run of a package's own program (a validator, a checker): files put in
// its working folder first, arguments after its own, where a word that
// starts with kWorkFolder names a file of that folder as the program sees
// it, and a file it may write there, read back afterwards.
inline constexpr std::string_view kWorkFolder = "{work}";
struct Call {
  std::vector<std::pair<std::string, std::string>> files{};  // name in the folder, bytes
  std::vector<std::string> folders{};                         // empty folders made in it
  std::vector<std::string> args{};
  std::string_view input{};       // standard input
  std::string read_back{};        // relative to the folder; empty: none
};
struct Called {
  Outcome outcome;   // exit_status set when it ended by itself
  std::string said;  // the file read back (at most 64 KiB); empty when there is none
};
Called call_program(const Solution& program, const Call& call, const Limits& limits);

}  // namespace hopsuite::solutions
