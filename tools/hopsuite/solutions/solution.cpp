// A setter's solution: its expectation, its preparation (compiled or
// copied into a cache by hash) and one run in a folder of its own.
#include "hopsuite/solutions/solution.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "process/supervise.hpp"

namespace hopsuite::solutions {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<Expected, std::string_view>, 5> kNames = {{
    {Expected::accepted, "accepted"},
    {Expected::wrong_answer, "wrong_answer"},
    {Expected::time_limit_exceeded, "time_limit_exceeded"},
    {Expected::run_time_error, "run_time_error"},
    {Expected::brute_force, "brute_force"},
}};

std::string all_names() {
  std::string s;
  for (const auto& [e, name] : kNames) s += (s.empty() ? "" : ", ") + std::string(name);
  return s;
}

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
// the current folder (an empty entry).
std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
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

// Compiles `source` (its bytes `bytes`) into the cache, unless it is there.
std::string compiled(const std::string& source, const std::string& bytes, const std::string& cache_dir) {
  const Compiler& cxx = compiler();
  std::string key = "c++";
  for (const std::string& flag : kCompileFlags) key += " " + flag;
  const std::string out = cache_dir + "/" + sha256_hex(key + "\n" + cxx.version + "\n" + bytes);
  if (is_executable_file(out)) return out;

  // Into a name of its own, then renamed into place: a run never sees a
  // half-written program, and two compiles of one source at once are fine.
  std::string temporary = out + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw Trouble("cannot write in " + cache_dir + ": " + std::strerror(errno));
  close(fd);
  hop::process::Job job;
  job.path = cxx.path;
  job.args = kCompileFlags;
  job.args.insert(job.args.end(), {"-o", temporary, source});
  // The compiler works in an empty folder of its own too; every path it is given is absolute.
  const RunFolder folder;
  job.cwd = folder.path();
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
  // The linker may write a new file in place of ours: its mode is made sure.
  if (trouble.empty() && chmod(temporary.c_str(), 0755) != 0) {
    trouble = "cannot make " + temporary + " executable: " + std::strerror(errno);
  }
  if (trouble.empty() && rename(temporary.c_str(), out.c_str()) != 0) {
    trouble = "cannot write " + out + ": " + std::strerror(errno);
  }
  if (!trouble.empty()) {
    unlink(temporary.c_str());
    throw Trouble(trouble);
  }
  return out;
}

// The source's copy in the cache, named by its hash: the run's argument
// names nothing of the setter's.
std::string copied(const std::string& bytes, const std::string& cache_dir) {
  const std::string name = sha256_hex("py\n" + bytes) + ".py";
  const std::string copy = cache_dir + "/" + name;
  if (!fs::exists(copy)) replace_file(cache_dir, name, bytes);
  return copy;
}

}  // namespace

std::string_view expected_name(Expected e) {
  for (const auto& [value, name] : kNames) {
    if (value == e) return name;
  }
  return "accepted";
}

std::optional<Expected> expected_from_name(std::string_view name) {
  for (const auto& [value, n] : kNames) {
    if (n == name) return value;
  }
  return std::nullopt;
}

SolutionArg parse_solution_arg(std::string_view arg) {
  SolutionArg named;
  named.path = std::string(arg);
  if (const std::size_t eq = arg.rfind('='); eq != std::string_view::npos) {
    const std::string_view suffix = arg.substr(eq + 1);
    if (const std::optional<Expected> e = expected_from_name(suffix)) {
      named.path = std::string(arg.substr(0, eq));
      named.expected = *e;
    } else if (looks_like_a_word(suffix)) {
      throw Trouble("unknown expected verdict " + escaped(suffix) + " in " + escaped(arg, 200) + ": one of " +
                    all_names());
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
    return s;
  }
  const std::string bytes = read_source(path);
  const std::string cache = fs::absolute(cache_dir, ec).string();
  if (!ec) fs::create_directories(cache, ec);
  if (ec) throw Trouble("cannot make the folder " + cache_dir + ": " + ec.message());
  if (cpp) {
    s.executable = compiled(path, bytes, cache);
  } else {
    s.executable = find_in_path("python3");
    s.args = {"-I", copied(bytes, cache)};
  }
  return s;
}

Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits) {
  const RunFolder folder;
  hop::process::Job job;
  job.path = solution.executable;
  job.args = solution.args;
  job.cwd = folder.path();
  if (input_path.empty()) {
    job.input = input_bytes;
  } else {
    job.stdin_path = input_path;
  }
  return run_supervised_job(job, limits);
}

}  // namespace hopsuite::solutions
