// Removing a run's own folder, whatever its program left in it.
#pragma once

#include <string>

namespace hop::process {

// Removes a folder and everything in it, also what its program made
// unwritable. Never follows a link out of it.
void remove_folder(const std::string& dir);

}  // namespace hop::process
