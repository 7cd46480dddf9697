// bubblewrap's command line for one untrusted run, and the trial run that
// tells whether the machine can build the walls at all.
#include "process/sandbox.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "process/supervise.hpp"

namespace hop::process {

namespace {

// bubblewrap from the system folders only: PATH is the user's to set, and
// the walls must not be built by whatever a PATH entry holds.
std::string find_bwrap() {
  for (const char* candidate : {"/usr/bin/bwrap", "/bin/bwrap", "/usr/local/bin/bwrap"}) {
    struct stat st {};
    if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0) return candidate;
  }
  return std::string();
}

const std::string& bwrap() {
  static const std::string path = find_bwrap();
  return path;
}

// The system's top folders as the host has them: a merged /usr makes
// /bin, /lib and the rest links into it, which are made again inside.
// Read once: the host does not change them under a run.
std::vector<std::string> system_binds() {
  std::vector<std::string> a = {"--ro-bind", "/usr", "/usr"};
  for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    struct stat st {};
    if (lstat(top, &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[256];
      const ssize_t got = readlink(top, target, sizeof target - 1);
      if (got <= 0) continue;
      a.insert(a.end(), {"--symlink", std::string(target, static_cast<std::size_t>(got)), top});
    } else if (S_ISDIR(st.st_mode)) {
      a.insert(a.end(), {"--ro-bind", top, top});
    }
  }
  // Of /etc only what compilers and runtimes look up: the dynamic linker's
  // cache, the alternatives that name the compilers and the runtimes' own
  // settings; never the host's secrets. Each is a mount, and mounts are
  // most of what a sandbox costs.
  for (const char* entry : {"/etc/alternatives", "/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d"}) {
    a.insert(a.end(), {"--ro-bind-try", entry, entry});
  }
  if (DIR* etc = opendir("/etc")) {
    while (const dirent* e = readdir(etc)) {
      const std::string name = e->d_name;
      if (name.rfind("java", 0) == 0 || name.rfind("python3", 0) == 0) {
        a.insert(a.end(), {"--ro-bind-try", "/etc/" + name, "/etc/" + name});
      }
    }
    closedir(etc);
  }
  return a;
}

}  // namespace

std::vector<std::string> sandbox_command(const Sandbox& s, const std::string& launcher,
                                         const std::string& launcher_inside) {
  std::vector<std::string> a = {bwrap(),
                                "--unshare-all",
                                "--cap-drop", "ALL",
                                "--die-with-parent",
                                "--new-session",
                                // hop-launch is the namespace's first process: the program cannot
                                // signal it, and when it ends, all that the program started ends too.
                                "--as-pid-1",
                                "--clearenv",
                                "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin",
                                "--setenv", "LANG", "C.UTF-8",
                                "--setenv", "HOME", "/tmp"};
  static const std::vector<std::string> system = system_binds();
  a.insert(a.end(), system.begin(), system.end());
  // A few devices rather than a whole /dev, for the same reason.
  a.insert(a.end(), {"--proc", "/proc"});
  for (const char* device : {"/dev/null", "/dev/zero", "/dev/random", "/dev/urandom"}) {
    a.insert(a.end(), {"--dev-bind", device, device});
  }
  a.insert(a.end(), {"--symlink", "/proc/self/fd", "/dev/fd", "--symlink", "/proc/self/fd/0", "/dev/stdin",
                     "--symlink", "/proc/self/fd/1", "/dev/stdout", "--symlink", "/proc/self/fd/2", "/dev/stderr"});
  // A kept sandbox's first process empties the namespace's message queues
  // between runs, which it can list only here.
  if (s.kept) a.insert(a.end(), {"--mqueue", "/dev/mqueue"});
  a.insert(a.end(), {"--bind", s.work, "/tmp", "--chdir", "/tmp"});
  for (const auto& [host, inside] : s.files) a.insert(a.end(), {"--ro-bind", host, inside});
  a.insert(a.end(), {"--ro-bind", launcher, launcher_inside, "--"});
  return a;
}

const std::string& sandbox_unavailable() {
  static const std::string reason = []() -> std::string {
    if (bwrap().empty()) return "bubblewrap (bwrap) is not installed";
    if (launcher_path().empty()) return "hop-launch is not installed beside hopsuite";
    char pattern[] = "/tmp/hopsuite-sandbox-XXXXXX";
    if (!mkdtemp(pattern)) return std::string("cannot make a folder in /tmp: ") + std::strerror(errno);
    Job job;
    job.path = "/usr/bin/true";
    job.sandbox = Sandbox{pattern, {}};
    job.seconds = 10;
    job.memory_mib = 256;
    const Result r = run(job);
    rmdir(pattern);
    if (r.end == End::exited && r.exit_status == 0) return std::string();
    std::string why = r.err.substr(0, r.err.find('\n'));
    if (why.empty()) why = "it could not run /usr/bin/true";
    return "bubblewrap cannot build a sandbox here: " + why;
  }();
  return reason;
}

}  // namespace hop::process
