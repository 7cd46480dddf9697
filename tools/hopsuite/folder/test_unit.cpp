// One test's files, published whole or not at all.
#include "hopsuite/folder/test_unit.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "hopsuite/core/text.hpp"
#include "hopsuite/folder/leftovers.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "process/own_folder.hpp"
#include "process/supervise.hpp"

namespace hopsuite::folder {

namespace {

// A file of the unit as the signal handler sees it: plain pointers into
// strings the writer owns until the unit is over.
struct Slot {
  const char* temp = nullptr;  // the temporary name (for a journal, its only name)
  const char* path = nullptr;  // the final name; null for a journal
  const char* bytes = nullptr;
  std::size_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool made = false;       // the temporary file (or journal) exists
  bool published = false;  // renamed to `path`
};

constexpr int kMaxSlots = 32;
Slot slots[kMaxSlots];
int slot_count = 0;
std::atomic<bool> busy{false};      // a step is changing the folder or the slots
std::atomic<bool> stopping{false};  // roll_back_unit began: no step starts
std::function<void(std::size_t)> publish_hook;

// The stop signals held back during one step, so that a handler on this
// thread never sees a step half done; one on another thread waits for it.
class Step {
 public:
  Step() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &saved_);
    if (stopping.load()) {
      // The process is ending: the handler owns the folder now.
      pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
      for (;;) ::pause();
    }
    busy.store(true);
  }
  ~Step() {
    busy.store(false);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  sigset_t saved_{};
};

// The file at `path` is the one this run made (same file, not one put in
// its place) and holds exactly `bytes`. Async-signal-safe.
bool still_ours(const char* path, const Slot& s) {
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == s.dev && st.st_ino == s.ino &&
              static_cast<std::size_t>(st.st_size) == s.size;
  char buf[4096];
  for (std::size_t at = 0; same;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = got == 0 && at == s.size;
      break;
    }
    const auto n = static_cast<std::size_t>(got);
    same = at + n <= s.size && std::memcmp(buf, s.bytes + at, n) == 0;
    at += n;
  }
  ::close(fd);
  return same;
}

// Removes what the unit made, the last published first; a published file
// that is no longer ours stays, and is marked `kept`. Async-signal-safe.
void undo_slots() {
  for (int i = slot_count - 1; i >= 0; --i) {
    Slot& s = slots[i];
    if (s.published && still_ours(s.path, s)) {
      ::unlink(s.path);
      s.published = false;
    }
    if (s.made && still_ours(s.temp, s)) ::unlink(s.temp);
    s.made = false;
  }
}

std::string path_in(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Creates `path` (never an existing name) holding `bytes`, flushed, and
// records in `s` which file it is. False when the name exists.
bool make_file(const std::string& path, const std::string& bytes, Slot& s) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) throw Trouble("cannot write " + path + ": " + std::strerror(errno));
  struct stat st {};
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0) {
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.made = true;
  }
  for (std::string_view rest = bytes; error == 0 && !rest.empty();) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) error = put < 0 ? errno : ENOSPC;
    if (put > 0) rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // Without this a crash soon after the rename could leave an empty file.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw Trouble("cannot write " + path + ": " + std::strerror(error));
  return true;
}

// Renames `temp` to `path` unless `path` exists: renameat2 where the file
// system has it, else a link and an unlink. False when `path` exists.
bool rename_new(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
      ::unlink(temp.c_str());
      return true;
    }
    error = errno;
  }
  if (error == EEXIST) return false;
  throw Trouble("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

namespace {

// The programs being run go first (each has its own process group, out of
// reach of the terminal's signals), then the folders they ran in, then the
// test being written, then hopsuite as asked.
void on_stop(int sig) {
  hop::process::kill_running();
  hop::process::remove_own_folders();
  roll_back_unit();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void install_stop_handlers() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (::signal(sig, on_stop) == SIG_IGN) ::signal(sig, SIG_IGN);  // as nohup asked
  }
}

void set_publish_hook(std::function<void(std::size_t index)> hook) { publish_hook = std::move(hook); }

void roll_back_unit() {
  stopping.store(true);
  while (busy.load()) {
    timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
  }
  undo_slots();
  slot_count = 0;
}

void publish_unit(const std::vector<UnitFile>& files) {
  if (slot_count != 0) throw Trouble("internal: one unit at a time");
  // The folders in order, each with its journal: the names and checksums.
  std::vector<std::string> dirs;
  std::vector<std::string> journals, journal_texts;
  for (const UnitFile& f : files) {
    if (f.name.empty() || f.name == "." || f.name == ".." || f.name.find('/') != std::string::npos) {
      throw Trouble("internal: not a file name: " + escaped(f.name));
    }
    if (std::find(dirs.begin(), dirs.end(), f.dir) == dirs.end()) dirs.push_back(f.dir);
  }
  if (files.empty() || files.size() + dirs.size() > kMaxSlots) throw Trouble("internal: a unit of that size");
  for (const std::string& dir : dirs) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const UnitFile& f : files) {
      if (f.dir == dir) entries.emplace_back(f.name, sha256_hex(f.bytes));
    }
    journals.push_back(path_in(dir, journal_name()));
    journal_texts.push_back(render_journal(entries));
  }
  std::vector<std::string> temps, paths;
  for (const UnitFile& f : files) {
    temps.push_back(path_in(f.dir, temporary_name(f.name)));
    paths.push_back(path_in(f.dir, f.name));
  }
  // Undoes the unit; the names of files kept because they changed.
  const auto undo = [&] {
    Step step;
    undo_slots();
    std::string kept;
    for (int i = 0; i < slot_count; ++i) {
      if (slots[i].published) kept += (kept.empty() ? "" : ", ") + std::string(slots[i].path);
      slots[i] = Slot{};
    }
    slot_count = 0;
    return kept.empty() ? kept : " (" + kept + " changed after hopsuite wrote it, so it stays)";
  };
  try {
    for (std::size_t j = 0; j < dirs.size(); ++j) {
      Step step;
      Slot& s = slots[slot_count++];
      s = Slot{journals[j].c_str(), nullptr, journal_texts[j].data(), journal_texts[j].size()};
      if (!make_file(journals[j], journal_texts[j], s)) throw Trouble("cannot write " + journals[j] + ": it exists");
    }
    const int first = slot_count;
    for (std::size_t i = 0; i < files.size(); ++i) {
      Step step;
      Slot& s = slots[slot_count++];
      s = Slot{temps[i].c_str(), paths[i].c_str(), files[i].bytes.data(), files[i].bytes.size()};
      if (!make_file(temps[i], files[i].bytes, s)) throw Trouble("cannot write " + temps[i] + ": it exists");
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (publish_hook) publish_hook(i);
      Step step;
      Slot& s = slots[first + static_cast<int>(i)];
      if (!rename_new(temps[i], paths[i])) {
        throw NameTaken(paths[i] + " already exists; hopsuite never replaces a file it did not write");
      }
      s.published = true;
    }
  } catch (const NameTaken& t) {
    const std::string kept = undo();
    if (kept.empty()) throw;
    throw Trouble(t.what() + kept);
  } catch (const Trouble& t) {
    throw Trouble(t.what() + undo());
  } catch (...) {
    undo();
    throw;
  }
  // Published: what is left to go is the journals, which name nothing a
  // later run would remove now that the last file is in place.
  Step step;
  for (std::size_t j = 0; j < journals.size(); ++j) {
    if (still_ours(journals[j].c_str(), slots[j])) ::unlink(journals[j].c_str());
  }
  for (int i = 0; i < slot_count; ++i) slots[i] = Slot{};
  slot_count = 0;
}

}  // namespace hopsuite::folder
