// What an interrupted hopsuite left behind. Every new file is written under
// ".NAME.hopsuite-PID-N" first; a test's files are announced beforehand in a
// journal ".hopsuite-journal-PID-N" beside them, removed once the test is in
// place. A run killed at the wrong moment leaves those names, and perhaps
// part of a test. The name alone proves nothing (a setter may use any name):
// a file is ours only when its process is gone and a record of ours, a
// journal or a manifest, lists its name with the checksum of its bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hopsuite::folder {

// ".NAME.hopsuite-PID-N", N counting up in this process.
std::string temporary_name(const std::string& name);

// ".hopsuite-journal-PID-N", and its text: the marker, then one line
// "<sha256>  NAME" per file of the test, in the order they are published.
std::string journal_name();
inline constexpr std::string_view kJournalMarker = "# hopsuite journal 1";
std::string render_journal(const std::vector<std::pair<std::string, std::string>>& entries);  // name, sha256

// Named like one of ours (a temporary file or a journal) by a process that
// no longer runs; a live run's files are never touched.
bool is_stale_leftover(std::string_view name);

// Another record that vouches for a file: `name` with these bytes (their
// sha256) was written by hopsuite. A manifest does, for the temporaries of
// the files it lists.
using Vouches = std::function<bool(const std::string& name, const std::string& sha256)>;

struct Leftovers {
  // Provably ours, removed: temporary files, the journals, and the files of
  // a test whose last file never appeared. Names in the folder.
  std::vector<std::string> removed;
  // Named like ours, but nothing vouches for them: left alone.
  std::vector<std::string> unproven;
};

// Finds the leftovers of `dir` (a plain file each, never through a link) and,
// unless `remove` is false, removes the ones that are provably ours (then
// `removed` lists what was removed; otherwise what could be). Throws
// Trouble when one cannot be removed.
Leftovers stale_leftovers(const std::string& dir, bool remove, const Vouches& vouches = {});

// The command that removes these files of `dir`: "rm -- 'dir/a' 'dir/b'",
// each path quoted for a POSIX shell.
std::string removal_command(const std::string& dir, const std::vector<std::string>& names);

}  // namespace hopsuite::folder
