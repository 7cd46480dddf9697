#include "process/empty_tree.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hop::process {

namespace {

// Deeper than this a tree is left as it is (each level holds a descriptor
// and a buffer on the stack).
constexpr int kDeepest = 128;

bool empty_at(int fd, int depth) {
  if (depth > kDeepest) return false;
  alignas(dirent64) char buf[4096];
  // Entries removed while reading may hide others from the reading: again
  // from the start until a pass finds none.
  for (bool found = true; found;) {
    found = false;
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    long got = 0;
    while ((got = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
      for (long at = 0; at < got;) {
        const auto* e = reinterpret_cast<const dirent64*>(buf + at);
        at += e->d_reclen;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        found = true;
        if (unlinkat(fd, e->d_name, 0) == 0) continue;
        if (errno != EISDIR) return false;
        fchmodat(fd, e->d_name, 0700, 0);
        const int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return false;
        const bool emptied = empty_at(sub, depth + 1);
        close(sub);
        if (!emptied || unlinkat(fd, e->d_name, AT_REMOVEDIR) != 0) return false;
      }
    }
    if (got < 0) return false;
  }
  return true;
}

}  // namespace

bool empty_tree(int fd) { return empty_at(fd, 0); }

}  // namespace hop::process
