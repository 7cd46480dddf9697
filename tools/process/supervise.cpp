// The supervised runner: spawn, feed, capture, watch time and memory, and
// kill the whole process group before reaping.
#include "process/supervise.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

extern char** environ;

namespace hop::process {

namespace {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Keeps a pipe end clear of 0, 1 and 2, so the child's redirections cannot
// clobber one another when hopsuite itself runs with a standard stream closed.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd < 3) {
      const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      close(fd);
      fd = high;
    }
  }
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return read_end.open() && write_end.open();
}

// Writing to a program that stopped reading must fail with EPIPE, never end
// the whole process.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

double resident_mib(pid_t pid) {
  static const double page_mib = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.open()) return 0;
  char buf[128];
  const ssize_t got = read(fd.get(), buf, sizeof buf - 1);
  if (got <= 0) return 0;
  buf[got] = '\0';
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return 0;
  return static_cast<double>(resident) * page_mib;
}

// Whether the child has ended, without reaping it: while it is a zombie its
// pid, and so its process group id, cannot be taken by another process.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // nothing left to wait for
  }
  return info.si_pid == pid;
}

// Reaps the child (already sent SIGKILL, or ended), waiting a bounded time;
// a child stuck in the kernel is left to a detached thread to reap.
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
  std::thread([pid] {
    int s = 0;
    while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return false;
}

// The children running now, for kill_running. A run that finds no free slot
// is still supervised, only not reachable from a signal handler.
constexpr int kSlots = 256;
std::atomic<pid_t> running_children[kSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

int enlist(pid_t pid) {
  for (int i = 0; i < kSlots; ++i) {
    pid_t free = 0;
    if (running_children[i].compare_exchange_strong(free, pid)) return i;
  }
  return -1;
}

void delist(int slot) {
  if (slot >= 0) running_children[slot].store(0);
}

int poll_ms(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 1e9));
}

}  // namespace

Result run(const Job& job) {
  ignore_sigpipe();
  Result r;
  const double start = now();

  Fd in_read, in_write, out_read, out_write, err_read, err_write;
  const bool pipe_in = !job.stdin_path;
  const bool pipe_out = !job.stdout_path && !job.close_stdout;
  if ((pipe_in && !make_pipe(in_read, in_write)) || (pipe_out && !make_pipe(out_read, out_write)) ||
      !make_pipe(err_read, err_write)) {
    r.start_errno = errno ? errno : EMFILE;
    return r;
  }
  if (job.close_stdout_reader) out_read.reset();  // before the start: no reader anywhere
  // Opened here, not in the child: a file that cannot be opened is the
  // caller's trouble, never taken for an executable that cannot start.
  Fd in_file;
  if (job.stdin_path) {
    in_file.reset(::open(job.stdin_path->c_str(), O_RDONLY | O_CLOEXEC));
    if (!in_file.open()) {
      r.start_errno = errno;
      r.input_unopened = true;
      return r;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_in) {
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in_file.get(), STDIN_FILENO);
  }
  if (job.close_stdout) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else if (job.stdout_path) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, job.stdout_path->c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group: one kill reaches all it starts
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(job.path.c_str()));
  for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, job.path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  in_read.reset();
  out_write.reset();
  err_write.reset();
  if (spawned != 0) {
    r.start_errno = spawned;
    return r;
  }

  const int slot = enlist(pid);
  Fd pidfd(open_pidfd(pid));
  std::size_t written = 0;
  if (in_write.open()) {
    fcntl(in_write.get(), F_SETFL, O_NONBLOCK);
    if (job.input.empty() && !job.keep_stdin_open) in_write.reset();
  }
  const double deadline = start + job.seconds;
  const bool watch_memory = job.memory_mib > 0;
  const auto limit_mib = static_cast<double>(job.memory_mib);
  bool ended = false, timed_out = false, over_memory = false, over_output = false;
  double ended_at = 0;

  for (;;) {
    if (!ended && has_ended(pid)) {
      ended = true;
      ended_at = now();
    }
    if (ended && !out_read.open() && !err_read.open()) break;
    const double t = now();
    if (ended && t >= ended_at + job.grace_seconds) break;  // judged by its own exit
    if (!ended && t >= deadline) {
      timed_out = true;
      break;
    }
    if (watch_memory && !ended) {
      r.peak_mib = std::max(r.peak_mib, resident_mib(pid));
      if (r.peak_mib > limit_mib) {
        over_memory = true;
        break;
      }
    }

    pollfd fds[4];
    nfds_t count = 0;
    if (out_read.open()) fds[count++] = {out_read.get(), POLLIN, 0};
    if (err_read.open()) fds[count++] = {err_read.get(), POLLIN, 0};
    const bool feeding = in_write.open() && written < job.input.size();
    if (feeding) fds[count++] = {in_write.get(), POLLOUT, 0};
    if (pidfd.open() && !ended) fds[count++] = {pidfd.get(), POLLIN, 0};
    double wait = ended ? ended_at + job.grace_seconds - t : deadline - t;
    // Sample memory, or look for the end without a pidfd, every 10 ms.
    if (!ended && (watch_memory || !pidfd.open())) wait = std::min(wait, 0.01);
    const int ready = poll(fds, count, poll_ms(wait));
    if (ready < 0) {
      if (errno != EINTR) {
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
      }
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      if (fd == pidfd.get()) continue;
      if (fd == in_write.get()) {
        const ssize_t put = write(fd, job.input.data() + written, job.input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        // A program stops reading after the last number it needs.
        const bool gone = put < 0 && errno != EAGAIN && errno != EINTR;
        if (gone || (written == job.input.size() && !job.keep_stdin_open)) in_write.reset();
        continue;
      }
      char buf[65536];
      const ssize_t got = read(fd, buf, sizeof buf);
      const bool is_out = fd == out_read.get();
      if (got > 0) {
        const auto n = static_cast<std::size_t>(got);
        if (is_out) {
          r.out.append(buf, n);
          if (r.out.size() > job.output_cap) over_output = true;
        } else {
          r.err.append(buf, std::min(n, job.error_cap - std::min(job.error_cap, r.err.size())));
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        (is_out ? out_read : err_read).reset();
      }
    }
    if (over_output) break;
  }

  // The child is not reaped yet, so the group id is still its own: nothing
  // it started survives the run.
  kill(-pid, SIGKILL);
  delist(slot);  // before the reaping frees the id for reuse
  in_write.reset();
  out_read.reset();
  err_read.reset();
  int status = 0;
  rusage usage{};
  const bool reaped = reap(pid, pidfd.get(), status, usage);
  r.seconds = (ended ? ended_at : now()) - start;
  if (reaped) r.peak_mib = std::max(r.peak_mib, static_cast<double>(usage.ru_maxrss) / 1024.0);

  if (over_output) {
    r.end = End::output_cap;
  } else if (over_memory) {
    r.end = End::memory;
  } else if (timed_out) {
    r.end = End::timeout;
  } else if (!reaped) {
    r.end = End::signaled;
    r.signal = SIGKILL;
  } else if (watch_memory && r.peak_mib > limit_mib) {
    r.end = End::memory;  // went over between two samples
  } else if (WIFSIGNALED(status)) {
    r.end = End::signaled;
    r.signal = WTERMSIG(status);
  } else {
    r.end = End::exited;
    r.exit_status = WEXITSTATUS(status);
  }
  return r;
}

void kill_running() {
  for (std::atomic<pid_t>& child : running_children) {
    const pid_t pid = child.load();
    if (pid > 0) kill(-pid, SIGKILL);
  }
}

}  // namespace hop::process
