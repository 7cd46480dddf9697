// A setter's solution: its expectation, its preparation (compiled or
// copied into a cache by hash) and one run in a folder of its own.
#include "hopsuite/solutions/solution.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "process/cgroup.hpp"
#include "process/sandbox.hpp"
#include "process/supervise.hpp"

namespace hopsuite::solutions {

namespace fs = std::filesystem;

namespace {

bool looks_like_a_word(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != '_' && c != '-') return false;
  }
  return true;
}

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The file `name` in a folder of $PATH, as a shell would find it; never
// the current folder (an empty entry). A sandboxed program sees only the
// system folders, so only they are searched then.
std::string find_in_path(const std::string& name) {
  const char* path = isolation().sandboxed ? nullptr : std::getenv("PATH");
  std::istringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  throw Trouble("cannot find " + name + " in PATH");
}

// The whole of a setter's file, which must be a plain file (a FIFO would
// block the read).
std::string read_source(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw Trouble(path + " is not a file");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) throw Trouble("cannot read " + path);
  return bytes.str();
}

// The compiler's messages, cut to what a terminal shows usefully.
std::string messages(const std::string& err) {
  constexpr std::size_t kMost = 8000;
  std::string text = err.size() > kMost ? err.substr(0, kMost) + "\n[...]" : err;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The system's c++ and its version text, found once: both enter the hash,
// so that a new compiler compiles again.
struct Compiler {
  std::string path;
  std::string version;
};

const Compiler& compiler() {
  static const Compiler found = [] {
    Compiler c;
    c.path = find_in_path("c++");
    hop::process::Job job;
    job.path = c.path;
    job.args = {"--version"};
    job.seconds = 30;
    job.output_cap = 1 << 16;
    const hop::process::Result r = hop::process::run(job);
    if (r.end != hop::process::End::exited || r.exit_status != 0) {
      throw Trouble("cannot run " + c.path + " --version" + (r.err.empty() ? "" : ": " + messages(r.err)));
    }
    c.version = r.out;
    return c;
  }();
  return found;
}

const std::vector<std::string> kCompileFlags = {"-std=c++20", "-O2"};

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Removes a folder and everything in it, also what its program made
// unwritable.
void remove_folder(const std::string& dir) {
  std::error_code ec;
  if (fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  chmod(dir.c_str(), 0700);
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(dir, ec);
}

// A fresh empty folder under the system's temporary folder for one run,
// removed when the run is over.
class RunFolder {
 public:
  RunFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "hopsuite-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Trouble("cannot make a folder in " + base.string() + ": " + std::strerror(errno));
    path_ = pattern;
  }
  ~RunFolder() { remove_folder(path_); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Whether setters' programs run in a sandbox, set once before any starts.
std::once_flag isolation_set;
Isolation isolation_in_force;

void set_isolation(SandboxMode mode) {
  std::call_once(isolation_set, [mode] {
    const std::string& why_not = mode == SandboxMode::off ? std::string() : hop::process::sandbox_unavailable();
    if (mode != SandboxMode::off && why_not.empty()) {
      isolation_in_force = {true, "each in a bubblewrap sandbox (no network, no view of the package, HOME or cache); " +
                                      hop::process::accounting_text()};
    } else {
      isolation_in_force = {false, "solutions are not isolated (" +
                                       (mode == SandboxMode::off ? std::string("--sandbox off") : why_not) +
                                       "); memory and CPU time of each run's whole process tree sampled by hop-launch"};
    }
  });
}

// What a program we do not trust is given: `executable` and `args` with
// every own file named as the sandbox shows it, and the walls, when
// sandboxed; as they are otherwise, working in `folder`.
void confine(hop::process::Job& job, const std::string& folder, const std::vector<std::string>& own_files) {
  if (!isolation().sandboxed) {
    job.cwd = folder;
    return;
  }
  hop::process::Sandbox walls{folder, {}};
  for (const std::string& file : own_files) {
    const std::string inside = std::string(hop::process::kSandboxFiles) + "/" +
                               std::to_string(walls.files.size()) + "-" + fs::path(file).filename().string();
    walls.files.emplace_back(file, inside);
    if (job.path == file) job.path = inside;
    for (std::string& a : job.args) {
      if (a == file) a = inside;
    }
  }
  job.sandbox = std::move(walls);
}

// A program in the cache is used only while its bytes match the SHA-256
// kept beside it; a mismatch is said once per entry.
bool intact(const std::string& program) {
  std::string stored;
  std::string bytes;
  try {
    stored = read_source(program + ".sha256");
    bytes = read_source(program);
  } catch (const Trouble&) {
    return false;
  }
  if (stored.substr(0, 64) == sha256_hex(bytes)) return true;
  static std::mutex said_lock;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(said_lock);
  if (said.insert(program).second) {
    std::fprintf(stderr, "hopsuite: %s in the cache does not match its SHA-256: made again\n", escaped(program).c_str());
  }
  return false;
}

// Publishes a compiled program into the cache with its SHA-256 beside it:
// the sum first, so that a program in place always has one.
void publish(const std::string& built, const std::string& out) {
  const std::string bytes = read_source(built);
  const fs::path target(out);
  replace_file(target.parent_path().string(), target.filename().string() + ".sha256", sha256_hex(bytes) + "\n");
  std::string temporary = out + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw Trouble("cannot write in " + target.parent_path().string() + ": " + std::strerror(errno));
  close(fd);
  std::error_code ec;
  fs::copy_file(built, temporary, fs::copy_options::overwrite_existing, ec);
  if (ec || chmod(temporary.c_str(), 0755) != 0 || rename(temporary.c_str(), out.c_str()) != 0) {
    unlink(temporary.c_str());
    throw Trouble("cannot write " + out + (ec ? ": " + ec.message() : std::string(": ") + std::strerror(errno)));
  }
}

// Compiles `source` (its bytes `bytes`) into the cache, unless it is there.
std::string compiled(const std::string& source, const std::string& bytes, const std::string& cache_dir) {
  const Compiler& cxx = compiler();
  std::string key = "c++";
  for (const std::string& flag : kCompileFlags) key += " " + flag;
  const std::string out = cache_dir + "/" + sha256_hex(key + "\n" + cxx.version + "\n" + bytes);
  if (is_executable_file(out) && intact(out)) return out;

  // The compiler sees the bytes that were hashed, alone in a folder of its
  // own: nothing else of the package, so no #include reaches its tests.
  const RunFolder folder;
  const std::string name = "solution" + fs::path(source).extension().string();
  replace_file(folder.path(), name, bytes);
  hop::process::Job job;
  job.path = cxx.path;
  job.args = kCompileFlags;
  job.args.insert(job.args.end(), {"-o", "solution", name});
  confine(job, folder.path(), {});
  job.seconds = 120;
  job.memory_mib = 4096;
  job.output_cap = 1 << 20;
  const hop::process::Result r = hop::process::run(job);
  std::string trouble;
  switch (r.end) {
    case hop::process::End::exited:
      if (r.exit_status != 0) trouble = "cannot compile " + source + ":\n" + messages(r.err);
      break;
    case hop::process::End::timeout:
      trouble = "cannot compile " + source + ": no result within " + seconds_text(job.seconds);
      break;
    case hop::process::End::memory:
      trouble = "cannot compile " + source + ": the compiler went over " + std::to_string(job.memory_mib) + " MiB";
      break;
    case hop::process::End::not_started:
      trouble = "cannot start " + cxx.path + ": " + std::strerror(r.start_errno);
      break;
    default:
      trouble = "cannot compile " + source + ": the compiler ended abnormally" +
                (r.err.empty() ? "" : ":\n" + messages(r.err));
      break;
  }
  if (!trouble.empty()) throw Trouble(trouble);
  publish(folder.path() + "/solution", out);
  return out;
}

// The source's copy in the cache, named by its hash: the run's argument
// names nothing of the setter's.
std::string copied(const std::string& bytes, const std::string& cache_dir) {
  const std::string name = sha256_hex("py\n" + bytes) + ".py";
  const std::string copy = cache_dir + "/" + name;
  // Its name is its sum: a copy whose bytes changed is written again.
  std::string held;
  try {
    held = read_source(copy);
  } catch (const Trouble&) {
  }
  if (held != bytes) replace_file(cache_dir, name, bytes);
  return copy;
}

}  // namespace

const Isolation& isolate(SandboxMode mode) {
  set_isolation(mode);
  if (mode == SandboxMode::require && !isolation_in_force.sandboxed) {
    throw Trouble("--sandbox require: " + hop::process::sandbox_unavailable());
  }
  return isolation_in_force;
}

const Isolation& isolation() {
  set_isolation(SandboxMode::auto_);
  return isolation_in_force;
}

SolutionArg parse_solution_arg(std::string_view arg) {
  SolutionArg named;
  named.path = std::string(arg);
  if (const std::size_t eq = arg.rfind('='); eq != std::string_view::npos) {
    const std::string_view suffix = arg.substr(eq + 1);
    if (std::optional<Expectation> e = expectation_named(suffix)) {
      named.path = std::string(arg.substr(0, eq));
      named.expected = std::move(*e);
    } else if (looks_like_a_word(suffix)) {
      throw Trouble("unknown expected verdict " + escaped(suffix) + " in " + escaped(arg, 200) + ": one of " +
                    expectation_names());
    }
  }
  if (named.path.empty()) throw Trouble("no path to a solution in " + escaped(arg, 200));
  return named;
}

std::string default_cache_dir() {
  // A relative XDG_CACHE_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg) + "/hopsuite/solutions";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.cache/hopsuite/solutions";
  }
  throw Trouble("no folder for the cache of solutions: neither XDG_CACHE_HOME nor HOME is set");
}

Solution prepare(const SolutionArg& named, const std::string& cache_dir) {
  Solution s;
  s.name = named.path;
  s.named = named;
  std::error_code ec;
  // Absolute: the run works in another folder, and a name starting with
  // '-' is never taken for an option.
  const std::string path = fs::absolute(named.path, ec).string();
  if (ec) throw Trouble("cannot find " + named.path + ": " + ec.message());
  const bool cpp = ends_with(path, ".cpp") || ends_with(path, ".cc");
  const bool py = ends_with(path, ".py");
  if (!cpp && !py) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw Trouble("cannot read " + named.path + ": " + std::strerror(errno));
    if (!is_executable_file(path)) {
      throw Trouble(named.path + " is neither an executable file nor a C++ (.cpp, .cc) or Python (.py) source");
    }
    s.executable = path;
    s.own_files = {path};
    return s;
  }
  const std::string bytes = read_source(path);
  const std::string cache = fs::absolute(cache_dir, ec).string();
  if (!ec) fs::create_directories(cache, ec);
  if (ec) throw Trouble("cannot make the folder " + cache_dir + ": " + ec.message());
  if (cpp) {
    s.executable = compiled(path, bytes, cache);
    s.own_files = {s.executable};
  } else {
    s.executable = find_in_path("python3");
    s.args = {"-I", copied(bytes, cache)};
    s.own_files = {s.args.back()};
  }
  return s;
}

Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits) {
  const RunFolder folder;
  hop::process::Job job;
  job.path = solution.executable;
  job.args = solution.args;
  confine(job, folder.path(), solution.own_files);
  if (input_path.empty()) {
    job.input = input_bytes;
  } else {
    job.stdin_path = input_path;
  }
  return run_supervised_job(job, limits);
}

}  // namespace hopsuite::solutions
