/*
 * Starts a child with its three standard streams on pipes, then feeds its input and drains both
 * outputs in one poll loop, so neither side can block the other. The loop ends when both outputs
 * are closed or the deadline passes; a child out of time is killed, and the child is then reaped
 * for its status. Descriptors are set to -1 once closed, and the loop reads that as its state. Two
 * small helpers find this executable's folder and test whether a path can be run.
 */
#include "spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace hopsuite {

namespace {

// More than any answer; a runaway program cannot fill memory.
constexpr std::size_t kCaptureLimit = 1 << 20;

// Monotonic, so setting the system clock cannot move a deadline.
double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Pipe {
  int read = -1;
  int write = -1;
};

// Close-on-exec keeps the original ends out of the child; a stray copy of its own input's write
// end would hide end of input from it. The copies made by dup2 lose the flag.
bool open_pipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read = fds[0];
  p.write = fds[1];
  return true;
}

// Resetting to -1 makes a second call harmless.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// The order matters: a timeout is reported before any signal or exit status.
std::string ProcessResult::status_text() const {
  if (!started) return "not started";
  if (timed_out) return "timeout";
  if (signal != 0) return "signal " + std::to_string(signal);
  return std::to_string(exit_status);
}

ProcessResult run_executable(const std::string& path, std::string_view input,
                             double timeout_seconds, const std::vector<std::string>& args) {
  ProcessResult result;
  Pipe in, out, err;
  if (!open_pipe(in) || !open_pipe(out) || !open_pipe(err)) {
    result.start_error = std::string("cannot create a pipe: ") + std::strerror(errno);
    for (Pipe* p : {&in, &out, &err}) {
      close_fd(p->read);
      close_fd(p->write);
    }
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // hopsuite ignores SIGPIPE; the child starts with it as usual.
  sigset_t pipe_only, none;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  // Pointers are taken only once words is complete, since growing it could move the strings.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // While the parent held these write ends, reading the outputs would never reach end of file.
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  // posix_spawn returns the error number, so errno is not consulted.
  if (spawned != 0) {
    result.start_error = std::strerror(spawned);
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);
    return result;
  }
  result.started = true;

  // A blocking write of a large input could hang while the child waits for its output to be read.
  fcntl(in.write, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) close_fd(in.write);
  const double deadline = now() + timeout_seconds;
  while (out.read >= 0 || err.read >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out.read >= 0) fds[count++] = {out.read, POLLIN, 0};
    if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
    if (in.write >= 0) fds[count++] = {in.write, POLLOUT, 0};
    const double left = deadline - now();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    // Rounded up: with 0.0004 s left this waits 1 ms instead of spinning on 0.
    const int ready = poll(fds, count, static_cast<int>(left * 1000) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.timed_out = true;  // cannot wait any longer; treat as stuck
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      if (fd == in.write) {
        const ssize_t put = write(fd, input.data() + written, input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        // A program stops reading after the last number it needs.
        if (put < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        // Closing tells the child that its input has ended.
        if (written == input.size()) close_fd(in.write);
        continue;
      }
      char buf[65536];
      const ssize_t got = read(fd, buf, sizeof buf);
      std::string& sink = fd == out.read ? result.out : result.err;
      if (got > 0) {
        // Output past the limit is read and dropped, so the child does not stall on a full pipe.
        // With 1048000 bytes held, a read of 65536 adds only 576.
        const std::size_t room = kCaptureLimit - std::min(kCaptureLimit, sink.size());
        sink.append(buf, std::min(room, static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(fd == out.read ? out.read : err.read);
      }
    }
  }
  // Must come before waitpid, which would otherwise wait for a stuck child.
  if (result.timed_out) kill(pid, SIGKILL);
  close_fd(in.write);
  close_fd(out.read);
  close_fd(err.read);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  // The SIGKILL sent above is not reported as the program's own signal.
  if (WIFSIGNALED(status) && !result.timed_out) result.signal = WTERMSIG(status);
  return result;
}

std::string own_folder() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size());
    if (len < 0) return ".";
    // readlink cuts silently, so a completely filled buffer may hold a partial path and is
    // doubled.
    if (static_cast<std::size_t>(len) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(len));
      const auto slash = path.rfind('/');
      return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // Folders can carry the execute bit too, hence the regular file test.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace hopsuite
