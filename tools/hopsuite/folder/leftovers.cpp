// Finding and removing what an interrupted run of hopsuite left behind.
#include "hopsuite/folder/leftovers.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"

namespace hopsuite::folder {

namespace {

// Makes the names and journals that mark unfinished work, and later sorts out which of them a dead
// process left. stale_leftovers filters a folder by name and process, reads the journals, then
// compares SHA-256 sums with the journal entries and the caller's own record. Only after
// everything is classified does it remove files, journals last. The makers and the parsers of
// names share these marks and the PID-N form, so a change to one side must be made to the other.
constexpr std::string_view kMark = ".hopsuite-";
constexpr std::string_view kJournalHead = ".hopsuite-journal-";
// Far more than a journal of one test.
constexpr std::uint64_t kMaxJournalBytes = 1 << 20;

// Shared by temporary and journal names, so no two names made in this process carry the same N.
std::atomic<std::uint64_t> counter{0};

std::string pid_and_count() { return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)); }

bool digits(std::string_view s) {
  // Eighteen digits always fit a long long, so std::stoll in pid_of cannot throw.
  if (s.empty() || s.size() > 18) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process of "PID-N"; 0 when it is not of that form.
long long pid_of(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  // The second part must be digits to its end: "12-3" passes, "12-3-4" does not.
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
  const long long pid = std::stoll(std::string(rest.substr(0, dash)));
  // Zero is refused because kill would take it as the caller's own process group, not as one
  // process.
  return pid > 0 && pid <= 0x3fffffff ? pid : 0;
}

// Gone when no process of that number exists; one that exists may be the
// run still writing.
bool gone(long long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A temporary name: its process and the name it stands for.
struct TempName {
  long long pid = 0;
  std::string name;
};
std::optional<TempName> temp_name(std::string_view file) {
  if (file.starts_with(kJournalHead) || file.size() < 2 || file.front() != '.') return std::nullopt;
  // The last mark counts, since NAME may hold the mark itself. A mark at index 1 would leave NAME
  // empty.
  const std::size_t at = file.rfind(kMark);
  if (at == std::string_view::npos || at < 2) return std::nullopt;
  const long long pid = pid_of(file.substr(at + kMark.size()));
  if (pid == 0) return std::nullopt;
  // In ".01.in.hopsuite-42-0" the mark is at 6, so the name is the 5 characters from index 1:
  // "01.in".
  return TempName{pid, std::string(file.substr(1, at - 1))};
}

long long journal_pid(std::string_view file) {
  return file.starts_with(kJournalHead) ? pid_of(file.substr(kJournalHead.size())) : 0;
}

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, sha256

std::optional<Entries> parse_journal(std::string_view text) {
  const std::string head = std::string(kJournalMarker) + "\n";
  if (!text.starts_with(head)) return std::nullopt;
  text.remove_prefix(head.size());
  Entries entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its newline was cut off in writing, and the whole journal is refused.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // 64 digits, two blanks and at least one character of name make 67.
    if (line.size() < 67 || line.substr(64, 2) != "  ") return std::nullopt;
    const std::string_view sum = line.substr(0, 64), name = line.substr(66);
    // These names are later joined to the folder and may be unlinked, so none may lead out of it.
    if (sum.find_first_not_of("0123456789abcdef") != std::string_view::npos || name.find('/') != std::string_view::npos ||
        name == "." || name == "..") {
      return std::nullopt;
    }
    entries.emplace_back(std::string(name), std::string(sum));
  }
  // stale_leftovers calls back() on the entries, which needs at least one.
  if (entries.empty()) return std::nullopt;
  return entries;
}

std::string path_in(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The journal's text, when it can be read within kMaxJournalBytes.
std::optional<std::string> small_file(const std::string& path) {
  try {
    return read_input(path, kMaxJournalBytes);
  } catch (const Trouble&) {
    return std::nullopt;
  }
}

}  // namespace

std::string temporary_name(const std::string& name) {
  std::string s(1, '.');
  s.append(name).append(kMark).append(pid_and_count());
  return s;
}

std::string journal_name() {
  std::string s(kJournalHead);
  s.append(pid_and_count());
  return s;
}

std::string render_journal(const Entries& entries) {
  std::string s = std::string(kJournalMarker) + "\n";
  for (const auto& [name, sum] : entries) s += sum + "  " + name + "\n";
  return s;
}

bool is_stale_leftover(std::string_view name) {
  // Other names get process 0 from journal_pid, and gone(0) is false.
  if (const auto t = temp_name(name)) return gone(t->pid);
  return gone(journal_pid(name));
}

Leftovers stale_leftovers(const std::string& dir, bool remove, const Vouches& vouches) {
  Leftovers out;
  std::map<long long, std::vector<Entries>> journals;  // by process
  std::vector<std::string> journal_files, temps;
  for (const std::string& file : folder_names(dir)) {
    if (!is_stale_leftover(file)) continue;
    struct stat st {};
    // lstat looks at a link itself, so a link is not plain and ends up unproven.
    const bool plain = ::lstat(path_in(dir, file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (const long long pid = journal_pid(file)) {
      const std::optional<std::string> text = plain ? small_file(path_in(dir, file)) : std::nullopt;
      const std::optional<Entries> entries = text ? parse_journal(*text) : std::nullopt;
      if (!entries) {
        out.unproven.push_back(file);
        continue;
      }
      // One process may have left several journals; each is kept apart because each test is judged
      // alone.
      journals[pid].push_back(*entries);
      journal_files.push_back(file);
    } else if (plain) {
      temps.push_back(file);
    } else {
      out.unproven.push_back(file);
    }
  }
  const auto sum_of = [&](const std::string& name) { return plain_file_sha256(path_in(dir, name)); };
  // A test whose last file is not there with its bytes never appeared: the
  // files of it that still hold what was written go.
  std::vector<std::string> half;
  for (const auto& [pid, list] : journals) {
    for (const Entries& entries : list) {
      // Files are published in journal order, so the last one being in place means the test is
      // complete. With 01.in in place and 01.ans missing, 01.in is removed.
      if (sum_of(entries.back().first) == entries.back().second) continue;
      for (const auto& [name, sum] : entries) {
        if (sum_of(name) == sum) half.push_back(name);
      }
    }
  }
  for (const std::string& file : temps) {
    const TempName t = *temp_name(file);
    const std::optional<std::string> sum = sum_of(file);
    // An empty std::function would throw when called, hence the test before the call.
    bool ours = sum && vouches && vouches(t.name, *sum);
    // Only journals of the process that made the temporary count, and both name and sum must
    // match.
    if (const auto it = journals.find(t.pid); sum && it != journals.end()) {
      for (const Entries& entries : it->second) {
        for (const auto& [name, listed] : entries) ours |= name == t.name && listed == *sum;
      }
    }
    (ours ? half : out.unproven).push_back(file);
  }
  // The journals last: while a removal fails, they still vouch for the rest.
  half.insert(half.end(), journal_files.begin(), journal_files.end());
  for (const std::string& file : half) {
    // ENOENT is no failure: the file is gone already, perhaps because two journals listed it.
    if (remove && ::unlink(path_in(dir, file).c_str()) != 0 && errno != ENOENT) {
      throw Trouble("cannot remove " + path_in(dir, file) + ": " + std::strerror(errno));
    }
    out.removed.push_back(file);
  }
  return out;
}

std::string removal_command(const std::string& dir, const std::vector<std::string>& names) {
  // The -- keeps a path that starts with a dash from being read as an option.
  std::string s = "rm --";
  for (const std::string& name : names) s.append(1, ' ').append(shell_quoted(path_in(dir, name)));
  return s;
}

}  // namespace hopsuite::folder
