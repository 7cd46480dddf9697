// Emptying a folder of our own with system calls only: for the handler of a
// stop signal (own_folder.cpp) and for hop-launch, which is kept to the C
// library (serve.cpp).
#pragma once

namespace hop::process {

// Removes everything inside the folder open as `fd` (which stays open),
// making folders it may not enter its own again first. Never follows a
// link. False when something is left.
bool empty_tree(int fd);

}  // namespace hop::process
