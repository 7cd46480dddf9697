// Own folders, and the table a signal handler removes them from: each slot
// holds a path under a sequence number, so that the handler never takes a
// path that a thread is writing for another folder.
#include "process/own_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "process/empty_tree.hpp"

namespace hop::process {

namespace {

constexpr int kSlots = 1024;
constexpr std::size_t kLongestPath = 240;  // longer ones are not listed

struct Slot {
  std::atomic<bool> taken{false};
  // Odd while the path is written; even and nonzero while it names a folder.
  std::atomic<std::uint32_t> sequence{0};
  std::atomic<bool> listed{false};
  char path[kLongestPath + 1];
};
Slot slots[kSlots];
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

int list(const std::string& path) {
  if (path.size() > kLongestPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool free = false;
    if (!slots[i].taken.compare_exchange_strong(free, true)) continue;
    Slot& s = slots[i];
    s.sequence.fetch_add(1);  // odd: being written
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.sequence.fetch_add(1);
    s.listed.store(true);
    return i;
  }
  return -1;
}

void unlist(int slot) {
  if (slot < 0) return;
  slots[slot].listed.store(false);
  slots[slot].taken.store(false);
}

}  // namespace

std::string temporary_folder() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  return ec ? "/tmp" : base.string();
}

void remove_folder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  chmod(dir.c_str(), 0700);
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(dir, ec);
}

OwnFolder::OwnFolder(const std::string& prefix) {
  std::string pattern = prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  path_ = pattern;
  slot_ = list(path_);
}

OwnFolder::~OwnFolder() {
  unlist(slot_);
  if (!path_.empty()) remove_folder(path_);
}

void OwnFolder::keep() {
  unlist(slot_);
  slot_ = -1;
  path_.clear();
}

void remove_own_folders() {
  for (Slot& s : slots) {
    if (!s.listed.load()) continue;
    const std::uint32_t before = s.sequence.load();
    char path[kLongestPath + 1];
    std::memcpy(path, s.path, sizeof path);
    path[kLongestPath] = '\0';
    // Written meanwhile: the slot names another folder, whose owner removes it.
    if ((before & 1) != 0 || s.sequence.load() != before || !s.listed.load()) continue;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    empty_tree(fd);
    close(fd);
    rmdir(path);
  }
}

}  // namespace hop::process
