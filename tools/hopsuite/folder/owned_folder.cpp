// Writing into a setter's folder: new files only, each one atomically, and
// the manifest that records what hopsuite wrote.
#include "hopsuite/folder/owned_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "hopsuite/core/trouble.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite {

namespace fs = std::filesystem;

namespace {

std::string path_of(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw Trouble(what + " " + path + ": " + std::strerror(error));
}

// A plain name inside the folder: no separator, not "." or "..".
void require_plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    throw Trouble("not a file name: " + escaped(name));
  }
}

// Creates a temporary file next to `name` holding `bytes`, flushed to disk.
// Returns its path; on failure nothing is left and Trouble is thrown.
std::string write_temporary(const std::string& dir, const std::string& name, std::string_view bytes) {
  static std::atomic<std::uint64_t> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = path_of(dir, "." + name + ".hopsuite-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter.fetch_add(1)));
    // O_EXCL: the temporary name is never someone else's file or link.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) fail("cannot write", path_of(dir, name), errno);
  }
  const auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail("cannot write", path_of(dir, name), error);
  };
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) abandon(errno);
    if (put == 0) abandon(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // Without this a crash soon after the rename could leave an empty file.
  if (::fsync(fd) != 0 && errno != EINVAL) abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot write", path_of(dir, name), error);
  }
  return temp;
}

// Moves `temp` to `path` unless `path` exists. renameat2 with
// RENAME_NOREPLACE where the file system has it, else link and unlink.
void move_without_replacing(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
      ::unlink(temp.c_str());
      return;
    }
    error = errno;
  }
  ::unlink(temp.c_str());
  if (error == EEXIST) {
    throw Trouble(path + " already exists; hopsuite never replaces a file it did not write");
  }
  fail("cannot write", path, error);
}

// The bytes of a plain file (a link is never followed); nothing when it
// cannot be read.
std::optional<std::string> read_plain_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buf[1 << 15];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      data.append(buf, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      ::close(fd);
      if (got < 0) return std::nullopt;
      return data;
    }
  }
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw Trouble("cannot compute a SHA-256 digest");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

void write_new_file(const std::string& dir, const std::string& name, std::string_view bytes) {
  require_plain_name(name);
  move_without_replacing(write_temporary(dir, name, bytes), path_of(dir, name));
}

void replace_file(const std::string& dir, const std::string& name, std::string_view bytes) {
  require_plain_name(name);
  const std::string temp = write_temporary(dir, name, bytes);
  if (::rename(temp.c_str(), path_of(dir, name).c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot write", path_of(dir, name), error);
  }
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir, ec))) return names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- manifest ----

std::string render_manifest(const Manifest& m) {
  std::string s = std::string(kManifestMarker) + "\n";
  for (const auto& [name, sum] : m) s += sum + "  " + name + "\n";
  return s;
}

std::optional<Manifest> parse_manifest(std::string_view text) {
  const std::string head = std::string(kManifestMarker) + "\n";
  if (text.substr(0, head.size()) != head) return std::nullopt;
  text.remove_prefix(head.size());
  Manifest m;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.size() < 67 || line.substr(64, 2) != "  ") return std::nullopt;
    const std::string_view sum = line.substr(0, 64);
    if (sum.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    const std::string name(line.substr(66));
    if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    m.emplace(name, std::string(sum));
  }
  return m;
}

// ---- the folder ----

OwnedFolder::OwnedFolder(std::string dir) : dir_(std::move(dir)) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir_, ec))) return;
  if (!fs::is_directory(fs::status(dir_, ec))) throw Trouble(dir_ + " exists and is not a folder");
  exists_ = true;
  names_ = folder_names(dir_);
  const std::string manifest_name(kManifestName);
  if (!std::binary_search(names_.begin(), names_.end(), manifest_name)) return;
  const std::string manifest_path = path_of(dir_, manifest_name);
  const auto text = read_plain_file(manifest_path);
  const auto manifest = text ? parse_manifest(*text) : std::nullopt;
  if (!manifest) {
    throw Trouble(manifest_path + " is not hopsuite's record of the files it wrote; hopsuite keeps "
                  "that record under this name, so it cannot write into " + dir_ +
                  " (move that file, or choose another folder)");
  }
  manifest_present_ = true;
  for (auto it = manifest->begin(); it != manifest->end(); it = manifest->upper_bound(it->first)) {
    const std::string& name = it->first;
    if (!std::binary_search(names_.begin(), names_.end(), name)) continue;
    const auto bytes = read_plain_file(path_of(dir_, name));
    const std::string sum = bytes ? sha256_hex(*bytes) : "";
    bool matches = false;
    for (auto [a, b] = manifest->equal_range(name); a != b; ++a) matches |= a->second == sum;
    if (matches) {
      ours_[name] = sum;
    } else {
      changed_.push_back(name);
    }
  }
}

bool OwnedFolder::is_taken(const std::string& name) const {
  return std::binary_search(names_.begin(), names_.end(), name);
}

std::vector<std::string> OwnedFolder::foreign() const {
  std::vector<std::string> out;
  for (const std::string& name : names_) {
    if (name == kManifestName || is_ours(name)) continue;
    const bool changed = std::find(changed_.begin(), changed_.end(), name) != changed_.end();
    out.push_back(changed ? name + " (changed since hopsuite wrote it)" : name);
  }
  return out;
}

void OwnedFolder::write(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::set<std::string>& keep) {
  Manifest now;  // what hopsuite has in the folder at this point
  for (const auto& [name, sum] : ours_) now.emplace(name, sum);
  Manifest during = now;
  Manifest after;
  for (const std::string& name : keep) {
    if (is_ours(name)) after.emplace(name, ours_.at(name));
  }
  std::set<std::string> writing;
  for (const auto& [name, bytes] : files) {
    require_plain_name(name);
    if (name == kManifestName || !writing.insert(name).second || !may_write(name)) {
      throw Trouble("internal: " + path_of(dir_, name) + " is not hopsuite's to write");
    }
    const std::string sum = sha256_hex(bytes);
    if (!is_ours(name) || ours_.at(name) != sum) during.emplace(name, sum);
    after.emplace(name, sum);
  }
  if (!exists_) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) throw Trouble("cannot create " + dir_ + ": " + ec.message());
    exists_ = true;
  }
  const std::string manifest_name(kManifestName);
  const auto record = [&](const Manifest& m) {
    if (manifest_present_) {
      replace_file(dir_, manifest_name, render_manifest(m));
    } else {
      write_new_file(dir_, manifest_name, render_manifest(m));
      manifest_present_ = true;
      names_.insert(std::upper_bound(names_.begin(), names_.end(), manifest_name), manifest_name);
    }
  };
  // Listed before it is written: a run that stops halfway leaves only files
  // that the manifest calls hopsuite's.
  record(during);
  // A file of ours must still hold what we wrote right before it goes.
  const auto still_ours = [&](const std::string& name) {
    const auto bytes = read_plain_file(path_of(dir_, name));
    if (!bytes || sha256_hex(*bytes) != ours_.at(name)) {
      throw Trouble(path_of(dir_, name) + " changed while hopsuite was writing; it is left alone");
    }
  };
  for (const auto& [name, bytes] : files) {
    if (is_ours(name)) {
      still_ours(name);
      replace_file(dir_, name, bytes);
    } else {
      write_new_file(dir_, name, bytes);
      names_.insert(std::upper_bound(names_.begin(), names_.end(), name), name);
    }
    ours_[name] = after.find(name)->second;
  }
  for (auto it = ours_.begin(); it != ours_.end();) {
    if (writing.count(it->first) || keep.count(it->first)) {
      ++it;
      continue;
    }
    still_ours(it->first);
    const std::string path = path_of(dir_, it->first);
    if (::unlink(path.c_str()) != 0) fail("cannot remove", path, errno);
    names_.erase(std::find(names_.begin(), names_.end(), it->first));
    it = ours_.erase(it);
  }
  record(after);
}

}  // namespace hopsuite
