// Finding the tests of a folder, or the inputs named one by one.
#include "hopsuite/audit/tests.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "hopsuite/audit/naming.hpp"
#include "hopsuite/core/io.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hopsuite::audit {

namespace fs = std::filesystem;

namespace {

// An empty folder name leaves the bare file name, and a slash at the end is not doubled: "a/" and
// "01.in" give "a/01.in", as "a" does.
std::string join_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Opens and closes the file, so an unreadable test stops the audit before any run.
void must_be_readable(const std::string& path) {
  // O_NONBLOCK matters for a FIFO: without it the open would wait until somebody writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  ::close(fd);
}

// A link whose target lies outside the folder is never followed: the
// problems list would quote the lines of whatever file it names.
bool stays_inside(const fs::directory_entry& entry, const fs::path& folder) {
  // A link is resolved completely, so a chain of links is judged by where it ends. One that
  // dangles or loops cannot be resolved and counts as outside.
  std::error_code ec;
  if (!entry.is_symlink(ec)) return true;
  const fs::path target = fs::canonical(entry.path(), ec);
  if (ec) return false;
  // Paths are compared component by component, not as text: for the folder /t/a the target /t/ab/x
  // differs at "ab" and is outside. The second condition refuses a link to the folder itself.
  const auto [end, at] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
  return end == folder.end() && at != target.end();
}

// The regular files of `dir`, sorted; everything else goes to `ignored`.
std::set<std::string> list_files(const std::string& dir, std::vector<std::string>& ignored) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Trouble(dir + " is not a folder");
  const fs::path folder = fs::canonical(dir, ec);
  std::set<std::string> files;
  // An error of canonical above is still in ec here; the loop is then skipped and the throw after
  // it reports the failure. An error in the middle of the listing ends the loop the same way, so a
  // partial list is never returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from ec: an entry whose type cannot be read is ignored and does not end the
    // listing.
    std::error_code e2;
    if (it->is_regular_file(e2) && stays_inside(*it, folder)) {
      files.insert(name);
    } else {
      ignored.push_back(name + (it->is_directory(e2) ? "/" : ""));
    }
  }
  if (ec) throw Trouble("cannot list " + dir + ": " + ec.message());
  return files;
}

// 01.in and 01 both exist: their names would be the same, so each keeps its file name.
void keep_names_unique(std::vector<TestFiles>& tests) {
  std::map<std::string, int> seen;
  // Counting comes first, so that the earlier of two equal names is renamed as well.
  for (const TestFiles& t : tests) ++seen[t.name];
  for (TestFiles& t : tests) {
    if (seen[t.name] > 1) t.name = t.input;
  }
}

}  // namespace

Folder discover(const std::string& dir) {
  Folder folder;
  folder.path = dir;
  const std::set<std::string> files = list_files(dir, folder.ignored);
  std::set<std::string> used;
  for (const std::string& f : files) {
    const std::optional<std::string> name = test_name_of(f);
    if (!name) continue;
    TestFiles t{*name, f, std::nullopt, ""};
    // The first candidate that exists wins, so the order of answer_candidates is the order of
    // preference.
    for (const std::string& answer : answer_candidates(f)) {
      if (!t.answer && files.count(answer)) t.answer = answer;
    }
    used.insert(f);
    if (t.answer) used.insert(*t.answer);
    folder.tests.push_back(std::move(t));
  }
  for (const std::string& f : files) {
    if (!used.count(f)) folder.ignored.push_back(f);
  }
  // Has to come before the sort, which goes by the final names.
  keep_names_unique(folder.tests);
  std::sort(folder.tests.begin(), folder.tests.end(),
            [](const TestFiles& a, const TestFiles& b) { return natural_less(a.name, b.name); });
  std::sort(folder.ignored.begin(), folder.ignored.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  for (const TestFiles& t : folder.tests) {
    must_be_readable(input_path(folder, t));
    if (t.answer) must_be_readable(answer_path(folder, t));
  }
  return folder;
}

Folder listed_inputs(const std::vector<std::string>& paths) {
  Folder folder;
  folder.mode = Mode::listed;
  bool stdin_taken = false;
  for (const std::string& path : paths) {
    if (path == "-") {
      if (stdin_taken) throw Trouble("standard input (-) can be named only once");
      stdin_taken = true;
    } else {
      // A folder can be opened for reading without an error, so must_be_readable would let it
      // pass.
      if (fs::is_directory(path)) throw Trouble(path + " is a folder (hopsuite audit takes a folder)");
      must_be_readable(path);
    }
    folder.tests.push_back({display_name(path), path, std::nullopt, ""});
  }
  return folder;
}

// Listed inputs keep the path they were given; folder.path plays no part for them.
std::string input_path(const Folder& folder, const TestFiles& t) {
  if (folder.mode == Mode::listed) return t.input == "-" ? std::string() : t.input;
  return join_path(folder.path, t.input);
}

std::string answer_path(const Folder& folder, const TestFiles& t) {
  return t.answer ? join_path(folder.path, *t.answer) : std::string();
}

}  // namespace hopsuite::audit
