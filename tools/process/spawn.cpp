// Starting and reaping a child: a group of its own, the signals a program
// expects, and the launcher and walls before its path.
#include "process/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <vector>

#include "process/launch_protocol.hpp"
#include "process/launcher.hpp"

extern char** environ;

namespace hop::process {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Rounding up keeps a short wait from becoming a busy loop: 0.0002 s gives 1, not 0. The cap of
// 1e9 keeps the cast within int.
int poll_ms(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 1e9));
}

int spawn(const Job& job, const std::string& path, const Streams& s, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, s.in, STDIN_FILENO);
  if (s.out_path) {
    // Opened without O_CREAT, so the file must already exist; a failure here comes back as the
    // errno of posix_spawn.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, s.out_path->c_str(), O_WRONLY, 0);
  } else if (s.out < 0) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, s.out, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, s.err, STDERR_FILENO);
  // Last: a source above may be descriptor 3 itself.
  if (s.report >= 0) posix_spawn_file_actions_adddup2(&actions, s.report, launch::kReportFd);
  // After the opens, which name files as the caller sees them.
  if (job.cwd && !job.sandbox) posix_spawn_file_actions_addchdir_np(&actions, job.cwd->c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group: one kill reaches all it starts
  sigset_t defaults, none;
  // An ignored signal stays ignored across exec, and the runner may ignore SIGPIPE itself; the
  // blocked mask is inherited too, hence the empty one.
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // argv points into these strings, so `walls` must stay alive and unchanged until posix_spawn
  // returns. When it is empty, argv[0] is the program's own path.
  std::vector<std::string> walls = launch_prefix(job.sandbox, s.group, s.report >= 0);
  std::vector<char*> argv;
  for (std::string& w : walls) argv.push_back(w.data());
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // With a prefix, 0 only means that the prefix's first command started; whether the program
  // itself did is told by the report pipe.
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return spawned;
}

// Polls with WNOHANG for about two seconds, so a stuck child cannot block the caller. The pidfd
// wakes it as soon as the child ends; without one it looks again every millisecond. On false,
// `status` and `usage` hold nothing to rely on.
bool reap(pid_t pid, int pidfd, int& status, rusage& usage) {
  const double until = now() + 2.0;
  for (;;) {
    const pid_t got = wait4(pid, &status, WNOHANG, &usage);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    if (now() >= until) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, 10);
    } else {
      timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
    }
  }
  // From here the thread owns the wait, with its own copy of `pid`; the caller must not wait for
  // or signal that pid again.
  std::thread([pid] {
    int s = 0;
    while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return false;
}

}  // namespace hop::process
