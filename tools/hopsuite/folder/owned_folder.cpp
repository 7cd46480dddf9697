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
#include <memory>
#include <set>
#include <system_error>

#include "hopsuite/core/io.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/leftovers.hpp"

namespace hopsuite::folder {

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

// A name relative to the folder: plain names joined by single slashes.
bool relative_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == name.size()) return true;
    start = slash + 1;
  }
}

// "data/secret" and "01.in" for "data/secret/01.in"; "" and the name itself for a plain name.
std::pair<std::string, std::string> split_name(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

// Creates a temporary file next to `name` holding `bytes`, flushed to disk.
// Returns its path; on failure nothing is left and Trouble is thrown.
std::string write_temporary(const std::string& dir, const std::string& name, std::string_view bytes) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = path_of(dir, temporary_name(name));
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

std::string hex_of(const unsigned char* digest, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// The SHA-256 of a plain file's bytes, read as they come; nothing when it
// is no plain file (a link is never followed, a FIFO never waited on), is
// larger than any input hopsuite reads, or cannot be read.
std::optional<std::string> plain_file_sum(const std::string& path) {
  OpenedFile file;
  try {
    file = open_regular_file(path, false);
  } catch (const Trouble&) {
    return std::nullopt;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = file.size <= kDefaultMaxInputBytes && context &&
            EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  std::uint64_t total = 0;
  char buf[1 << 15];
  while (ok) {
    const ssize_t got = ::read(file.fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    total += static_cast<std::uint64_t>(got);
    ok = total <= kDefaultMaxInputBytes &&
         EVP_DigestUpdate(context.get(), buf, static_cast<std::size_t>(got)) == 1;
  }
  ::close(file.fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return std::nullopt;
  return hex_of(digest, size);
}

// The manifest of `dir`, whose file is at `path`: refused unless it is a
// plain file of at most kMaxManifestBytes in hopsuite's format that lists
// only names the command writes.
Manifest read_manifest(const std::string& path, const std::string& dir, const WritesName& writes) {
  const std::string cannot_write = "hopsuite keeps its record of the files it wrote under this name, so it cannot "
                                   "write into " + dir + " (move that file, or choose another folder)";
  OpenedFile file;
  try {
    file = open_regular_file(path, false);
  } catch (const Trouble& t) {
    throw Trouble(std::string(t.what()) + "; " + cannot_write);
  }
  std::string text;
  bool too_large = file.size > kMaxManifestBytes;
  char buf[1 << 15];
  while (!too_large) {
    const ssize_t got = ::read(file.fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(file.fd);
      fail("cannot read", path, error);
    }
    if (got == 0) break;
    too_large = text.size() + static_cast<std::size_t>(got) > kMaxManifestBytes;
    if (!too_large) text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(file.fd);
  if (too_large) {
    throw Trouble(path + " holds more than " + std::to_string(kMaxManifestBytes) +
                  " bytes, far more than hopsuite's record of the files it wrote; " + cannot_write);
  }
  const std::optional<Manifest> manifest = parse_manifest(text);
  if (!manifest) {
    throw Trouble(path + " is not hopsuite's record of the files it wrote; hopsuite keeps that record under this "
                  "name, so it cannot write into " + dir + " (move that file, or choose another folder)");
  }
  for (const auto& [name, sum] : *manifest) {
    if (!writes(name)) {
      throw Trouble(path + " lists " + escaped(name, 60) + ", a file hopsuite never writes there; the record "
                    "was edited by hand, so hopsuite replaces and removes nothing in " + dir +
                    " (take that line out, or choose another folder)");
    }
  }
  return *manifest;
}

// "\"01.in\", \"01.ans\" and \"expectations.txt\""
std::string names_list(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + escaped(names[i], 60);
  }
  return s;
}

}  // namespace

std::optional<std::string> plain_file_sha256(const std::string& path) { return plain_file_sum(path); }

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw Trouble("cannot compute a SHA-256 digest");
  }
  return hex_of(digest, size);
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

void check_can_write(const std::string& dir, const std::string& name) {
  require_plain_name(name);
  ::unlink(write_temporary(dir, name, "").c_str());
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
    if (!relative_name(name)) return std::nullopt;
    m.emplace(name, std::string(sum));
  }
  return m;
}

// ---- the folder ----

OwnedFolder::OwnedFolder(std::string dir, WritesName writes, std::vector<std::string> subfolders)
    : dir_(std::move(dir)), writes_(std::move(writes)), subfolders_(std::move(subfolders)) {
  for (const std::string& sub : subfolders_) {
    if (!relative_name(sub)) throw Trouble("internal: not a subfolder name: " + escaped(sub));
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir_, ec))) return;
  if (!fs::is_directory(fs::status(dir_, ec))) throw Trouble(dir_ + " exists and is not a folder");
  exists_ = true;
  names_ = folder_names(dir_);
  // A subfolder is read only when it is a real folder: through a link the
  // files would be somewhere else.
  std::vector<std::string> readable{""};
  for (const std::string& sub : subfolders_) {
    struct stat st {};
    if (::lstat(path_of(dir_, sub).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    readable.push_back(sub);
    for (const std::string& name : folder_names(path_of(dir_, sub))) names_.push_back(sub + "/" + name);
  }
  std::sort(names_.begin(), names_.end());
  const std::string manifest_name(kManifestName);
  Manifest manifest;
  if (std::binary_search(names_.begin(), names_.end(), manifest_name)) {
    manifest = read_manifest(path_of(dir_, manifest_name), dir_, writes_);
    manifest_present_ = true;
  }
  // Our own temporary files, left by a run that was interrupted, are neither
  // the setter's files nor worth keeping; the manifest, written before them,
  // vouches for their bytes. One it does not vouch for stays, as foreign.
  for (const std::string& sub : readable) {
    const std::string prefix = sub.empty() ? "" : sub + "/";
    const auto vouches = [&](const std::string& name, const std::string& sum) {
      for (auto [a, b] = manifest.equal_range(prefix + name); a != b; ++a) {
        if (a->second == sum) return true;
      }
      return false;
    };
    for (const std::string& left : stale_leftovers(sub.empty() ? dir_ : path_of(dir_, sub), true, vouches).removed) {
      leftovers_.push_back(prefix + left);
      std::erase(names_, prefix + left);
    }
  }
  for (auto it = manifest.begin(); it != manifest.end(); it = manifest.upper_bound(it->first)) {
    const std::string& name = it->first;
    if (!std::binary_search(names_.begin(), names_.end(), name)) continue;
    const std::string sum = plain_file_sum(path_of(dir_, name)).value_or("");
    bool matches = false;
    for (auto [a, b] = manifest.equal_range(name); a != b; ++a) matches |= a->second == sum;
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

bool OwnedFolder::is_subfolder(const std::string& name) const {
  if (std::find(subfolders_.begin(), subfolders_.end(), name) == subfolders_.end()) return false;
  struct stat st {};
  return ::lstat(path_of(dir_, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name the command may write: plain, or in one of its subfolders.
void OwnedFolder::require_name(const std::string& name) const {
  const auto [sub, base] = split_name(name);
  if (!relative_name(name) ||
      (!sub.empty() && std::find(subfolders_.begin(), subfolders_.end(), sub) == subfolders_.end())) {
    throw Trouble("not a file name: " + escaped(name));
  }
}

// Each subfolder, parents first, made unless it is a real folder already;
// a link or a file under its name stops the write (nothing is written through it).
void OwnedFolder::make_subfolders() const {
  for (const std::string& sub : subfolders_) {
    const std::string path = path_of(dir_, sub);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) fail("cannot use", path, errno);
      if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", path, errno);
      if (::lstat(path.c_str(), &st) != 0) fail("cannot use", path, errno);
    }
    if (!S_ISDIR(st.st_mode)) {
      throw Trouble(path + " is not a folder (hopsuite writes files there, and never through a link)");
    }
  }
}

std::vector<std::string> OwnedFolder::foreign() const {
  std::vector<std::string> out;
  for (const std::string& name : names_) {
    if (name == kManifestName || is_ours(name) || is_subfolder(name)) continue;
    const bool changed = std::find(changed_.begin(), changed_.end(), name) != changed_.end();
    out.push_back(changed ? name + " (changed since hopsuite wrote it)" : name);
  }
  return out;
}

OwnedFolder::Plan OwnedFolder::plan(const Files& files, const std::set<std::string>& keep) const {
  Plan plan;
  for (const auto& [name, sum] : ours_) plan.during.emplace(name, sum);
  for (const std::string& name : keep) {
    if (is_ours(name)) plan.after.emplace(name, ours_.at(name));
  }
  for (const auto& [name, bytes] : files) {
    require_name(name);
    if (name == kManifestName || !writes_(name) || !plan.writing.insert(name).second || !may_write(name)) {
      throw Trouble("internal: " + path_of(dir_, name) + " is not hopsuite's to write");
    }
    const std::string sum = sha256_hex(bytes);
    if (!is_ours(name) || ours_.at(name) != sum) plan.during.emplace(name, sum);
    plan.after.emplace(name, sum);
  }
  return plan;
}

void OwnedFolder::record(const Manifest& m) {
  const std::string manifest_name(kManifestName);
  if (manifest_present_) {
    replace_file(dir_, manifest_name, render_manifest(m));
    return;
  }
  write_new_file(dir_, manifest_name, render_manifest(m));
  manifest_present_ = true;
  names_.insert(std::upper_bound(names_.begin(), names_.end(), manifest_name), manifest_name);
}

// A file of ours must still hold what we wrote right before it goes: the
// setter may have edited it since the folder was read.
void OwnedFolder::require_unchanged(const std::string& name) const {
  if (plain_file_sum(path_of(dir_, name)) != ours_.at(name)) {
    throw Trouble(path_of(dir_, name) + " changed while hopsuite was writing; it is left alone");
  }
}

void OwnedFolder::write_files(const Files& files, const Manifest& after, FolderChanges& changes) {
  for (const auto& [name, bytes] : files) {
    const std::string& sum = after.find(name)->second;
    const auto [sub, base] = split_name(name);
    const std::string folder = sub.empty() ? dir_ : path_of(dir_, sub);
    if (!is_ours(name)) {
      write_new_file(folder, base, bytes);
      names_.insert(std::upper_bound(names_.begin(), names_.end(), name), name);
    } else if (ours_.at(name) != sum) {
      require_unchanged(name);
      replace_file(folder, base, bytes);
      changes.replaced.push_back(name);
    } else {
      require_unchanged(name);  // the same bytes: nothing to write, but the record must stay true
    }
    ours_[name] = sum;
  }
}

void OwnedFolder::remove_unwanted(const Plan& plan, const std::set<std::string>& keep, FolderChanges& changes) {
  for (auto it = ours_.begin(); it != ours_.end();) {
    if (plan.writing.count(it->first) || keep.count(it->first)) {
      ++it;
      continue;
    }
    require_unchanged(it->first);
    const std::string path = path_of(dir_, it->first);
    if (::unlink(path.c_str()) != 0) fail("cannot remove", path, errno);
    changes.removed.push_back(it->first);
    names_.erase(std::find(names_.begin(), names_.end(), it->first));
    it = ours_.erase(it);
  }
}

FolderChanges OwnedFolder::write(const Files& files, const std::set<std::string>& keep) {
  const Plan p = plan(files, keep);
  if (!exists_) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) throw Trouble("cannot create " + dir_ + ": " + ec.message());
    exists_ = true;
  }
  make_subfolders();
  FolderChanges changes;
  changes.leftovers = leftovers_;
  try {
    // Listed before it is written: a run that stops halfway leaves only files
    // that the manifest calls hopsuite's.
    record(p.during);
    write_files(files, p.after, changes);
    remove_unwanted(p, keep, changes);
    record(p.after);
  } catch (const Trouble& t) {
    std::string done;
    if (!changes.replaced.empty()) done += "replaced " + names_list(changes.replaced);
    if (!changes.removed.empty()) done += (done.empty() ? "" : " and ") + std::string("removed ") + names_list(changes.removed);
    if (done.empty()) throw;
    throw Trouble(std::string(t.what()) + " (before that, hopsuite " + done + ")");
  }
  return changes;
}

}  // namespace hopsuite::folder
