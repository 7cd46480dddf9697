// Reading a package in the open problem package format.
#include "hopsuite/package/open_format.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/package/files.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// The verdict folders of submissions/ that a setter's solution may sit in.
constexpr const char* kExpected[] = {"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error",
                                     "brute_force"};

// YAML allows a key once per map; a second one would be dropped unseen.
void check_unique_keys(const YAML::Node& node, const std::string& path) {
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) check_unique_keys(item, path);
  }
  if (!node.IsMap()) return;
  std::set<std::string> keys;
  for (const auto& entry : node) {
    if (entry.first.IsScalar() && !keys.insert(entry.first.Scalar()).second) {
      throw Trouble("malformed YAML in " + path + " line " + std::to_string(entry.first.Mark().line + 1) +
                    ": the key " + escaped(entry.first.Scalar()) + " appears twice in one map");
    }
    check_unique_keys(entry.second, path);
  }
}

// A settings file of the package, parsed; Trouble naming the file (and the
// line) for one that cannot be read or is not YAML.
YAML::Node load_yaml(const std::string& path, const fs::path& root) {
  const std::string text = read_settings(path, root, kMostSettingsBytes);
  try {
    const YAML::Node doc = YAML::Load(text);
    check_unique_keys(doc, path);
    return doc;
  } catch (const YAML::Exception& e) {
    const std::string where = e.mark.is_null() ? "" : " line " + std::to_string(e.mark.line + 1);
    throw Trouble("malformed YAML in " + path + where + ": " + e.msg);
  }
}

std::string parent_of(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// "data/secret/group1" -> "secret/group1".
std::string below_data(const std::string& rel) { return rel == "data" ? std::string() : rel.substr(5); }

bool within(const std::string& rel, const std::string& folder) {
  return rel == folder || (rel.size() > folder.size() && rel.compare(0, folder.size(), folder) == 0 &&
                           rel[folder.size()] == '/');
}

void append_word(std::string& text, const std::string& word) {
  if (word.empty()) return;
  if (!text.empty()) text += ' ';
  text += word;
}

// A string, or a list of strings joined by spaces.
std::optional<std::string> words_of(const YAML::Node& v) {
  if (v.IsNull()) return std::string();
  if (v.IsScalar()) return v.Scalar();
  if (!v.IsSequence()) return std::nullopt;
  std::string text;
  for (const YAML::Node& item : v) {
    if (!item.IsScalar()) return std::nullopt;
    append_word(text, item.Scalar());
  }
  return text;
}

// input_validator_args as a string, a list, or a map from validator to
// either: the arguments of every validator, in the file's order.
std::optional<std::string> validator_args(const YAML::Node& v) {
  if (!v.IsMap()) return words_of(v);
  std::string text;
  for (const auto& entry : v) {
    const std::optional<std::string> w = words_of(entry.second);
    if (!w) return std::nullopt;
    append_word(text, *w);
  }
  return text;
}

struct Args {
  std::string text, from;
};

// How deep group folders may nest below data/: far beyond any real package,
// and a bound on the walk of a hostile one.
constexpr std::size_t kMostDepth = 64;

bool named_like_a_test(const std::string& name) {
  return (name.size() > 3 && name.ends_with(".in")) || (name.size() > 4 && name.ends_with(".ans"));
}

class Reader {
 public:
  Reader(const std::string& root, const fs::path& canonical, audit::Folder& folder)
      : root_(root), folder_(folder), canonical_(canonical) {}

  // The tests at and below `rel`, `depth` folders below data/; true when it
  // holds any test file. Only a folder inside the package is read.
  bool walk(const std::string& rel, std::size_t depth) {
    const fs::path dir = fs::path(join_path(root_, rel));
    if (depth > kMostDepth) {
      throw Trouble(dir.string() + ": folders nested more than " + std::to_string(kMostDepth) + " deep below data");
    }
    if (const Entry e = entry_at(dir.string(), canonical_); e != Entry::folder) {
      throw Trouble(dir.string() + " is " +
                    (e == Entry::outside ? "a link that leaves the package: nothing is read or written through it"
                                         : "not a folder"));
    }
    std::error_code ec;
    if (!visited_.insert(fs::canonical(dir, ec)).second) {
      folder_.ignored.push_back(rel + "/");
      return false;
    }
    std::set<std::string> inputs, answers, folders, others;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code e2;
      if (!stays_inside(*it, canonical_)) {
        others.insert(name);
      } else if (named_like_a_test(name) && !it->is_regular_file(e2)) {
        // A folder or a FIFO under a test's name is no test, and no group.
        folder_.errors.push_back(rel + "/" + name + " is " +
                                 std::string(entry_words(entry_at(it->path().string(), canonical_))));
      } else if (it->is_directory(e2)) {
        folders.insert(name);
      } else if (!it->is_regular_file(e2)) {
        others.insert(name);
      } else if (name.ends_with(".in")) {
        inputs.insert(name.substr(0, name.size() - 3));
      } else if (name.ends_with(".ans")) {
        answers.insert(name.substr(0, name.size() - 4));
      } else {
        others.insert(name);
      }
    }
    if (ec) throw Trouble("cannot list " + dir.string() + ": " + ec.message());
    for (const std::string& name : others) {
      // A group's settings are read (args_of), not ignored.
      if (name == "test_group.yaml" || name == "testdata.yaml") continue;
      folder_.ignored.push_back(rel + "/" + name);
    }

    bool groups_below = false;
    for (const std::string& name : folders) groups_below = walk(rel + "/" + name, depth + 1) || groups_below;
    const bool tests_here = !inputs.empty() || !answers.empty();
    if (tests_here && groups_below) {
      folder_.errors.push_back(rel + " holds both tests and folders of tests");
    }
    for (const std::string& stem : inputs) {
      audit::TestFiles t;
      t.name = below_data(rel + "/" + stem);
      t.input = rel + "/" + stem + ".in";
      if (answers.count(stem)) {
        t.answer = rel + "/" + stem + ".ans";
      } else {
        folder_.errors.push_back(t.input + " has no .ans");
      }
      t.group = below_data(rel);
      t.sample = within(rel, "data/sample");
      folder_.tests.push_back(std::move(t));
    }
    for (const std::string& stem : answers) {
      if (!inputs.count(stem)) folder_.errors.push_back(rel + "/" + stem + ".ans has no .in");
    }
    return tests_here || groups_below;
  }

  // The nearest setting of the validator arguments from `rel` up to data/.
  Args args_of(const std::string& rel) {
    for (std::string d = rel;; d = parent_of(d)) {
      for (const char* file : {"test_group.yaml", "testdata.yaml"}) {
        const std::string path = d + "/" + file;
        if (const std::optional<Args> found = args_in(path)) return *found;
      }
      if (d == "data" || d.find('/') == std::string::npos) break;
    }
    return {};
  }

 private:
  std::optional<Args> args_in(const std::string& rel) {
    const auto cached = read_.find(rel);
    if (cached != read_.end()) return cached->second;
    std::optional<Args>& found = read_[rel];
    const std::string path = join_path(root_, rel);
    const Entry e = entry_at(path, canonical_);
    if (e == Entry::missing) return found;
    if (e != Entry::file) {
      folder_.errors.push_back(rel + " is " + std::string(entry_words(e)) + ": its settings are not read");
      return found;
    }
    const YAML::Node doc = load_yaml(path, canonical_);
    if (doc.IsNull()) return found;
    if (!doc.IsMap()) {
      folder_.errors.push_back(rel + " is not a map of settings");
      return found;
    }
    for (const char* key : {"input_validator_args", "input_validator_flags"}) {
      const YAML::Node v = doc[key];
      if (!v.IsDefined()) continue;
      if (const std::optional<std::string> text = validator_args(v)) {
        found = Args{*text, rel};
      } else {
        folder_.errors.push_back(rel + ": " + key + " is neither a string, a list of strings nor a map of them");
        found = Args{"", rel};
      }
      break;
    }
    return found;
  }

  const std::string& root_;
  audit::Folder& folder_;
  const fs::path canonical_;
  std::set<fs::path> visited_;
  std::map<std::string, std::optional<Args>> read_;
};

// A number from `lo` to `hi`, or Trouble naming the key, the text and the range.
double number_within(const YAML::Node& v, const std::string& file, const std::string& key, double lo, double hi,
                     const std::string& range) {
  double x = 0;
  if (!v.IsScalar() || !YAML::convert<double>::decode(v, x) || !std::isfinite(x) || x < lo || x > hi) {
    const std::string shown = v.IsScalar() ? escaped(v.Scalar()) : std::string("not a single value");
    throw Trouble(file + ": " + key + " is " + shown + ", not a number of " + range);
  }
  return x;
}

constexpr const char* kSeconds = "seconds from 0.001 to 1000000";

void read_problem_yaml(const std::string& root, const fs::path& canonical, audit::PackageFacts& facts) {
  const std::string path = join_path(root, "problem.yaml");
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  const YAML::Node doc = load_yaml(path, canonical);
  if (doc.IsNull()) return;
  if (!doc.IsMap()) throw Trouble(path + " is not a map of settings");
  const YAML::Node limits = doc["limits"];
  if (!limits.IsDefined() || limits.IsNull()) return;
  if (!limits.IsMap()) throw Trouble(path + ": limits is not a map");
  if (const YAML::Node v = limits["time_limit"]; v.IsDefined()) {
    facts.time_limit_seconds = number_within(v, path, "limits.time_limit", 0.001, 1e6, kSeconds);
  }
  if (const YAML::Node v = limits["memory"]; v.IsDefined()) {
    const double mib = number_within(v, path, "limits.memory", 1, 1e9, "MiB from 1 to 1000000000");
    facts.memory_limit_bytes = static_cast<std::int64_t>(std::llround(mib * 1024 * 1024));
  }
  if (const YAML::Node v = limits["time_resolution"]; v.IsDefined()) {
    facts.time_resolution = number_within(v, path, "limits.time_resolution", 0.001, 1e6, kSeconds);
  }
  if (const YAML::Node m = limits["time_multipliers"]; m.IsDefined()) {
    if (!m.IsMap()) throw Trouble(path + ": limits.time_multipliers is not a map");
    constexpr const char* kTimes = "times from 0.001 to 1000";
    if (const YAML::Node v = m["ac_to_time_limit"]; v.IsDefined()) {
      facts.ac_to_time_limit = number_within(v, path, "limits.time_multipliers.ac_to_time_limit", 0.001, 1000, kTimes);
    }
    if (const YAML::Node v = m["time_limit_to_tle"]; v.IsDefined()) {
      facts.time_limit_to_tle =
          number_within(v, path, "limits.time_multipliers.time_limit_to_tle", 0.001, 1000, kTimes);
    }
  }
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

// Every entry of submissions/ in a folder of an expected verdict is a
// submission: run, or listed with the reason it is not. Nothing is read
// through a link that leaves the package.
void read_submissions(const std::string& root, const fs::path& canonical, audit::PackageFacts& facts) {
  const auto not_run = [&](const std::string& path, const std::string& expected, const std::string& why) {
    facts.submissions.push_back({path, expected, false, why});
  };
  const std::string top = join_path(root, "submissions");
  const Entry top_entry = entry_at(top, canonical);
  if (top_entry == Entry::missing) return;
  if (top_entry != Entry::folder) {
    not_run("submissions", "", top_entry == Entry::file ? "not a folder" : std::string(entry_words(top_entry)));
    return;
  }
  for (const std::string& folder : names_in(top)) {
    const std::string rel = "submissions/" + folder;
    const Entry e = entry_at(join_path(root, rel), canonical);
    if (e != Entry::folder) {
      // submissions.yaml and the like configure; they are no programs.
      if (e == Entry::file && (folder.ends_with(".yaml") || folder.ends_with(".yml"))) continue;
      not_run(rel, "", e == Entry::file ? "not in a folder of an expected verdict" : std::string(entry_words(e)));
      continue;
    }
    const bool known = std::find(std::begin(kExpected), std::end(kExpected), folder) != std::end(kExpected);
    for (const std::string& name : names_in(join_path(root, rel))) {
      audit::Submission s{rel + "/" + name, folder, true, ""};
      const Entry kind = entry_at(join_path(root, s.path), canonical);
      if (!known) {
        s.supported = false;
        s.why_not = "hopsuite knows no expected verdict named " + folder;
      } else if (kind == Entry::folder) {
        s.supported = false;
        s.why_not = "a folder submission is not supported";
      } else if (kind != Entry::file) {
        s.supported = false;
        s.why_not = entry_words(kind);
      }
      facts.submissions.push_back(std::move(s));
    }
  }
  std::sort(facts.submissions.begin(), facts.submissions.end(),
            [](const audit::Submission& a, const audit::Submission& b) { return a.path < b.path; });
}

}  // namespace

audit::Folder read_open_package(const std::string& root, const std::string& under) {
  audit::Folder folder;
  folder.layout = audit::Layout::package;
  folder.path = root;
  std::error_code ec;
  if (!fs::is_directory(join_path(root, "data"), ec)) {
    throw Trouble(root + " has no data folder: not a package in the open problem package format");
  }
  if (!within(under, "data") || !fs::is_directory(join_path(root, under), ec)) {
    throw Trouble(join_path(root, under) + " is not a folder of the package's data");
  }
  const fs::path canonical = fs::canonical(root, ec);
  if (ec) throw Trouble("cannot read " + root + ": " + ec.message());
  // --fix writes into the folders read here: none may lead out of the package.
  for (const std::string& rel : {std::string("data"), under}) {
    if (entry_at(join_path(root, rel), canonical) == Entry::outside) {
      throw Trouble(join_path(root, rel) + " is a link that leaves the package: nothing is read or written through it");
    }
  }
  read_problem_yaml(root, canonical, folder.package);
  read_submissions(root, canonical, folder.package);

  Reader reader(root, canonical, folder);
  if (under == "data") {
    // Only sample and secret hold the tests a solution is judged on.
    for (fs::directory_iterator it(join_path(root, "data"), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code e2;
      const bool is_folder = it->is_directory(e2);
      if (name == "sample" || name == "secret") {
        if (is_folder) continue;
      }
      folder.ignored.push_back("data/" + name + (is_folder ? "/" : ""));
    }
    if (ec) throw Trouble("cannot list " + join_path(root, "data") + ": " + ec.message());
    for (const char* part : {"data/sample", "data/secret"}) {
      if (fs::is_directory(join_path(root, part), ec)) reader.walk(part, 1);
    }
  } else {
    reader.walk(under, static_cast<std::size_t>(std::count(under.begin(), under.end(), '/')));
  }

  std::sort(folder.tests.begin(), folder.tests.end(),
            [](const audit::TestFiles& a, const audit::TestFiles& b) { return a.name < b.name; });
  std::sort(folder.ignored.begin(), folder.ignored.end());
  for (const audit::TestFiles& t : folder.tests) {
    if (std::any_of(folder.groups.begin(), folder.groups.end(),
                    [&](const audit::Group& g) { return g.name == t.group; })) {
      continue;
    }
    const Args args = reader.args_of("data/" + t.group);
    folder.groups.push_back({t.group, args.text, args.from, parse_bound_args(args.text)});
  }
  for (const audit::TestFiles& t : folder.tests) {
    must_be_readable(join_path(root, t.input));
    if (t.answer) must_be_readable(join_path(root, *t.answer));
  }
  return folder;
}

}  // namespace hopsuite::package
