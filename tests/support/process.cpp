// Runs a real executable with bytes on standard input, capturing both streams
// and the exit status, with a timeout.
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef HOP_BIN_DIR
#error "HOP_BIN_DIR must name the folder of the built programs"
#endif

namespace hop::test {

namespace {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

std::string program_path(const std::string& name) { return std::string(HOP_BIN_DIR) + "/" + name; }

RunResult run_process(const std::string& path, const std::vector<std::string>& args,
                      const std::string& input, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  check(pipe2(in_pipe, O_CLOEXEC) == 0, "pipe");
  check(pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
  check(pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");
  signal(SIGPIPE, SIG_IGN);
  int out_read = out_pipe[0];
  if (options.close_stdout_reader) {
    close(out_read);  // before the fork, so no process holds a reading end
    out_read = -1;
  }

  const pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    if (options.stdin_path) {
      const int fd = open(options.stdin_path->c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (options.close_stdout) {
      close(1);
    } else if (options.stdout_path) {
      const int fd = open(options.stdout_path->c_str(), O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.stdin_path) {
    close(in_fd);
    in_fd = -1;
  } else {
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
    if (input.empty() && !options.keep_stdin_open) {
      close(in_fd);
      in_fd = -1;
    }
  }
  int out_fd = out_read, err_fd = err_pipe[0];
  const double deadline = now() + options.timeout_seconds;
  bool timed_out = false;
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    const bool want_write = in_fd >= 0 && written < input.size();
    if (want_write) fds[count++] = {in_fd, POLLOUT, 0};
    const double left = deadline - now();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    const int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    check(ready >= 0, "poll");
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t put = write(in_fd, input.data() + written, input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if (put < 0 && errno != EAGAIN) written = input.size();  // reader went away
        if (written == input.size() && !options.keep_stdin_open) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (fds[i].fd == out_fd ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (timed_out) kill(pid, SIGKILL);
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    result.status = -2;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace hop::test
