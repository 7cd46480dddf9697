// The supervised runner: spawn, feed, capture, watch time and memory, and
// kill the whole process group before reaping. Its talk with hop-launch is
// in launcher.cpp, starting and reaping in spawn.cpp, the sampling of a
// process tree in tree.cpp, the table kill_running empties in interrupts.cpp
// and the sandboxes a thread keeps in cell.cpp.
#include "process/supervise.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include "process/cell.hpp"
#include "process/cgroup.hpp"
#include "process/fd.hpp"
#include "process/interrupts.hpp"
#include "process/launch_protocol.hpp"
#include "process/launcher.hpp"
#include "process/own_folder.hpp"
#include "process/spawn.hpp"
#include "process/tree.hpp"

namespace hop::process {

namespace {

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

// Whether the child has ended, without reaping it: while it is a zombie its
// pid, and so its process group id, cannot be taken by another process.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // nothing left to wait for
  }
  return info.si_pid == pid;
}

// The pipes and files of one run, closed when it ends.
struct Plumbing {
  Fd in_read, in_write, out_read, out_write, err_read, err_write, in_file, report_read, report_write;
};

// Opens the pipes and the input file; false with `r` saying why.
bool open_plumbing(const Job& job, Plumbing& p, Result& r) {
  const bool pipe_in = !job.stdin_path;
  const bool pipe_out = !job.stdout_path && !job.close_stdout;
  if ((pipe_in && !make_pipe(p.in_read, p.in_write)) || (pipe_out && !make_pipe(p.out_read, p.out_write)) ||
      !make_pipe(p.err_read, p.err_write)) {
    r.start_errno = errno ? errno : EMFILE;
    return false;
  }
  if (job.close_stdout_reader) p.out_read.reset();  // before the start: no reader anywhere
  if (!job.stdin_path) return true;
  // Opened here, not in the child: a file that cannot be opened is the
  // caller's trouble, never taken for an executable that cannot start.
  // Without waiting: a FIFO put in its place never blocks the run.
  p.in_file.reset(::open(job.stdin_path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!p.in_file.open()) {
    r.start_errno = errno;
    r.input_unopened = true;
    return false;
  }
  fcntl(p.in_file.get(), F_SETFL, 0);
  return true;
}

// The child's streams. Watched for memory, the child is started through
// hop-launch, whose pipe ends on its descriptor 3, so it must not be
// descriptor 3 here: a copy onto itself would keep its close-on-exec flag.
Streams streams_of(const Job& job, Plumbing& p) {
  Streams s;
  s.in = job.stdin_path ? p.in_file.get() : p.in_read.get();
  s.out = p.out_write.open() ? p.out_write.get() : -1;
  if (job.stdout_path && !job.close_stdout) s.out_path = &*job.stdout_path;
  s.err = p.err_write.get();
  if ((job.memory_mib > 0 || job.sandbox) && !launcher().empty() && make_pipe(p.report_read, p.report_write)) {
    if (p.report_write.get() == launch::kReportFd) {
      p.report_write.reset(fcntl(launch::kReportFd, F_DUPFD_CLOEXEC, launch::kReportFd + 1));
    }
    s.report = p.report_write.get();
  }
  return s;
}

// Starts the child, through hop-launch when it can; listed for the
// interrupt handler before anything else can happen. 0 or the errno.
int start_child(const Job& job, const std::string& path, Plumbing& p, Listing& listing, pid_t& pid,
                bool& launched, const RunGroup* group) {
  Streams streams = streams_of(job, p);
  streams.group = group;
  int spawned = spawn(job, path, streams, pid);
  launched = streams.report >= 0 && spawned == 0;
  // hop-launch itself cannot start: go without it, but never without the walls.
  if (streams.report >= 0 && spawned != 0 && !job.sandbox) {
    streams.report = -1;
    spawned = spawn(job, path, streams, pid);
  }
  listing.started(spawned == 0 ? pid : 0);
  p.in_read.reset();
  p.out_write.reset();
  p.err_write.reset();
  p.report_write.reset();
  return spawned;
}

// What tells the watch that the child has ended: its pidfd (without one,
// a look every 10 ms), or a kept sandbox's report on its socket.
struct Ending {
  pid_t pid = -1;  // the child, or the kept sandbox's bubblewrap
  int pidfd = -1;
  int cell = -1;            // the kept sandbox's socket
  double cpu_before = 0;    // what the kept sandbox's tree had used before the run
  bool heard = false;       // its report came, or its end
  bool cell_gone = false;   // it ended without one
  Report said;
  int fd() const { return cell >= 0 ? cell : pidfd; }
};

// How the watch over a running child ended.
struct Watch {
  bool ended = false, timed_out = false, over_memory = false, over_output = false, over_cpu = false;
  bool stopped() const { return timed_out || over_memory || over_output || over_cpu; }
  double ended_at = 0;
};

// Feeds the input and collects the output that is ready; one poll round.
void pump(const Job& job, Plumbing& p, const pollfd* fds, nfds_t count, Ending& e, std::size_t& written,
          Result& r, Watch& w) {
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    const int fd = fds[i].fd;
    if (fd == e.cell) {
      e.said = read_cell_report(e.cell, e.cell_gone);
      e.heard = true;
      continue;
    }
    if (fd == e.pidfd) continue;
    if (fd == p.in_write.get()) {
      const ssize_t put = write(fd, job.input.data() + written, job.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A program stops reading after the last number it needs.
      const bool gone = put < 0 && errno != EAGAIN && errno != EINTR;
      if (gone || (written == job.input.size() && !job.keep_stdin_open)) p.in_write.reset();
      continue;
    }
    char buf[65536];
    const ssize_t got = read(fd, buf, sizeof buf);
    const bool is_out = fd == p.out_read.get();
    if (got > 0) {
      const auto n = static_cast<std::size_t>(got);
      if (is_out) {
        r.out.append(buf, n);
        if (r.out.size() > job.output_cap) w.over_output = true;
      } else {
        r.err.append(buf, std::min(n, job.error_cap - std::min(job.error_cap, r.err.size())));
      }
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      (is_out ? p.out_read : p.err_read).reset();
    }
  }
}

// The CPU time the child's tree has used so far.
double cpu_so_far(const Ending& e, const RunGroup* group) {
  return group ? group->cpu_seconds() : tree_cpu_seconds(e.pid) - e.cpu_before;
}

// Watches the child until it ends and its streams close, or a limit is hit.
Watch watch(const Job& job, Ending& e, bool launched, const RunGroup* group, double start, Plumbing& p,
            Result& r) {
  Watch w;
  std::size_t written = 0;
  if (p.in_write.open()) {
    fcntl(p.in_write.get(), F_SETFL, O_NONBLOCK);
    if (job.input.empty() && !job.keep_stdin_open) p.in_write.reset();
  }
  const double deadline = start + job.seconds;
  // A control group is held to its memory limit by the kernel.
  const bool watch_memory = job.memory_mib > 0 && !group;
  const bool watch_cpu = job.cpu_seconds > 0;
  const bool sampling = watch_memory || watch_cpu;
  const auto limit_mib = static_cast<double>(job.memory_mib);
  double sampled_at = 0;
  for (;;) {
    if (!w.ended && (e.cell >= 0 ? e.heard : has_ended(e.pid))) {
      w.ended = true;
      w.ended_at = now();
    }
    if (w.ended && !p.out_read.open() && !p.err_read.open()) break;
    const double t = now();
    if (w.ended && t >= w.ended_at + job.grace_seconds) break;  // judged by its own exit
    if (!w.ended && t >= deadline) {
      w.timed_out = true;
      break;
    }
    // Every 10 ms, or less often when hundreds of runs go on at once; the
    // program's own peak at the end is exact whatever the sampling missed.
    const double sample_every = 0.01 * std::max(1, runs_underway() / 32);
    if (sampling && !w.ended && t >= sampled_at + sample_every) {
      sampled_at = t;
      // The whole tree: a program is charged for what it starts.
      // Started directly, the child runs in the caller's memory for a while
      // after its start has returned, until the kernel has switched it to
      // its program: a sample then is the caller's.
      if (watch_memory && (launched || !shares_my_memory(e.pid))) {
        r.peak_mib = std::max(r.peak_mib, tree_mib(e.pid, !launched));
        if (r.peak_mib > limit_mib) {
          w.over_memory = true;
          break;
        }
      }
      // Past its CPU limit the verdict cannot change: no use letting it run to the deadline.
      if (watch_cpu && cpu_so_far(e, group) > job.cpu_seconds) {
        w.over_cpu = true;
        break;
      }
    }

    pollfd fds[4];
    nfds_t count = 0;
    if (p.out_read.open()) fds[count++] = {p.out_read.get(), POLLIN, 0};
    if (p.err_read.open()) fds[count++] = {p.err_read.get(), POLLIN, 0};
    const bool feeding = p.in_write.open() && written < job.input.size();
    if (feeding) fds[count++] = {p.in_write.get(), POLLOUT, 0};
    if (e.fd() >= 0 && !w.ended) fds[count++] = {e.fd(), POLLIN, 0};
    double wait = w.ended ? w.ended_at + job.grace_seconds - t : deadline - t;
    // Look for the end every 10 ms without a pidfd, and sample memory when due.
    if (!w.ended && e.fd() < 0) wait = std::min(wait, 0.01);
    if (!w.ended && sampling) wait = std::min(wait, sampled_at + sample_every - t);
    const int ready = poll(fds, count, poll_ms(wait));
    if (ready < 0) {
      if (errno != EINTR) {
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
      }
      continue;
    }
    pump(job, p, fds, count, e, written, r, w);
    if (w.over_output) break;
  }
  return w;
}

// How the run ended, from what the watch saw and the child's status.
void classify(const Job& job, const Watch& w, bool have_status, int status, Result& r) {
  if (w.over_output) {
    r.end = End::output_cap;
  } else if (w.over_memory) {
    r.end = End::memory;
  } else if (w.over_cpu) {
    r.end = End::cpu_time;
  } else if (w.timed_out) {
    r.end = End::timeout;
  } else if (!have_status) {
    r.end = End::signaled;
    r.signal = SIGKILL;
  } else if (job.memory_mib > 0 && r.peak_mib > static_cast<double>(job.memory_mib)) {
    r.end = End::memory;  // went over between two samples
  } else if (WIFSIGNALED(status)) {
    // It ended before we sent anything: a SIGKILL came from elsewhere.
    r.end = WTERMSIG(status) == SIGKILL ? End::killed : End::signaled;
    r.signal = WTERMSIG(status);
  } else {
    r.end = End::exited;
    r.exit_status = WEXITSTATUS(status);
  }
}

// The executable's path as the child is to find it: a relative one is the
// caller's, so it is made absolute when the child works in another folder.
// Empty when the caller's own folder cannot be named.
std::string path_for_child(const Job& job) {
  if (job.sandbox || !job.cwd || job.path.empty() || job.path[0] == '/') return job.path;
  char here[4096];
  if (!getcwd(here, sizeof here)) return std::string();
  return std::string(here) + "/" + job.path;
}

// A run in this thread's kept sandbox; false (with nothing started) when it
// has none, and the run builds walls of its own.
bool run_in_cell(const Job& job, Result& r) {
  Cell* cell = Cell::kept(*job.sandbox, job.memory_mib);
  if (!cell) return false;
  // The program's time, without the walls' when the cell was new.
  const double start = now();
  Plumbing p;
  if (!open_plumbing(job, p, r)) return true;
  Fd out_file;
  if (job.stdout_path && !job.close_stdout) {
    out_file.reset(::open(job.stdout_path->c_str(), O_WRONLY | O_CLOEXEC));
    if (!out_file.open()) {
      r.start_errno = errno;
      return true;
    }
  }
  Listing listing;
  if (!listing.begin()) {
    r.start_errno = EINTR;
    return true;
  }
  RunGroup* group = cell->group();
  Ending e;
  e.pid = cell->pid();
  e.cell = cell->socket();
  if (!group && job.cpu_seconds > 0) e.cpu_before = tree_cpu_seconds(e.pid);
  const int in = job.stdin_path ? p.in_file.get() : p.in_read.get();
  const int out = out_file.open() ? out_file.get() : p.out_write.open() ? p.out_write.get() : -1;
  const bool started = cell->start(job.path, job.args, in, out, p.err_write.get());
  listing.started(started ? e.pid : 0);
  p.in_read.reset();
  p.out_write.reset();
  p.err_write.reset();
  out_file.reset();
  if (!started) {
    Cell::throw_away(cell);
    return false;
  }
  Watch w = watch(job, e, true, group, start, p, r);
  r.seconds = (w.ended ? w.ended_at : now()) - start;
  if (!w.ended) r.cpu_seconds = cpu_so_far(e, group);
  p.in_write.reset();
  p.out_read.reset();
  p.err_read.reset();
  if (group) {
    r.peak_mib = std::max(r.peak_mib, group->peak_mib());
    w.over_memory = w.over_memory || group->out_of_memory();
  }
  const bool reported = e.said.kind == Report::ended;
  // Stopped, or over a limit, or lost: the cell goes, and all in it.
  if (w.stopped() || !reported || !cell->clean()) {
    kill(-e.pid, SIGKILL);
    listing.end();
    Cell::throw_away(cell);
  } else {
    listing.end();
  }
  if (e.said.kind == Report::not_started) {
    r.start_errno = e.said.value;
    return true;
  }
  if (reported) {
    r.peak_mib = std::max(r.peak_mib, e.said.peak_mib);
    r.cpu_seconds = std::max(r.cpu_seconds, e.said.cpu_seconds);
  } else if (!w.stopped()) {
    r.end = End::lost;
    return true;
  }
  classify(job, w, reported, e.said.value, r);
  return true;
}

}  // namespace

Result run(const Job& job) {
  ignore_sigpipe();
  if (job.sandbox && job.sandbox->kept) {
    Result r;
    if (!launcher().empty() && run_in_cell(job, r)) return r;
    // None can be kept: walls of its own, around a folder of its own.
    const OwnFolder work(temporary_folder() + "/hopsuite-run");
    if (work.path().empty()) {
      r.start_errno = errno;
      return r;
    }
    Job own = job;
    own.sandbox->kept = false;
    own.sandbox->work = work.path();
    return run(own);
  }
  Result r;
  const double start = now();
  const std::string path = path_for_child(job);
  if (path.empty()) {
    r.start_errno = job.path.empty() ? ENOENT : errno;
    return r;
  }
  // Walls need the launcher inside them.
  if (job.sandbox && launcher().empty()) {
    r.start_errno = ENOENT;
    return r;
  }
  Plumbing p;
  if (!open_plumbing(job, p, r)) return r;
  Listing listing;
  if (!listing.begin()) {
    r.start_errno = EINTR;
    return r;
  }
  pid_t pid = -1;
  bool launched = false;
  // A sandboxed run gets a control group of its own where one can be made.
  const std::unique_ptr<RunGroup> group = job.sandbox ? RunGroup::make(job.memory_mib, kMostRunProcesses) : nullptr;
  if (const int spawned = start_child(job, path, p, listing, pid, launched, group.get()); spawned != 0) {
    r.start_errno = spawned;
    return r;
  }
  Fd pidfd(open_pidfd(pid));
  Ending e;
  e.pid = pid;
  e.pidfd = pidfd.get();
  Watch w = watch(job, e, launched, group.get(), start, p, r);

  // Stopped by us: what the tree used up to now, as no report of it comes.
  if (!w.ended) r.cpu_seconds = cpu_so_far(e, group.get());
  // The child is not reaped yet, so the group id is still its own: nothing
  // it started survives the run.
  kill(-pid, SIGKILL);
  listing.end();  // before the reaping frees the id for reuse
  p.in_write.reset();
  p.out_read.reset();
  p.err_read.reset();
  int status = 0;
  rusage usage{};
  bool have_status = reap(pid, pidfd.get(), status, usage);
  r.seconds = (w.ended ? w.ended_at : now()) - start;
  if (group) {
    r.peak_mib = std::max(r.peak_mib, group->peak_mib());
    w.over_memory = w.over_memory || group->out_of_memory();
  }
  if (launched) {
    const Report report = read_report(p.report_read.get());
    if (report.kind == Report::not_started) {
      r.start_errno = report.value;
      return r;
    }
    if (report.kind == Report::ended) {
      status = report.value;
      have_status = true;
      r.peak_mib = std::max(r.peak_mib, report.peak_mib);
      r.cpu_seconds = std::max(r.cpu_seconds, report.cpu_seconds);
    } else if (!w.stopped()) {
      // hop-launch ended by itself without a word: nothing is known of the
      // program, which is never taken for a memory limit or a crash.
      r.end = End::lost;
      return r;
    }
  } else if (have_status) {
    // Started directly, the child's figure holds the caller's peak as well,
    // as it was when the kernel switched the child to its program, which
    // may be after its start returned: the caller's peak now is at least that.
    const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (peak > own_peak_mib()) r.peak_mib = std::max(r.peak_mib, peak);
  }
  if (have_status && !launched) {
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    r.cpu_seconds = std::max(r.cpu_seconds, seconds(usage.ru_utime) + seconds(usage.ru_stime));
  }
  classify(job, w, have_status, status, r);
  return r;
}

}  // namespace hop::process
