/*
 * Creates a file under a name that must still be free, and gives it that name only once the
 * content is complete. The bytes go to a temporary file in the target's own folder, are synced and
 * closed, and then get the final name through a hard link. A failed step is thrown as Trouble
 * naming the path, after the temporary name is removed.
 */
#include "new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "commands.hpp"

namespace hopsuite {

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void check_new_file(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symlink also counts as a taken name.
  if (lstat(path.c_str(), &st) == 0) {
    throw Trouble(path + " already exists; a new file is never written over another, name a new one");
  }
  if (errno != ENOENT) throw Trouble("cannot use " + path + ": " + std::strerror(errno));
  const std::string folder = folder_of(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw Trouble("cannot write " + path + ": no folder " + folder);
  }
  if (access(folder.c_str(), W_OK) != 0) {
    throw Trouble("cannot write " + path + ": " + std::strerror(errno));
  }
}

void write_new_file(const std::string& path, std::string_view bytes) {
  check_new_file(path);
  std::string temp = folder_of(path) + "/.hopsuite-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw Trouble("cannot write " + path + ": " + std::strerror(errno));
  temp = name.data();
  int error = 0;
  // A write may take only part of the bytes; the rest stays in the view for the next round, and
  // EINTR just repeats the call.
  while (!bytes.empty() && error == 0) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno != EINTR) error = errno;
    if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The mask can be read only by setting it, so the next call puts it back. With mask 022 the file
  // gets 0644.
  const mode_t mask = umask(0);  // mkostemp makes 0600; a new file gets the usual mode
  umask(mask);
  if (error == 0 && chmod(temp.c_str(), 0666 & ~mask) != 0) error = errno;
  // Unlike rename, link fails with EEXIST when the name was taken after the check above.
  if (error == 0 && ::link(temp.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temp.c_str());
  if (error == EEXIST) {
    throw Trouble(path + " already exists; a new file is never written over another, name a new one");
  }
  if (error != 0) throw Trouble("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace hopsuite
