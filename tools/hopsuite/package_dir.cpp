/*
 * Sorts the entries of an existing folder into the marked expectations file, test files and
 * foreign names before anything is written, and decides from that whether the folder may be
 * reused. New files are then written one by one, and tests left over from an earlier kill set are
 * removed last. A write that fails throws Trouble and leaves the files already written in place.
 */
#include "package_dir.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "commands.hpp"
#include "text.hpp"

namespace hopsuite {

namespace fs = std::filesystem;

namespace {

// Two or more digits, then exactly one suffix: "01.in" and "123.ans" pass, "1.in" and "01.in.bak"
// do not.
bool is_test_name(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  const std::string rest = name.substr(digits);
  return digits >= 2 && (rest == ".in" || rest == ".ans");
}

// A file that cannot be opened or is shorter than the marker counts as unmarked. Only the leading
// bytes are compared, so the first line may go on after them.
bool starts_with_marker(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string marker = kExpectationsMarker;
  std::string head(marker.size(), '\0');
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  return got == static_cast<ssize_t>(marker.size()) && head == marker;
}

void write_file(const fs::path& path, const std::string& bytes) {
  // O_NOFOLLOW: a symbolic link planted under a test's name is never followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw Trouble("cannot write " + path.string() + ": " + std::strerror(errno));
  // One write may take only part of the bytes, so the view shrinks by what was accepted until it
  // is empty.
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // Closing can change errno, so the code of the failed write is kept first.
      const int error = errno;
      ::close(fd);
      throw Trouble("cannot write " + path.string() + ": " + std::strerror(error));
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::close(fd) != 0) throw Trouble("cannot write " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void write_test_folder(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files,
                       bool force) {
  const fs::path root(dir);
  std::error_code ec;
  // The link itself is looked at here, so a dangling one counts as existing and is then refused as
  // not a folder.
  const auto status = fs::symlink_status(root, ec);
  std::vector<fs::path> stale;
  if (fs::exists(status)) {
    if (!fs::is_directory(fs::status(root, ec))) throw Trouble(dir + " exists and is not a folder");
    std::vector<std::string> foreign;
    bool marked = false;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
      const std::string name = entry.path().filename().string();
      const bool plain = entry.is_regular_file(ec) && !entry.is_symlink(ec);
      if (name == kExpectationsName && plain && starts_with_marker(entry.path())) {
        marked = true;
      } else if (is_test_name(name) && plain) {
        stale.push_back(entry.path());
      } else {
        foreign.push_back(name);
      }
    }
    if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());
    // An empty folder passes without a marker, but a lone 01.in without a marked expectations file
    // does not.
    const bool ours = foreign.empty() && (marked || stale.empty());
    if (!ours && !force) {
      std::string why = foreign.empty() ? "holds tests that hopsuite did not write"
                                        : "holds other files (" + escaped(foreign.front(), 60) +
                                              (foreign.size() > 1 ? " and more" : "") + ")";
      throw Trouble(dir + " " + why + "; choose an empty or new folder, or use --force to write "
                    "the tests into it anyway (other files are left alone)");
    }
    if (!ours) stale.clear();  // forced into someone else's folder: touch only our names
  } else {
    fs::create_directories(root, ec);
    if (ec) throw Trouble("cannot create " + dir + ": " + ec.message());
  }
  for (const auto& [name, bytes] : files) {
    const fs::path path = root / name;
    // Names in the new set leave the removal list: with 01 to 05 on disk and 01 to 03 given, only
    // the files of 04 and 05 are removed.
    std::erase(stale, path);
    write_file(path, bytes);
  }
  for (const fs::path& old : stale) {
    if (!fs::remove(old, ec) && ec) throw Trouble("cannot remove " + old.string() + ": " + ec.message());
  }
}

}  // namespace hopsuite
