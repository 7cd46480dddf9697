// hop-launch: the small process the supervised runner puts between itself
// and the program it runs, so that the program's peak memory is its own.
//
// At exec the kernel folds the peak of the address space being replaced into
// the new program's figure; started straight from a large workbench, every
// program would carry the workbench's size. This process is small, and the
// program is its child, so the figure it reads at the end is the program's
// (and that of the children the program waited for), as /usr/bin/time gives.
//
//   hop-launch PATH [ARG...]      runs PATH with argv[0] = PATH
//   hop-launch --join PROCS... --exec PATH [ARG...]
//                                 joins each control group (writing to its
//                                 cgroup.procs file), then becomes PATH, so
//                                 that all PATH starts is in the groups
//   hop-launch --serve            a kept sandbox's first process: runs one
//                                 program after another (serve.cpp)
//
// The runner's pipe is descriptor 3. One line goes there (these words and
// formats are in launch_protocol.hpp, shared with the runner):
//   "E <errno>\n"                       PATH could not be started
//   "X <wait status> <peak KiB> <CPU microseconds>\n"   PATH ended
// The CPU time is that of every process reaped here: the program, with all
// it waited for, and the orphans it left that ended before it.
// Kept to the C library: its own resident size is what every program is
// charged with.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/launch_protocol.hpp"
#include "process/serve.hpp"

extern char** environ;

namespace {

using hop::process::launch::kEnded;
using hop::process::launch::kExec;
using hop::process::launch::kJoin;
using hop::process::launch::kNotStarted;
constexpr int kReport = hop::process::launch::kReportFd;

void report(const char* line, int length) {
  while (length > 0) {
    const ssize_t put = write(kReport, line, static_cast<size_t>(length));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    line += put;
    length -= static_cast<int>(put);
  }
}

// --join PROCS... --exec PATH [ARG...]: the runner's pipe stays open for
// the launcher that PATH starts in turn.
int join_and_exec(int argc, char** argv) {
  char line[96];
  int i = 1;
  for (; i + 1 < argc && strcmp(argv[i], kJoin) == 0; i += 2) {
    const int fd = open(argv[i + 1], O_WRONLY | O_CLOEXEC);
    const bool joined = fd >= 0 && write(fd, "0", 1) == 1;
    const int error = errno;
    if (fd >= 0) close(fd);
    if (!joined) {
      report(line, snprintf(line, sizeof line, kNotStarted, error ? error : EIO));
      return 127;
    }
  }
  if (i + 1 >= argc || strcmp(argv[i], kExec) != 0) return 127;
  execv(argv[i + 1], argv + i + 1);
  report(line, snprintf(line, sizeof line, kNotStarted, errno));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], kJoin) == 0) return join_and_exec(argc, argv);
  if (argc == 2 && strcmp(argv[1], hop::process::launch::kServe) == 0) return hop::process::launch::serve();
  if (argc < 2 || fcntl(kReport, F_SETFD, FD_CLOEXEC) != 0) return 127;
  // What the program leaves behind when it ends comes back to this process,
  // so the runner finds the program's whole tree below it.
  prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L);
  // Its descriptors, the runner's pipe among them, are out of the program's
  // reach through /proc.
  prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L);

  char line[96];
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ);
  if (error != 0) {
    report(line, snprintf(line, sizeof line, kNotStarted, error));
    return 127;
  }
  // The program holds its own copies: the runner sees the end of its output
  // when the program's side closes, not this one's.
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);

  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t got = wait4(-1, &status, 0, &usage);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) return 127;
  }
  // Orphans already ended are charged too; those still running are the
  // runner's to kill.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  rusage all{};
  getrusage(RUSAGE_CHILDREN, &all);
  const long long cpu_us = (static_cast<long long>(all.ru_utime.tv_sec) + all.ru_stime.tv_sec) * 1000000LL +
                           all.ru_utime.tv_usec + all.ru_stime.tv_usec;
  report(line, snprintf(line, sizeof line, kEnded, status, usage.ru_maxrss, cpu_us));
  return 0;
}
