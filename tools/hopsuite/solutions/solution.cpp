// A setter's solution: its expectation, its preparation (compiled or
// copied into a cache by hash) and one run in a folder of its own.
#include "hopsuite/solutions/solution.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "hopsuite/core/executables.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "process/cgroup.hpp"
#include "process/own_folder.hpp"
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

// A toolchain's program: a sandboxed program sees only the system
// folders, so only they are searched then.
std::string find_in_path(const std::string& name) {
  const std::string found = find_on_path(name, isolation().sandboxed);
  if (found.empty()) throw Trouble("cannot find " + name + " in PATH");
  return found;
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

bool is_regular(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A fresh empty folder, by default under the system's temporary folder
// for one run, removed when it is over unless kept (and by the handler of
// SIGINT and SIGTERM).
class RunFolder {
 public:
  RunFolder() : RunFolder(hop::process::temporary_folder() + "/hopsuite-run") {}
  // `prefix` followed by six random characters.
  explicit RunFolder(const std::string& prefix) : own_(prefix) {
    if (own_.path().empty()) {
      throw Trouble("cannot make a folder in " + fs::path(prefix).parent_path().string() + ": " + std::strerror(errno));
    }
  }
  const std::string& path() const { return own_.path(); }
  // The folder is someone else's now: it stays.
  void keep() { own_.keep(); }

 private:
  hop::process::OwnFolder own_;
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
    // A file, or one in a folder of the program's own.
    const auto seen_inside = [&](std::string& a) {
      if (a == file) {
        a = inside;
      } else if (a.size() > file.size() && a.compare(0, file.size(), file) == 0 && a[file.size()] == '/') {
        a = inside + a.substr(file.size());
      }
    };
    seen_inside(job.path);
    for (std::string& a : job.args) seen_inside(a);
  }
  job.sandbox = std::move(walls);
}

// A cache entry that no longer matches its sums is made again, and said
// so once.
void said_made_again(const std::string& entry) {
  static std::mutex said_lock;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(said_lock);
  if (said.insert(entry).second) {
    std::fprintf(stderr, "hopsuite: %s in the cache does not match its SHA-256: made again\n", escaped(entry).c_str());
  }
}

// A program in the cache is used only while its bytes match the SHA-256
// kept beside it.
bool intact(const std::string& program) {
  std::string stored;
  std::string bytes;
  try {
    stored = read_source(program + ".sha256");
    bytes = read_source(program);
  } catch (const Trouble&) {
    return false;
  }
  if (stored.substr(0, 64) == folder::sha256_hex(bytes)) return true;
  said_made_again(program);
  return false;
}

// Publishes a compiled program into the cache with its SHA-256 beside it:
// the sum first, so that a program in place always has one.
void publish(const std::string& built, const std::string& out) {
  const std::string bytes = read_source(built);
  const fs::path target(out);
  folder::replace_file(target.parent_path().string(), target.filename().string() + ".sha256", folder::sha256_hex(bytes) + "\n");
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

// The source's copy in the cache, named by its hash: the run's argument
// names nothing of the setter's.
std::string copied(const std::string& bytes, const std::string& cache_dir) {
  const std::string name = folder::sha256_hex("py\n" + bytes) + ".py";
  const std::string copy = cache_dir + "/" + name;
  // Its name is its sum: a copy whose bytes changed is written again.
  std::string held;
  try {
    held = read_source(copy);
  } catch (const Trouble&) {
  }
  if (held != bytes) folder::replace_file(cache_dir, name, bytes);
  return copy;
}

// The languages of the open package format that hopsuite builds: the
// format's name, the name in messages, the file endings and the default
// entry point.
struct Language {
  std::string_view name;
  std::string_view title;
  std::vector<std::string_view> endings;
  std::string_view entry;
};

const std::vector<Language>& languages() {
  static const std::vector<Language> all = {
      {"c", "C", {".c"}, ""},
      {"cpp", "C++", {".cc", ".cpp", ".cxx", ".c++", ".C"}, ""},
      {"python3", "Python 3", {".py", ".py3"}, ""},
      {"java", "Java", {".java"}, "Main"},
      {"kotlin", "Kotlin", {".kt"}, "MainKt"},
  };
  return all;
}

const Language* language_named(std::string_view name) {
  for (const Language& l : languages()) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

// By the file's ending, which is case-sensitive: .c is C and .C is C++.
const Language* language_of(std::string_view file) {
  for (const Language& l : languages()) {
    for (const std::string_view ending : l.endings) {
      if (file.size() > ending.size() && file.ends_with(ending)) return &l;
    }
  }
  return nullptr;
}

// "C (.c), C++ (.cc, ...) ... or Kotlin (.kt)".
std::string known_sources() {
  std::string s;
  for (std::size_t i = 0; i < languages().size(); ++i) {
    const Language& l = languages()[i];
    s += i == 0 ? "" : i + 1 == languages().size() ? " or " : ", ";
    s += std::string(l.title) + " (";
    for (std::size_t j = 0; j < l.endings.size(); ++j) s += (j == 0 ? "" : ", ") + std::string(l.endings[j]);
    s += ")";
  }
  return s;
}

// A toolchain's program and its version text, found once: the version
// enters the key of what it builds, so that a new compiler builds again.
struct Tool {
  std::string path;
  std::string version;
};

Tool tool(const std::string& program, const std::string& version_flag, const std::string& missing) {
  static std::mutex lock;
  static std::map<std::string, Tool> found;
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto it = found.find(program); it != found.end()) return it->second;
  Tool t;
  try {
    t.path = find_in_path(program);
  } catch (const Trouble&) {
    throw Trouble(missing);
  }
  if (!version_flag.empty()) {
    hop::process::Job job;
    job.path = t.path;
    job.args = {version_flag};
    job.seconds = 60;
    job.output_cap = 1 << 16;
    const hop::process::Result r = hop::process::run(job);
    if (r.end != hop::process::End::exited || r.exit_status != 0) {
      throw Trouble("cannot run " + t.path + " " + version_flag + (r.err.empty() ? "" : ": " + messages(r.err)));
    }
    t.version = r.out + r.err;  // javac and kotlinc say it on standard error
  }
  found.emplace(program, t);
  return t;
}

// One file of a program to build, under the name its toolchain sees.
struct SourceFile {
  std::string name;  // relative, '/' between folders
  std::string bytes;
  bool executable = false;
};

// What prepare() builds: the language (none for build and run scripts),
// the files, the entry point, and the setter's path for messages.
struct Sources {
  const Language* language = nullptr;
  std::vector<SourceFile> files;
  std::string entry;
  std::string shown;
};

// A folder holds no more than this, in all.
constexpr std::size_t kMostFolderBytes = std::size_t{64} << 20;

// Every file in a setter's folder, sorted by name; a link or a special
// file is refused, never followed.
std::vector<SourceFile> files_in(const std::string& dir, const std::string& shown) {
  std::vector<SourceFile> files;
  std::size_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(st)) continue;
    const std::string name = it->path().lexically_relative(dir).generic_string();
    if (!fs::is_regular_file(st)) throw Trouble("cannot take " + shown + "/" + name + ": not a plain file");
    SourceFile f{name, read_source(it->path().string()), (st.permissions() & fs::perms::owner_exec) != fs::perms::none};
    total += f.bytes.size();
    if (total > kMostFolderBytes) {
      throw Trouble(shown + " holds more than " + std::to_string(kMostFolderBytes >> 20) + " MiB");
    }
    files.push_back(std::move(f));
  }
  if (ec) throw Trouble("cannot read " + shown + ": " + ec.message());
  if (files.empty()) throw Trouble(shown + " is an empty folder");
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  return files;
}

const SourceFile* file_named(const Sources& s, std::string_view name) {
  for (const SourceFile& f : s.files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The cache key of what is built from the files: `how` names the language,
// the toolchain's version, flags and entry point; then every file's name,
// mode and bytes.
std::string key_of(const std::string& how, const std::vector<SourceFile>& files) {
  std::string text = how + "\n";
  for (const SourceFile& f : files) {
    text += folder::sha256_hex(f.bytes) + (f.executable ? " x " : " - ") + std::to_string(f.name.size()) + ":" + f.name + "\n";
  }
  return folder::sha256_hex(text);
}

void write_files(const std::string& dir, const std::vector<SourceFile>& files) {
  for (const SourceFile& f : files) {
    const fs::path to = fs::path(dir) / f.name;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) throw Trouble("cannot make the folder " + to.parent_path().string() + ": " + ec.message());
    folder::replace_file(to.parent_path().string(), to.filename().string(), f.bytes);
    if (chmod(to.c_str(), f.executable ? 0755 : 0644) != 0) {
      throw Trouble("cannot write " + to.string() + ": " + std::strerror(errno));
    }
  }
}

// One step of a build in the folder `work` (a compiler, a build script),
// walled off as any program of the setter's. Throws Trouble "cannot
// <doing>" with its messages when it fails.
void build_step(hop::process::Job job, const std::string& work, const std::string& doing, double seconds) {
  const std::string program = job.path;
  confine(job, work, {});
  job.seconds = seconds;
  job.memory_mib = 4096;
  job.output_cap = 1 << 20;
  const hop::process::Result r = hop::process::run(job);
  std::string trouble;
  switch (r.end) {
    case hop::process::End::exited:
      if (r.exit_status != 0) trouble = "cannot " + doing + ":\n" + messages(r.err.empty() ? r.out : r.err);
      break;
    case hop::process::End::timeout:
      trouble = "cannot " + doing + ": no result within " + seconds_text(job.seconds);
      break;
    case hop::process::End::memory:
      trouble = "cannot " + doing + ": it went over " + std::to_string(job.memory_mib) + " MiB";
      break;
    case hop::process::End::not_started:
      trouble = "cannot start " + program + ": " + std::strerror(r.start_errno);
      break;
    default:
      trouble = "cannot " + doing + ": it ended abnormally" + (r.err.empty() ? "" : ":\n" + messages(r.err));
      break;
  }
  if (!trouble.empty()) throw Trouble(trouble);
}

// A cache entry of several files is a folder: files/ and their sums in
// `sums`, a manifest.
std::optional<folder::Manifest> sums_of(const std::string& dir) {
  folder::Manifest m;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return std::nullopt;
    if (fs::is_directory(st)) continue;
    const std::optional<std::string> sum = folder::plain_file_sha256(it->path().string());
    if (!sum) return std::nullopt;
    m.emplace(it->path().lexically_relative(dir).generic_string(), *sum);
  }
  if (ec) return std::nullopt;
  return m;
}

// An entry is used only while its files are exactly those of its
// manifest; a mismatch is said once per entry.
bool folder_intact(const std::string& entry) {
  struct stat st {};
  if (lstat(entry.c_str(), &st) != 0) return false;
  std::optional<folder::Manifest> stored;
  try {
    stored = folder::parse_manifest(read_source(entry + "/sums"));
  } catch (const Trouble&) {
  }
  const std::optional<folder::Manifest> found = sums_of(entry + "/files");
  if (stored && found && *stored == *found) return true;
  said_made_again(entry);
  return false;
}

// Publishes the folder `from` as the entry `entry`, made aside and renamed
// into place whole: an entry in place is always complete.
void publish_folder(const std::string& from, const std::string& entry) {
  const std::optional<folder::Manifest> sums = sums_of(from);
  if (!sums) throw Trouble("cannot keep what was built: only plain files and folders are kept");
  RunFolder staging(entry);
  std::error_code ec;
  fs::copy(from, staging.path() + "/files", fs::copy_options::recursive, ec);
  if (ec) throw Trouble("cannot write in " + staging.path() + ": " + ec.message());
  folder::replace_file(staging.path(), "sums", folder::render_manifest(*sums));
  if (rename(staging.path().c_str(), entry.c_str()) == 0) {
    staging.keep();
    return;
  }
  // Made meanwhile by another run, or one that no longer matches: that is
  // moved aside and removed.
  if (folder_intact(entry)) return;
  const RunFolder stale(entry + ".stale");
  if (rename(entry.c_str(), stale.path().c_str()) != 0 || rename(staging.path().c_str(), entry.c_str()) != 0) {
    throw Trouble("cannot write " + entry + ": " + std::strerror(errno));
  }
  staging.keep();
}

// C and C++: every source of the language compiled together into one
// executable.
std::string native_program(const Sources& s, const std::string& cache) {
  const bool c = s.language->name == "c";
  const Tool compiler =
      c ? tool("cc", "--version", "no C compiler found") : tool("c++", "--version", "no C++ compiler found");
  const std::vector<std::string> flags = c ? std::vector<std::string>{"-std=c17", "-O2"}
                                           : std::vector<std::string>{"-std=c++20", "-O2"};
  std::string how(s.language->name);
  for (const std::string& flag : flags) how += " " + flag;
  const std::string out = cache + "/" + key_of(how + "\n" + compiler.version, s.files);
  if (is_executable_file(out) && intact(out)) return out;

  // The compiler sees the bytes that were hashed, alone in a folder of its
  // own: nothing else of the package, so no #include reaches its tests.
  const RunFolder work;
  write_files(work.path() + "/src", s.files);
  hop::process::Job job;
  job.path = compiler.path;
  job.args = flags;
  job.args.insert(job.args.end(), {"-o", "solution"});
  for (const SourceFile& f : s.files) {
    if (language_of(f.name) == s.language) job.args.push_back("src/" + f.name);
  }
  if (c) job.args.push_back("-lm");
  build_step(job, work.path(), "compile " + s.shown, 120);
  publish(work.path() + "/solution", out);
  return out;
}

// The JVM's settings of every run; its heap is sized at the run, within
// the memory limit.
const std::vector<std::string> kJvmFlags = {"-XX:+UseSerialGC", "-Xss64m"};

// Java: the classes in a folder entry, with the entry point's among them.
std::string java_classes(const Sources& s, const std::string& cache) {
  const Tool javac = tool("javac", "-version", "no Java compiler found");
  tool("java", "", "no Java runtime found");
  const std::string entry =
      cache + "/" + key_of("java -encoding UTF-8\n" + javac.version + "entry " + s.entry, s.files);
  if (folder_intact(entry)) return entry + "/files";
  const RunFolder work;
  write_files(work.path() + "/src", s.files);
  hop::process::Job job;
  job.path = javac.path;
  job.args = {"-encoding", "UTF-8", "-d", "classes"};
  for (const SourceFile& f : s.files) {
    if (language_of(f.name) == s.language) job.args.push_back("src/" + f.name);
  }
  build_step(job, work.path(), "compile " + s.shown, 300);
  std::string main_class = s.entry;
  std::replace(main_class.begin(), main_class.end(), '.', '/');
  if (!is_regular(work.path() + "/classes/" + main_class + ".class")) {
    throw Trouble("cannot compile " + s.shown + ": no class " + s.entry + ", its entry point");
  }
  publish_folder(work.path() + "/classes", entry);
  return entry + "/files";
}

// Kotlin: one jar with the language's runtime in it.
std::string kotlin_jar(const Sources& s, const std::string& cache) {
  const Tool kotlinc = tool("kotlinc", "-version", "no Kotlin compiler found");
  tool("java", "", "no Java runtime found");
  const std::string out = cache + "/" + key_of("kotlin -include-runtime\n" + kotlinc.version, s.files) + ".jar";
  if (is_regular(out) && intact(out)) return out;
  const RunFolder work;
  write_files(work.path() + "/src", s.files);
  hop::process::Job job;
  job.path = kotlinc.path;
  job.args = {"-include-runtime", "-d", "solution.jar"};
  for (const SourceFile& f : s.files) {
    if (language_of(f.name) == s.language) job.args.push_back("src/" + f.name);
  }
  build_step(job, work.path(), "compile " + s.shown, 300);
  publish(work.path() + "/solution.jar", out);
  return out;
}

// Python 3 in a folder: its files copied into a folder entry, where the
// entry point imports the others.
std::string python_folder(const Sources& s, const std::string& cache) {
  const std::string entry = cache + "/" + key_of("python3", s.files);
  if (folder_intact(entry)) return entry + "/files";
  const RunFolder work;
  write_files(work.path() + "/src", s.files);
  publish_folder(work.path() + "/src", entry);
  return entry + "/files";
}

// A script of the setter's, started by its own #! line when it is
// executable and by /bin/sh when it is not.
void start_script(hop::process::Job& job, const std::string& path, bool executable) {
  if (executable) {
    job.path = path;
  } else {
    job.path = "/bin/sh";
    job.args = {path};
  }
}

// A folder with build and run scripts: `build` runs in a copy of the
// folder, which is then kept in a folder entry, `run` and all.
std::string scripted(const Sources& s, const std::string& cache) {
  const std::string entry = cache + "/" + key_of("build and run", s.files);
  if (folder_intact(entry)) return entry + "/files";
  const RunFolder work;
  write_files(work.path(), s.files);
  if (const SourceFile* build = file_named(s, "build")) {
    hop::process::Job job;
    // The copy is the build's working folder, which a sandbox shows as /tmp.
    start_script(job, (isolation().sandboxed ? std::string("/tmp") : work.path()) + "/build", build->executable);
    build_step(job, work.path(), "build " + s.shown, 300);
  }
  if (!is_regular(work.path() + "/run")) {
    throw Trouble(s.shown + " has no run script" + (file_named(s, "build") ? " after its build" : ""));
  }
  publish_folder(work.path(), entry);
  return entry + "/files";
}

// A Java or Kotlin class name, maybe in a package: never an option.
bool is_class_name(std::string_view name) {
  std::size_t part = 0;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (c == '.') {
      if (part == 0) return false;
      part = 0;
    } else if (letter || (part > 0 && c >= '0' && c <= '9')) {
      ++part;
    } else {
      return false;
    }
  }
  return part > 0;
}

// The entry point: the one given, else the language's; a Python folder's
// is its only source or main.py.
std::string entry_point(const Sources& s, const std::optional<std::string>& given, bool folder) {
  const std::string_view language = s.language->name;
  if (language == "python3") {
    if (!folder) return "";
    if (given) {
      for (const std::string& name : {*given, *given + ".py"}) {
        if (file_named(s, name)) return name;
      }
      throw Trouble("no entry point " + escaped(*given) + " in " + s.shown);
    }
    std::vector<std::string> sources;
    for (const SourceFile& f : s.files) {
      if (language_of(f.name) == s.language) sources.push_back(f.name);
    }
    if (sources.size() == 1) return sources[0];
    if (file_named(s, "main.py")) return "main.py";
    throw Trouble(s.shown + " holds several Python sources and no main.py: name its entry point");
  }
  if (language != "java" && language != "kotlin") return "";
  const std::string entry = given ? *given : std::string(s.language->entry);
  if (!is_class_name(entry)) {
    throw Trouble("the entry point " + escaped(entry) + " of " + s.shown + " is no class name");
  }
  return entry;
}

// A single source under the name its toolchain sees: a Java file under its
// entry class's (whose public class must match the file's name); a Kotlin
// file under the name its MainKt class comes from.
std::string single_source_name(const Language& language, const std::string& entry) {
  const std::string last = entry.substr(entry.rfind('.') == std::string::npos ? 0 : entry.rfind('.') + 1);
  if (language.name == "java") return last + ".java";
  if (language.name == "kotlin") {
    return (last.ends_with("Kt") && last.size() > 2 ? last.substr(0, last.size() - 2) : "Main") + ".kt";
  }
  return "solution" + std::string(language.endings[0]);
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
  const Language* given = nullptr;
  if (named.language) {
    given = language_named(*named.language);
    if (!given) {
      throw Trouble("unknown language " + escaped(*named.language) + " for " + named.path +
                    ": hopsuite builds c, cpp, python3, java and kotlin");
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw Trouble("cannot read " + named.path + ": " + std::strerror(errno));
  Sources src;
  src.shown = named.path;
  const bool folder = S_ISDIR(st.st_mode);
  bool scripts = false;
  if (folder) {
    src.files = files_in(path, named.path);
    scripts = file_named(src, "build") || file_named(src, "run");
    if (!scripts && given) {
      src.language = given;
    } else if (!scripts) {
      std::set<const Language*> found;
      for (const SourceFile& f : src.files) {
        if (const Language* l = language_of(f.name)) found.insert(l);
      }
      if (found.empty()) {
        throw Trouble(named.path + " holds no build or run script and no source in " + known_sources());
      }
      if (found.size() > 1) throw Trouble(named.path + " holds sources in more than one language: name its language");
      src.language = *found.begin();
    }
    if (src.language && std::none_of(src.files.begin(), src.files.end(), [&](const SourceFile& f) {
          return language_of(f.name) == src.language;
        })) {
      throw Trouble(named.path + " holds no " + std::string(src.language->title) + " source");
    }
  } else {
    src.language = given ? given : language_of(path);
    if (!src.language) {
      if (!is_executable_file(path)) {
        throw Trouble(named.path + " is neither an executable file nor a source in " + known_sources());
      }
      s.executable = path;
      s.own_files = {path};
      return s;
    }
  }
  if (src.language) src.entry = entry_point(src, named.entrypoint, folder);
  if (!folder) {
    src.files = {{single_source_name(*src.language, src.entry), read_source(path), false}};
  }
  const std::string cache = fs::absolute(cache_dir, ec).string();
  if (!ec) fs::create_directories(cache, ec);
  if (ec) throw Trouble("cannot make the folder " + cache_dir + ": " + ec.message());

  if (scripts) {
    const std::string files = scripted(src, cache);
    const std::string run = files + "/run";
    if (is_executable_file(run)) {
      s.executable = run;
    } else {
      s.executable = "/bin/sh";
      s.args = {run};
    }
    s.own_files = {files};
    return s;
  }
  s.language = src.language->name;
  if (s.language == "c" || s.language == "cpp") {
    s.executable = native_program(src, cache);
    s.own_files = {s.executable};
  } else if (s.language == "python3") {
    s.executable = tool("python3", "", "no Python 3 interpreter found").path;
    if (folder) {
      // Not -I, which would hide the folder's other modules from its entry point.
      const std::string files = python_folder(src, cache);
      s.args = {"-E", "-s", files + "/" + src.entry};
      s.own_files = {files};
    } else {
      s.args = {"-I", copied(src.files[0].bytes, cache)};
      s.own_files = {s.args.back()};
    }
  } else {
    const std::string code = s.language == "java" ? java_classes(src, cache) : kotlin_jar(src, cache);
    s.executable = tool("java", "", "no Java runtime found").path;
    s.args = kJvmFlags;
    s.args.insert(s.args.end(), {"-cp", code, src.entry});
    s.own_files = {code};
  }
  return s;
}

Solution prepare_generator(const std::string& source,
                           const std::vector<std::pair<std::string, std::string>>& resources,
                           const std::string& cache_dir) {
  Solution s;
  s.name = source;
  s.named = {source, *expectation_named("accepted")};
  std::error_code ec;
  fs::create_directories(cache_dir, ec);
  if (ec) throw Trouble("cannot make the folder " + cache_dir + ": " + ec.message());
  // Compiled as a C++ solution is, with the resources (testlib.h, ...)
  // beside it and in the key.
  Sources sources;
  sources.language = language_named("cpp");
  sources.shown = source;
  sources.files.push_back({fs::path(source).filename().string(), read_source(source), false});
  for (const auto& [name, bytes] : resources) sources.files.push_back({name, bytes, false});
  std::sort(sources.files.begin(), sources.files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  s.executable = native_program(sources, cache_dir);
  s.own_files = {s.executable};
  s.language = "cpp";
  return s;
}

namespace {

hop::process::Job job_of(const Solution& solution, const Limits& limits) {
  hop::process::Job job;
  job.path = solution.executable;
  job.args = solution.args;
  if ((solution.language == "java" || solution.language == "kotlin") && limits.memory_mib > 0) {
    // The limit holds for the whole JVM: its heap is kept below it, with
    // room for the rest of the JVM, so that the collector works before
    // the limit is reached.
    const std::int64_t rest = std::max<std::int64_t>(64, limits.memory_mib / 4);
    const std::int64_t heap = std::max<std::int64_t>(16, limits.memory_mib - rest);
    job.args.insert(job.args.begin(), "-Xmx" + std::to_string(heap) + "m");
  }
  return job;
}

// At most `most` bytes of a file the program wrote: opened without
// following a link or blocking on a FIFO it may have left there.
std::string read_written(const std::string& path, std::size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[4096];
    while (bytes.size() < most) {
      const ssize_t got = ::read(fd, buf, std::min(sizeof buf, most - bytes.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

Called call_program(const Solution& program, const Call& call, const Limits& limits) {
  const RunFolder folder;
  // A fresh folder of our own, gone after the run: no need for the care
  // (and the fsync) of a write into the setter's folders.
  for (const auto& [name, bytes] : call.files) {
    std::ofstream out(folder.path() + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw Trouble("cannot write into " + folder.path());
  }
  for (const std::string& name : call.folders) {
    std::error_code ec;
    fs::create_directories(folder.path() + "/" + name, ec);
    if (ec) throw Trouble("cannot make a folder in " + folder.path() + ": " + ec.message());
  }
  hop::process::Job job = job_of(program, limits);
  const std::string seen = isolation().sandboxed ? std::string("/tmp") : folder.path();
  for (std::string a : call.args) {
    if (a.starts_with(kWorkFolder)) a = seen + a.substr(kWorkFolder.size());
    job.args.push_back(std::move(a));
  }
  confine(job, folder.path(), program.own_files);
  job.input = call.input;
  Called c{run_supervised_job(job, limits), ""};
  if (!call.read_back.empty()) c.said = read_written(folder.path() + "/" + call.read_back, std::size_t{64} << 10);
  return c;
}

Outcome run_solution(const Solution& solution, std::string_view input_bytes, const std::string& input_path,
                     const Limits& limits) {
  hop::process::Job job = job_of(solution, limits);
  std::optional<RunFolder> folder;
  if (isolation().sandboxed) {
    // It needs nothing in its folder: the sandbox this thread keeps for it
    // serves, emptied between runs.
    confine(job, std::string(), solution.own_files);
    job.sandbox->kept = true;
  } else {
    folder.emplace();
    confine(job, folder->path(), solution.own_files);
  }
  if (input_path.empty()) {
    job.input = input_bytes;
  } else {
    job.stdin_path = input_path;
  }
  return run_supervised_job(job, limits);
}

}  // namespace hopsuite::solutions
