// Folders of our own for a run, a build or a kept sandbox: made fresh,
// removed when done, and removed by a handler of SIGINT or SIGTERM too, so
// that an interrupted command leaves none behind.
#pragma once

#include <string>

namespace hop::process {

// The system's temporary folder ($TMPDIR, else /tmp).
std::string temporary_folder();

// Removes a folder and everything in it, also what its program made
// unwritable. Never follows a link out of it.
void remove_folder(const std::string& dir);

class OwnFolder {
 public:
  // A new empty folder: `prefix` and six random characters; path() is empty
  // (errno says why) when none could be made.
  explicit OwnFolder(const std::string& prefix);
  ~OwnFolder();  // removes it, unless kept
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;

  const std::string& path() const { return path_; }
  // It is someone else's now (renamed into a cache, say): it stays.
  void keep();

 private:
  std::string path_;
  int slot_ = -1;  // in the table remove_own_folders empties; -1: not listed
};

// Removes every OwnFolder still there, with system calls only: for a handler
// that ends the process, after kill_running has ended the programs in them.
void remove_own_folders();

}  // namespace hop::process
