// The walls around a program we do not trust, built with bubblewrap: new
// PID, mount, IPC, UTS and network namespaces, no capabilities, the system
// folders read-only, the program's own files read-only, one fresh writable
// folder that is its working folder, HOME and /tmp, and nothing else of the
// file system. Its environment is a fixed minimal set. hop-launch runs as
// the namespace's first process: when it ends everything the program
// started ends with it, and the program can neither signal it nor anything
// outside.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hop::process {

struct Sandbox {
  std::string work;  // on the host: seen inside as /tmp, the working folder and HOME
  // Read-only: a file or folder on the host and where the program sees it
  // (an absolute path outside the system folders and /tmp).
  std::vector<std::pair<std::string, std::string>> files;
  // The program needs nothing of `work`: it may run in a sandbox kept for
  // its files by the calling thread, emptied between runs (cell.hpp).
  bool kept = false;
};

// The folder under which a program's own files are usually placed inside.
inline constexpr const char* kSandboxFiles = "/hopsuite";

// bubblewrap's path and its arguments up to the command, which is the
// launcher at `launcher_inside` (bound from `launcher`).
std::vector<std::string> sandbox_command(const Sandbox& s, const std::string& launcher,
                                         const std::string& launcher_inside);

// Empty when sandboxed runs work on this machine; else why not (no
// bubblewrap, no namespaces, no launcher). Found once, by a trial run.
const std::string& sandbox_unavailable();

}  // namespace hop::process
