// Runs that cannot come out otherwise, kept between audits: one program's
// outcome on one input under given limits, filed under a hash of all that
// it depends on. Each entry checks itself, so a damaged one is never
// believed: it counts as missing and is written again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hopsuite/core/outcome.hpp"

namespace hopsuite::audit {

struct StoredRun {
  Outcome outcome;
  bool retimed = false;  // its CPU time is the median of runs made again alone
};

// Whether an outcome says something of the program and its input alone. A
// run stopped by the clock depends on how loaded the machine was, and one
// that could not start depends on the moment: neither is kept.
bool storable(const Outcome& o);

// The name an entry is filed under: SHA-256 over the program's identity
// (the hash of its executable), the hash of the input's bytes and the
// conditions of the run (limits, comparison), each given as text.
std::string run_key(std::string_view program, std::string_view input, std::string_view conditions);

// An entry's bytes, and back; nothing when the text is not an intact entry
// filed under `key`.
std::string entry_text(const std::string& key, const StoredRun& run);
std::optional<StoredRun> entry_of(const std::string& key, std::string_view text);

// $XDG_CACHE_HOME/hopsuite/runs or $HOME/.cache/hopsuite/runs, beside the
// cache of solutions; not created here. Throws Trouble as default_cache_dir().
std::string default_run_store_dir();

inline constexpr std::uint64_t kDefaultRunStoreBytes = std::uint64_t{256} << 20;

// A folder of entries. Every operation is thread-safe and none throws: a
// store that cannot be read or written only keeps nothing.
class RunStore {
 public:
  explicit RunStore(std::string dir, std::uint64_t max_bytes = kDefaultRunStoreBytes);

  const std::string& dir() const { return dir_; }
  // The run filed under `key`, when its entry is there and intact; a found
  // entry counts as fresh again for trim().
  std::optional<StoredRun> find(const std::string& key) const;
  // Files the run under `key`, atomically, replacing what was there.
  void keep(const std::string& key, const StoredRun& run) const;
  // Drops the entries used least recently until the rest take at most
  // max_bytes on disk.
  void trim() const;

 private:
  std::string dir_;
  std::uint64_t max_bytes_;
};

}  // namespace hopsuite::audit
