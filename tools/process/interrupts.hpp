// The runs going on, for kill_running (supervise.hpp): every run holds a
// slot from before its child is started until its group is killed, with all
// signals blocked in its thread while the child is being started, so that a
// handler on any thread either stops the start or waits for it and then
// finds the child. When every slot is taken a run waits for one: none goes
// unlisted.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace hop::process {

// One run's slot in the table.
class Listing {
 public:
  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing();

  // Takes a slot with all signals blocked; false once kill_running began.
  bool begin();

  // The child's id (0: none was started); signals are delivered again.
  void started(pid_t pid);

  // After the group is killed, before the child is reaped: a scan of
  // kill_running that may have read the id ends before the id can be reused.
  void end();

 private:
  int slot_ = -1;
  bool starting_ = false;
  sigset_t saved_{};
};

// How many runs have a child started and not yet killed.
int runs_underway();

}  // namespace hop::process
