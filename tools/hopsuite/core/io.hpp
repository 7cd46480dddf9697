// Reading inputs and writing results for the commands, with every failure
// turned into Trouble.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite {

// The most bytes read of one input unless --max-input-bytes says otherwise:
// far above any real test, low enough that /dev/zero or a runaway file is
// refused long before memory runs out.
inline constexpr std::uint64_t kDefaultMaxInputBytes = std::uint64_t{1} << 30;

// The whole file, or standard input for "-", refused past `max_bytes`. A
// path must name a regular file (opened as open_regular_file does); standard
// input is read as it comes. Throws Trouble naming the file.
std::string read_input(const std::string& path, std::uint64_t max_bytes = kDefaultMaxInputBytes);
std::string display_name(const std::string& path);

// Standard input, or its first `max_bytes` bytes with `cut` set when more
// follow: for a judge an input too long is an invalid one, not trouble.
struct CappedInput {
  std::string text;
  bool cut = false;
};
CappedInput read_standard_input_upto(std::uint64_t max_bytes);

// A regular file opened for reading, and its size when opened. The
// descriptor is the caller's to close.
struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
};
// Opens without blocking, so a FIFO under the name never hangs the command,
// then accepts only a regular file; with `follow_link` false a link is
// refused too. Throws Trouble "cannot open PATH: why" or "cannot read
// PATH: a FIFO, not a regular file".
OpenedFile open_regular_file(const std::string& path, bool follow_link = true);

// "cannot read PATH: more than N bytes (...)": the refusal of an input over its cap.
Trouble input_too_large(const std::string& path, std::uint64_t max_bytes);

// Standard output and standard error; a failed write throws Trouble.
void emit(std::string_view text);
void note(std::string_view text);
bool stderr_is_terminal();

}  // namespace hopsuite
