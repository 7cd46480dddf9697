// hop-launch --serve: the first process of a sandbox that is kept for one
// program after another (cell.cpp is the runner's side). Building the walls
// costs more than most runs of a small program; between two runs this
// process ends everything the last one left in the namespace, removes its
// IPC objects and empties the working folder, so each run starts
// as if in a new sandbox.
//
// As the PID namespace's first process it gets no signal from inside it
// that it has no handler for, and it installs none; it is not dumpable, so
// its socket is out of the programs' reach. When the runner's end of the
// socket closes, it ends, and the namespace with it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "process/empty_tree.hpp"
#include "process/launch_protocol.hpp"
#include "process/serve.hpp"

extern char** environ;

namespace {

namespace launch = hop::process::launch;
constexpr int kSocket = launch::kReportFd;

bool say(const char* text, size_t length) {
  for (;;) {
    if (send(kSocket, text, length, MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool say(const char* text) { return say(text, strlen(text)); }

long long cpu_us_of_children() {
  rusage all{};
  getrusage(RUSAGE_CHILDREN, &all);
  return (static_cast<long long>(all.ru_utime.tv_sec) + all.ru_stime.tv_sec) * 1000000LL + all.ru_utime.tv_usec +
         all.ru_stime.tv_usec;
}

void close_all(const int* fds, int count) {
  for (int i = 0; i < count; ++i) close(fds[i]);
}

// Starts the program the message names with the descriptors that came with
// it, waits for it and says how it ended.
void run(char* message, ssize_t length, const int* fds, int count) {
  const bool has_stdout = length > 1 && message[1] == launch::kStdoutGiven;
  char line[96];
  if (length < 3 || message[length - 1] != '\0' || count != (has_stdout ? 3 : 2)) {
    close_all(fds, count);
    say(line, static_cast<size_t>(snprintf(line, sizeof line, launch::kNotStarted, EINVAL)));
    return;
  }
  constexpr int kMostWords = 4096;
  char* argv[kMostWords];
  int argc = 0;
  for (char* p = message + 2; p < message + length; p += strlen(p) + 1) {
    if (argc + 1 == kMostWords) {
      close_all(fds, count);
      say(line, static_cast<size_t>(snprintf(line, sizeof line, launch::kNotStarted, E2BIG)));
      return;
    }
    argv[argc++] = p;
  }
  argv[argc] = nullptr;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  if (has_stdout) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, fds[count - 1], STDERR_FILENO);
  const long long cpu_before = cpu_us_of_children();
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The program holds its own copies: the runner sees the end of its output
  // when the program's side closes, not this one's.
  close_all(fds, count);
  if (error != 0) {
    say(line, static_cast<size_t>(snprintf(line, sizeof line, launch::kNotStarted, error)));
    return;
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t got = wait4(pid, &status, 0, &usage);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) return;  // no word: the runner takes the run as lost
  }
  // Orphans already ended are charged too; those still running are ended
  // by the clean that follows.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  const long long cpu_us = cpu_us_of_children() - cpu_before;
  say(line, static_cast<size_t>(snprintf(line, sizeof line, launch::kEnded, status, usage.ru_maxrss, cpu_us)));
}

// The IPC objects of the namespace, which outlive the processes that made
// them: System V's, and the POSIX message queues in the /dev/mqueue that
// the walls mount for a kept sandbox.
void remove_ipc() {
  if (DIR* queues = opendir("/dev/mqueue")) {
    while (const dirent* e = readdir(queues)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlinkat(dirfd(queues), e->d_name, 0);
    }
    closedir(queues);
  }
  struct Kind {
    const char* file;
    void (*remove)(int);
  };
  const Kind kinds[] = {
      {"/proc/sysvipc/shm", [](int id) { shmctl(id, IPC_RMID, nullptr); }},
      {"/proc/sysvipc/msg", [](int id) { msgctl(id, IPC_RMID, nullptr); }},
      {"/proc/sysvipc/sem", [](int id) { semctl(id, 0, IPC_RMID); }},
  };
  for (const Kind& kind : kinds) {
    FILE* f = fopen(kind.file, "re");
    if (!f) continue;
    char row[512];
    if (fgets(row, sizeof row, f)) {  // the heading
      long key = 0, id = 0;
      while (fgets(row, sizeof row, f)) {
        if (sscanf(row, "%ld %ld", &key, &id) == 2) kind.remove(static_cast<int>(id));
      }
    }
    fclose(f);
  }
}

// Ends every other process in the namespace and waits until all are gone;
// then the working folder is emptied.
bool clean() {
  kill(-1, SIGKILL);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const pid_t got = waitpid(-1, nullptr, WNOHANG);
    if (got < 0 && errno == ECHILD) break;
    if (got > 0) continue;
    kill(-1, SIGKILL);  // what was being started as the first went out
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > 2) return false;  // stuck in the kernel: the runner throws the cell away
    timespec ms{0, 200000};
    nanosleep(&ms, nullptr);
  }
  remove_ipc();
  chmod("/tmp", 0700);
  const int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (tmp < 0) return false;
  const bool emptied = hop::process::empty_tree(tmp);
  close(tmp);
  return emptied && chdir("/tmp") == 0;
}

}  // namespace

namespace hop::process::launch {

int serve() {
  if (fcntl(kSocket, F_SETFD, FD_CLOEXEC) != 0) return 127;
  // Its socket is out of the programs' reach through /proc.
  prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L);
  if (!say(launch::kReady)) return 127;
  static char message[launch::kMostMessage + 1];
  for (;;) {
    iovec io{message, launch::kMostMessage};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * launch::kMostDescriptors)];
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(kSocket, &m, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;  // the runner is gone
    int fds[launch::kMostDescriptors];
    int count = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const int n = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
      for (int i = 0; i < n; ++i) {
        int fd = -1;
        memcpy(&fd, CMSG_DATA(c) + static_cast<size_t>(i) * sizeof(int), sizeof fd);
        if (count < launch::kMostDescriptors) {
          fds[count++] = fd;
        } else {
          close(fd);
        }
      }
    }
    if ((m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
      close_all(fds, count);
      return 127;
    }
    if (message[0] == launch::kRun) {
      run(message, got, fds, count);
    } else {
      close_all(fds, count);
      if (message[0] != launch::kClean || !say(clean() ? launch::kCleaned : launch::kNotCleaned)) return 127;
    }
  }
}

}  // namespace hop::process::launch
