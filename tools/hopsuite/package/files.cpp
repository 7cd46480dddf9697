// Shared file rules of the readers of a setter's folder.
#include "hopsuite/package/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

std::string join_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The names in a folder, sorted; Trouble when it cannot be listed.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

void must_be_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  ::close(fd);
}

namespace {

// `path` is `root` or lies below it; both canonical.
bool at_or_below(const fs::path& path, const fs::path& root) {
  const auto [end, at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return end == root.end();
}

}  // namespace

// The problems list would quote the lines of whatever file a link names.
bool stays_inside(const fs::directory_entry& entry, const fs::path& folder) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return true;
  const fs::path target = fs::canonical(entry.path(), ec);
  return !ec && target != folder && at_or_below(target, folder);
}

Entry entry_at(const std::string& path, const fs::path& root) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  if (ec) {
    // A name the folder lists but nothing resolves: a link to nothing, or a
    // link through a folder that is not there.
    return Entry::missing;
  }
  if (!at_or_below(target, root)) return Entry::outside;
  const fs::file_status st = fs::status(target, ec);
  if (ec) return Entry::missing;
  if (fs::is_regular_file(st)) return Entry::file;
  if (fs::is_directory(st)) return Entry::folder;
  return Entry::other;
}

std::string_view entry_words(Entry e) {
  switch (e) {
    case Entry::missing: return "missing";
    case Entry::file: return "a file";
    case Entry::folder: return "a folder, not a file";
    case Entry::other: return "not a regular file";
    case Entry::outside: return "a link that leaves the package";
  }
  return "";
}

std::string read_settings(const std::string& path, const fs::path& root, std::size_t most) {
  const Entry e = entry_at(path, root);
  if (e != Entry::file) throw Trouble(path + " is " + std::string(entry_words(e)));
  const auto too_large = [&] {
    return Trouble(path + " is larger than " + std::to_string(most >> 20) + " MiB, too large for a package's settings");
  };
  // Opened without blocking: a FIFO put there since is refused, never waited on.
  const OpenedFile file = open_regular_file(path);
  if (file.size > most) {
    ::close(file.fd);
    throw too_large();
  }
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(file.fd);
      throw Trouble("cannot read " + path + ": " + std::strerror(error));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > most) {
      ::close(file.fd);
      throw too_large();
    }
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(file.fd);
  return bytes;
}

void summarize_faults(std::vector<std::string>& faults) {
  if (faults.size() <= kMostFaultsShown) return;
  const std::size_t more = faults.size() - kMostFaultsShown;
  faults.resize(kMostFaultsShown);
  faults.push_back("and " + plural(static_cast<std::int64_t>(more), "more fault", "more faults") +
                   " of the same package, not listed");
}

bool inside_package(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  const fs::path p{std::string(relative)};
  return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace hopsuite::package
