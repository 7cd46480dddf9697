// A sandbox kept by one thread for one program's files, run after run:
// building bubblewrap's walls costs several times a small program's run, so
// a thread that runs the same program again and again (hunt, the audit's
// runs of a solution) keeps them. hop-launch --serve is its first process;
// between two runs it ends every process the last one left, removes its
// IPC objects and empties the working folder, and a run that is stopped
// (over a limit, or lost) throws the whole cell away.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "process/cgroup.hpp"
#include "process/fd.hpp"
#include "process/launcher.hpp"
#include "process/own_folder.hpp"
#include "process/sandbox.hpp"

namespace hop::process {

class Cell {
 public:
  // This thread's cell for these walls (their files as they are now on the
  // host) and memory limit, started when it has none; null when none can be
  // started (the caller builds walls of its own for the run). A thread
  // keeps its last few.
  static Cell* kept(const Sandbox& walls, std::int64_t memory_mib);
  // Ends one of this thread's cells, after a run in it that was stopped.
  static void throw_away(Cell* cell);
  // Ends all of this thread's cells.
  static void throw_all_away();

  ~Cell();
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  pid_t pid() const { return pid_; }  // bubblewrap's: its group is the whole cell
  int socket() const { return socket_.get(); }
  RunGroup* group() const { return group_.get(); }

  // Starts `path` with `args` on these descriptors (out -1: closed); false
  // when the cell no longer answers.
  bool start(const std::string& path, const std::vector<std::string>& args, int in, int out, int err);
  // After the program's end (its report read from socket()): everything it
  // left is ended and its folder emptied; false when that failed and the
  // cell must be thrown away.
  bool clean();

 private:
  Cell() = default;
  static std::unique_ptr<Cell> open(const Sandbox& walls, std::int64_t memory_mib);

  pid_t pid_ = -1;
  Fd socket_;
  std::unique_ptr<RunGroup> group_;
  std::unique_ptr<OwnFolder> work_;  // on the host, the cell's /tmp
  // What it was started for: the walls' files (with their inode, size and
  // time of change) and the memory limit.
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<struct stat> stats_;
  std::int64_t memory_mib_ = 0;
};

// A message from a cell's first process, read once the socket is ready;
// `eof` when the cell is gone.
Report read_cell_report(int socket, bool& eof);

}  // namespace hop::process
