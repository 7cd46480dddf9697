// The store of runs: one small text file per run, its last line the SHA-256
// of everything above it.
#include "hopsuite/audit/run_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/solutions/solution.hpp"

namespace hopsuite::audit {

namespace fs = std::filesystem;

namespace {

// Turns one run into a self-checking text entry and back, and keeps such entries as files named by
// their key in one folder. entry_text() and entry_of() mirror each other, with the same fields in
// the same order, so a change to one needs the same change to the other; a new marker makes
// entry_of() refuse entries written before it. find() and keep() go through that pair, while
// trim() goes by file names, sizes and modification times, which find() renews on a hit.
constexpr std::string_view kMarker = "hopsuite run 1\n";
// Far above any entry (the output of a run is capped well below it).
constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{64} << 20;

// The form of a SHA-256 digest in lower-case hex. trim() relies on it to leave files with other
// names in the folder alone.
bool is_key(std::string_view name) {
  return name.size() == 64 &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Without a precision, to_chars gives the shortest text that from_chars reads back as the same
// double, whatever the locale; 64 characters hold any of them.
std::string number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Reads an entry from the front of `text`; every step fails on the
// slightest difference from what entry_text() writes.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool literal(std::string_view s) {
    if (!text_.starts_with(s)) return false;
    text_.remove_prefix(s.size());
    return true;
  }
  // "name VALUE\n": the value.
  std::optional<std::string_view> field(std::string_view name) {
    // A failure here may already have consumed the name, so a reader that has failed once is good
    // only for rejecting the entry.
    if (!literal(name) || !literal(" ")) return std::nullopt;
    const std::size_t end = text_.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view value = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return value;
  }
  template <class T>
  std::optional<T> number_field(std::string_view name) {
    const auto v = field(name);
    T out{};
    if (!v || v->empty()) return std::nullopt;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), out);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12; comparing the
    // end pointer rejects it.
    if (r.ec != std::errc() || r.ptr != v->data() + v->size()) return std::nullopt;
    return out;
  }
  // "name LENGTH\nBYTES\n": the bytes.
  std::optional<std::string> bytes_field(std::string_view name) {
    const auto size = number_field<std::size_t>(name);
    // The strict bound makes text_[*size] a valid index. For "out 3\nabc\n" the text left is
    // "abc\n": 3 < 4, and byte 3 is the newline. The length, not a search, finds the end, so the
    // bytes may hold newlines themselves.
    if (!size || *size >= text_.size() || text_[*size] != '\n') return std::nullopt;
    std::string bytes(text_.substr(0, *size));
    text_.remove_prefix(*size + 1);
    return bytes;
  }
  std::string_view rest() const { return text_; }

 private:
  std::string_view text_;
};

}  // namespace

bool storable(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::answer:
    case OutcomeKind::failure:
    case OutcomeKind::memory_limit:
    case OutcomeKind::crash:
    case OutcomeKind::output_too_large: return true;
    case OutcomeKind::timeout:
    case OutcomeKind::missing:
    case OutcomeKind::cannot_start:
    case OutcomeKind::judge_error: return false;
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

std::string run_key(std::string_view program, std::string_view input, std::string_view conditions) {
  // Each part with its length: no two different triples give one text.
  std::string text;
  for (std::string_view part : {program, input, conditions}) {
    // ("ab", "c") begins "2:ab\n1:c\n" and ("a", "bc") begins "1:a\n2:bc\n", though both join to
    // "abc".
    text += std::to_string(part.size()) + ":";
    text += part;
    text += "\n";
  }
  return folder::sha256_hex(text);
}

std::string entry_text(const std::string& key, const StoredRun& run) {
  const Outcome& o = run.outcome;
  std::string s(kMarker);
  s += "key " + key + "\n";
  // Stored as the enumerator's number: reordering OutcomeKind would change what existing entries
  // mean unless kMarker changes too.
  s += "kind " + std::to_string(static_cast<int>(o.kind)) + "\n";
  s += "seconds " + number(o.seconds) + "\n";
  s += "cpu_seconds " + number(o.cpu_seconds) + "\n";
  s += "peak_mib " + number(o.peak_mib) + "\n";
  s += "retimed " + std::string(run.retimed ? "1" : "0") + "\n";
  s += "reason " + std::to_string(o.reason.size()) + "\n" + o.reason + "\n";
  s += "out " + std::to_string(o.out.size()) + "\n" + o.out + "\n";
  return s + "sha256 " + folder::sha256_hex(s) + "\n";
}

std::optional<StoredRun> entry_of(const std::string& key, std::string_view text) {
  // The checksum first: whatever follows reads only intact bytes.
  constexpr std::size_t kSumLine = 7 + 64 + 1;  // "sha256 " + digest + "\n"
  // Also keeps the subtraction below from wrapping round on a short text.
  if (text.size() < kSumLine) return std::nullopt;
  const std::string_view body = text.substr(0, text.size() - kSumLine);
  if (text.substr(body.size()) != "sha256 " + folder::sha256_hex(body) + "\n") return std::nullopt;
  Reader r(body);
  // The key inside must match as well, so an intact entry copied to another key's name is refused.
  if (!r.literal(kMarker) || r.field("key") != key) return std::nullopt;
  StoredRun run;
  const auto kind = r.number_field<int>("kind");
  const auto seconds = r.number_field<double>("seconds");
  const auto cpu = r.number_field<double>("cpu_seconds");
  const auto peak = r.number_field<double>("peak_mib");
  const auto retimed = r.number_field<int>("retimed");
  auto reason = r.bytes_field("reason");
  auto out = r.bytes_field("out");
  if (!kind || !seconds || !cpu || !peak || !retimed || !reason || !out || !r.rest().empty()) return std::nullopt;
  // The range is checked before the cast; storable() then turns away kinds that keep() is not
  // meant to receive, such as a timeout.
  if (*kind < 0 || *kind > static_cast<int>(OutcomeKind::cannot_start) || (*retimed != 0 && *retimed != 1)) {
    return std::nullopt;
  }
  run.outcome.kind = static_cast<OutcomeKind>(*kind);
  if (!storable(run.outcome)) return std::nullopt;
  run.outcome.seconds = *seconds;
  run.outcome.cpu_seconds = *cpu;
  run.outcome.peak_mib = *peak;
  run.outcome.reason = std::move(*reason);
  run.outcome.out = std::move(*out);
  run.retimed = *retimed == 1;
  return run;
}

std::string default_run_store_dir() {
  return (fs::path(solutions::default_cache_dir()).parent_path() / "runs").string();
}

RunStore::RunStore(std::string dir, std::uint64_t max_bytes) : dir_(std::move(dir)), max_bytes_(max_bytes) {}

std::optional<StoredRun> RunStore::find(const std::string& key) const {
  const std::string path = dir_ + "/" + key;
  std::string text;
  try {
    text = read_input(path, kMaxEntryBytes);
  } catch (const Trouble&) {
    return std::nullopt;
  }
  std::optional<StoredRun> run = entry_of(key, text);
  // Used now: the last to be dropped.
  if (run) ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return run;
}

void RunStore::keep(const std::string& key, const StoredRun& run) const {
  try {
    // With an error code, create_directories reports a file system failure without throwing
    // filesystem_error, which the handler for Trouble would not catch.
    std::error_code ec;
    fs::create_directories(dir_, ec);
    folder::replace_file(dir_, key, entry_text(key, run));
  } catch (const Trouble&) {
    // A store that cannot be written keeps nothing; the audit goes on.
  }
}

void RunStore::trim() const {
  struct Entry {
    std::int64_t used_ns;
    std::uint64_t bytes;
    std::string path;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  std::error_code ec;
  // A folder that is missing or cannot be read sets ec, which ends the loop.
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    struct stat st {};
    // lstat does not follow symbolic links, so a link is skipped even when its name looks like a
    // key.
    if (!is_key(name) || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // st_blocks counts units of 512 bytes: a 100-byte entry occupying one 4096-byte block counts
    // as 8 * 512 = 4096.
    const std::uint64_t bytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
    total += bytes;
    entries.push_back({std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec, bytes, it->path().string()});
  }
  if (total <= max_bytes_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used_ns < b.used_ns; });
  // Oldest first: with a limit of 10000 and three entries of 4096, the total of 12288 falls to
  // 8192 after one removal and the loop stops.
  for (const Entry& e : entries) {
    if (total <= max_bytes_) break;
    // When nothing was removed the total stays as it was, and the loop moves on to the next oldest
    // entry.
    if (fs::remove(e.path, ec)) total -= e.bytes;
  }
}

}  // namespace hopsuite::audit
