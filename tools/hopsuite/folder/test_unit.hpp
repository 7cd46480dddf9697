// Publishing the files of one test as a unit: all or none of them, the
// input last, never over a file, and undone when hopsuite is stopped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite::folder {

struct UnitFile {
  std::string dir, name, bytes;  // name: a plain name in dir
};

// A name of the unit was taken (by the setter, or by another run writing
// the same number): nothing of the unit is left, another number may do.
class NameTaken : public Trouble {
 public:
  using Trouble::Trouble;
};

// Writes a journal in each folder (a record of the names and the checksums
// of the bytes about to be written), every file under a temporary name,
// then renames them in order without replacing anything, the last file
// last, and removes the journals. When anything fails, or hopsuite is
// stopped meanwhile (roll_back_unit from its signal handler), the files
// already published are removed while they are the very files written and
// hold those bytes; one changed since is kept and named. Throws NameTaken
// or Trouble.
void publish_unit(const std::vector<UnitFile>& files);

// For tests: called right before file `index` of a unit is renamed to its
// name; may edit files, throw, or stop the process. Empty: none.
void set_publish_hook(std::function<void(std::size_t index)> hook);

// Undoes the unit being published, if any, as a failure would. For a
// handler of SIGINT, SIGTERM or SIGHUP that then ends the process:
// async-signal-safe, and waits for a step underway on another thread.
void roll_back_unit();

// SIGINT, SIGTERM and SIGHUP stop hopsuite alike: the programs being run
// are killed, the unit being published is undone, then the signal ends the
// process as it would have. A signal ignored from the start (nohup) stays so.
void install_stop_handlers();

}  // namespace hopsuite::folder
