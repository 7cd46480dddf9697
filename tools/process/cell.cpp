// Kept sandboxes: started behind the same walls as a single run, with
// hop-launch --serve as the namespace's first process and a datagram
// socket to it.
#include "process/cell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process/launch_protocol.hpp"
#include "process/spawn.hpp"

namespace hop::process {

namespace {

// The cells of this thread, the one used last at the end: an audit's
// worker runs several solutions in turn, each in its own.
constexpr std::size_t kMostCellsKept = 4;
thread_local std::vector<std::unique_ptr<Cell>> this_threads;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The walls' files as they are now; false when one cannot be seen.
bool stats_of(const std::vector<std::pair<std::string, std::string>>& files, std::vector<struct stat>& into) {
  into.clear();
  for (const auto& [host, inside] : files) {
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) return false;
    into.push_back(st);
  }
  return true;
}

// Waits for one message, at most `seconds`; empty on time out or end.
std::string receive(int socket, double seconds, bool& eof) {
  eof = false;
  const double until = now() + seconds;
  for (;;) {
    pollfd p{socket, POLLIN, 0};
    const int ready = poll(&p, 1, poll_ms(until - now()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::string();
    char buf[128];
    const ssize_t got = recv(socket, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      eof = true;
      return std::string();
    }
    return std::string(buf, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::unique_ptr<Cell> Cell::open(const Sandbox& walls, std::int64_t memory_mib) {
  if (launcher().empty()) return nullptr;
  std::unique_ptr<Cell> c(new Cell);
  c->files_ = walls.files;
  c->memory_mib_ = memory_mib;
  if (!stats_of(c->files_, c->stats_)) return nullptr;
  c->work_ = std::make_unique<OwnFolder>(temporary_folder() + "/hopsuite-cell");
  if (c->work_->path().empty()) return nullptr;

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  c->socket_.reset(pair[0]);
  Fd theirs(pair[1]);
  // Not on 3 itself: a copy onto itself would keep its close-on-exec flag.
  if (theirs.get() <= launch::kReportFd) theirs.reset(fcntl(theirs.get(), F_DUPFD_CLOEXEC, launch::kReportFd + 1));
  const Fd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!theirs.open() || !null.open()) return nullptr;

  c->group_ = RunGroup::make(memory_mib, kMostRunProcesses);
  Job job;
  job.path = launch::kServe;
  job.sandbox = Sandbox{c->work_->path(), walls.files, true};
  Streams s;
  s.in = null.get();
  s.out = null.get();
  s.err = null.get();
  s.report = theirs.get();
  s.group = c->group_.get();
  if (spawn(job, job.path, s, c->pid_) != 0) {
    c->pid_ = -1;
    return nullptr;
  }
  theirs.reset();
  bool eof = false;
  if (receive(c->socket(), 10, eof) != launch::kReady) return nullptr;
  return c;
}

Cell::~Cell() {
  socket_.reset();  // its first process ends when it reads the end
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    reap(pid_, -1, status, usage);
  }
  group_.reset();
  work_.reset();  // after all in it has ended
}

Cell* Cell::kept(const Sandbox& walls, std::int64_t memory_mib) {
  std::vector<std::unique_ptr<Cell>>& cells = this_threads;
  const auto same_walls = [&](const std::unique_ptr<Cell>& c) {
    return c->files_ == walls.files && c->memory_mib_ == memory_mib;
  };
  std::unique_ptr<Cell> c;
  if (const auto found = std::find_if(cells.begin(), cells.end(), same_walls); found != cells.end()) {
    c = std::move(*found);
    cells.erase(found);
    std::vector<struct stat> now_stats;
    // A file changed on the host since the walls went up: new walls.
    const bool same = stats_of(walls.files, now_stats) && now_stats.size() == c->stats_.size() &&
                      std::equal(now_stats.begin(), now_stats.end(), c->stats_.begin(), same_file);
    if (!same) c.reset();
  }
  if (!c) c = open(walls, memory_mib);
  if (c && c->group_ && !c->group_->restart(memory_mib)) c.reset();
  if (!c) return nullptr;
  if (cells.size() == kMostCellsKept) cells.erase(cells.begin());
  cells.push_back(std::move(c));
  return cells.back().get();
}

void Cell::throw_away(Cell* cell) {
  std::vector<std::unique_ptr<Cell>>& cells = this_threads;
  std::erase_if(cells, [cell](const std::unique_ptr<Cell>& c) { return c.get() == cell; });
}

void Cell::throw_all_away() { this_threads.clear(); }

bool Cell::start(const std::string& path, const std::vector<std::string>& args, int in, int out, int err) {
  std::string message{launch::kRun, out >= 0 ? launch::kStdoutGiven : launch::kStdoutClosed};
  bool whole = true;
  const auto add = [&](const std::string& word) {
    whole = whole && word.find('\0') == std::string::npos;
    message += word;
    message += '\0';
  };
  add(path);
  for (const std::string& a : args) add(a);
  if (!whole) return false;
  if (message.size() > static_cast<std::size_t>(launch::kMostMessage)) return false;
  int fds[launch::kMostDescriptors];
  int count = 0;
  fds[count++] = in;
  if (out >= 0) fds[count++] = out;
  fds[count++] = err;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  iovec io{message.data(), message.size()};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<std::size_t>(count));
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<std::size_t>(count));
  std::memcpy(CMSG_DATA(c), fds, sizeof(int) * static_cast<std::size_t>(count));
  for (;;) {
    if (sendmsg(socket(), &m, MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) return true;
    if (errno != EINTR) return false;
  }
}

bool Cell::clean() {
  const char ask = launch::kClean;
  if (send(socket(), &ask, 1, MSG_NOSIGNAL) != 1) return false;
  bool eof = false;
  // Ending what is left is quick, unless something is stuck in the kernel;
  // the first process gives up on that after 2 s.
  return receive(socket(), 5, eof) == launch::kCleaned;
}

Report read_cell_report(int socket, bool& eof) {
  const std::string said = receive(socket, 0, eof);
  return parse_report(said.c_str());
}

}  // namespace hop::process
