// Writing into a setter's folder: only new files, each one atomically, and a
// manifest of what hopsuite wrote, so that a later run replaces exactly those
// files and leaves everything else alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hopsuite::folder {

// Writes `bytes` to dir/name as a new file. The bytes go to a temporary file
// in the same folder first, which is then linked under `name`, so the name
// never shows a partial file and an existing file, even one that appears
// meanwhile, is never replaced. When anything fails, neither `name` nor the
// temporary file is left behind. Throws Trouble.
void write_new_file(const std::string& dir, const std::string& name, std::string_view bytes);

// Replaces dir/name with `bytes` atomically (temporary file, then rename).
// Only for files hopsuite wrote itself. Throws Trouble.
void replace_file(const std::string& dir, const std::string& name, std::string_view bytes);

// Creates and removes the temporary file that writing dir/name would use,
// so that a name too long for it, or a folder that cannot be written, is
// Trouble before any work rather than after it.
void check_can_write(const std::string& dir, const std::string& name);

// The names in a folder (files, links and subfolders alike), sorted; none
// when it does not exist. Throws Trouble when it cannot be listed.
std::vector<std::string> folder_names(const std::string& dir);

// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The SHA-256 of a plain file's bytes; nothing when it is no plain file (a
// link is never followed), is larger than any input, or cannot be read.
std::optional<std::string> plain_file_sha256(const std::string& path);

// The manifest: the first line is the marker, then one line per file that
// hopsuite wrote, "<sha256 of its bytes>  <name>", as sha256sum prints it.
// A name in a subfolder is written "data/secret/01.in".
// A name may be listed twice while a run is replacing that file; the file
// is hopsuite's when its bytes match either line.
inline constexpr std::string_view kManifestName = "hopsuite-manifest.txt";
inline constexpr std::string_view kManifestMarker = "# hopsuite manifest 1";

// Far more than any record of hopsuite's: a larger file under the
// manifest's name is refused before it is read.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{16} << 20;

using Manifest = std::multimap<std::string, std::string>;  // name -> checksum
std::string render_manifest(const Manifest& m);
// Nothing when the text is not a manifest (marker missing, malformed line).
std::optional<Manifest> parse_manifest(std::string_view text);

// The names a command writes into its folder, such as 01.in or
// expectations.txt: the only names its manifest may list, so that an
// edited manifest never makes hopsuite replace or remove a setter's file.
using WritesName = std::function<bool(const std::string& name)>;

// What a write did to the files hopsuite had written before, for the
// command to show: each name is one of its own.
struct FolderChanges {
  std::vector<std::string> replaced;  // written again with other bytes
  std::vector<std::string> removed;   // no longer wanted
  std::vector<std::string> leftovers;  // temporary files of interrupted runs, removed
};

// A folder that a command writes into, as it stands, judged by its manifest.
class OwnedFolder {
 public:
  // Reads the folder (which need not exist) and its manifest. Throws
  // Trouble when the path is not a folder or cannot be read, when a file
  // under the manifest's name is not hopsuite's manifest, or when the
  // manifest lists a name that `writes` does not accept.
  // `subfolders` ("data", "data/secret", each after its parent) are the
  // folders inside it that the command writes into: their files are named
  // "data/secret/01.in", and they themselves count as the command's as long
  // as they are real folders (a link or a file there is foreign).
  OwnedFolder(std::string dir, WritesName writes, std::vector<std::string> subfolders = {});

  const std::string& dir() const { return dir_; }
  bool exists() const { return exists_; }
  // Temporary files of interrupted runs removed when the folder was read.
  const std::vector<std::string>& leftovers() const { return leftovers_; }
  // Every name in the folder and in its subfolders ("data/secret/01.in"), sorted.
  const std::vector<std::string>& names() const { return names_; }

  // Listed in the manifest and unchanged since (a plain file).
  bool is_ours(const std::string& name) const { return ours_.count(name) != 0; }
  bool is_taken(const std::string& name) const;
  bool may_write(const std::string& name) const { return !is_taken(name) || is_ours(name); }

  // Every present name that is not hopsuite's, each with why: "03.in",
  // "01.ans (changed since hopsuite wrote it)". The manifest is not listed.
  std::vector<std::string> foreign() const;

  // Writes `files` (name, bytes), each a name that may_write() and that
  // the command writes: creates the folder with its parents, replaces
  // hopsuite's own files (one that holds those bytes already stays as it
  // is), creates the others as new files, removes
  // hopsuite's own unchanged files that are neither among `files` nor in
  // `keep`, and keeps the manifest true at every step. Right before a file
  // of its own is replaced or removed its bytes are checked again: one
  // edited since the folder was read is left alone and the write stops.
  // Never touches another file. Throws Trouble, naming what was already
  // replaced or removed.
  using Files = std::vector<std::pair<std::string, std::string>>;
  FolderChanges write(const Files& files, const std::set<std::string>& keep = {});

 private:
  // The manifest while writing and after, and the names to write.
  struct Plan {
    Manifest during, after;
    std::set<std::string> writing;
  };
  Plan plan(const Files& files, const std::set<std::string>& keep) const;
  void record(const Manifest& m);
  void require_unchanged(const std::string& name) const;
  void write_files(const Files& files, const Manifest& after, FolderChanges& changes);
  void remove_unwanted(const Plan& plan, const std::set<std::string>& keep, FolderChanges& changes);
  void require_name(const std::string& name) const;
  bool is_subfolder(const std::string& name) const;
  void make_subfolders() const;

  std::string dir_;
  WritesName writes_;
  std::vector<std::string> subfolders_;
  bool exists_ = false;
  std::vector<std::string> names_;
  std::map<std::string, std::string> ours_;     // name -> checksum of its bytes now
  std::vector<std::string> changed_;            // listed, but no longer what was written
  std::vector<std::string> leftovers_;         // removed when the folder was read
  bool manifest_present_ = false;
};

}  // namespace hopsuite::folder
