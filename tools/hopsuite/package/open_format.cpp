// Reading a package in the open problem package format.
#include "hopsuite/package/open_format.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/package/programs.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// YAML allows a key once per map; a second one would be dropped unseen.
void check_unique_keys(const YAML::Node& node, const std::string& path) {
  // The walk descends into list items and into the values of maps, so a repeated key is found
  // however deep it sits. Trouble from a nested call carries the same path, because path is handed
  // down unchanged.
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) check_unique_keys(item, path);
  }
  if (!node.IsMap()) return;
  std::set<std::string> keys;
  for (const auto& entry : node) {
    // Keys are compared by their scalar text, so `a` and `"a"` count as the same key. A key that
    // is itself a list or a map is not compared.
    if (entry.first.IsScalar() && !keys.insert(entry.first.Scalar()).second) {
      // yaml-cpp counts lines from zero, hence the + 1 here and in load_yaml.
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
    // Some yaml-cpp errors carry no position. Their mark is null, and the message then names the
    // file without a line.
    const std::string where = e.mark.is_null() ? "" : " line " + std::to_string(e.mark.line + 1);
    throw Trouble("malformed YAML in " + path + where + ": " + e.msg);
  }
}

// Cuts the last step off a path: "data/secret/g1" gives "data/secret", and a path without a slash
// gives the empty string. The climbing loops in Reader stop before they would get that empty
// string.
std::string parent_of(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// "data/secret/group1" -> "secret/group1".
std::string below_data(const std::string& rel) { return rel == "data" ? std::string() : rel.substr(5); }

// The slash after the folder's name matters: "data/sample/1" is within "data/sample", but
// "data/samples" is not, although it starts with the same letters. The size test comes first so
// that rel[folder.size()] is a real character of rel.
bool within(const std::string& rel, const std::string& folder) {
  return rel == folder || (rel.size() > folder.size() && rel.compare(0, folder.size(), folder) == 0 &&
                           rel[folder.size()] == '/');
}

// Skips empty words, so joining "", "a", "" and "b" gives "a b" with no stray blanks at the ends
// or in the middle.
void append_word(std::string& text, const std::string& word) {
  if (word.empty()) return;
  if (!text.empty()) text += ' ';
  text += word;
}

// A string, or a list of strings joined by spaces.
std::optional<std::string> words_of(const YAML::Node& v) {
  // A key written without a value is a setting of nothing, which differs from nullopt, the answer
  // for a value of the wrong shape. Callers report the second and accept the first.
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
// either: the arguments of every validator, in the file's order. The legacy
// input_validator_flags map names its validator under `name`: no argument.
std::optional<std::string> validator_args(const YAML::Node& v, bool legacy_flags) {
  // For a map the keys are dropped and the values joined: {a: "x 1", b: [y, 2]} becomes "x 1 y 2".
  // One value of the wrong shape makes the whole result nullopt.
  if (!v.IsMap()) return words_of(v);
  std::string text;
  for (const auto& entry : v) {
    if (legacy_flags && entry.first.IsScalar() && entry.first.Scalar() == "name") continue;
    const std::optional<std::string> w = words_of(entry.second);
    if (!w) return std::nullopt;
    append_word(text, *w);
  }
  return text;
}

// A string (split at whitespace) or a list of strings, as the programs get them.
std::optional<std::vector<std::string>> word_list(const YAML::Node& v) {
  if (v.IsNull()) return std::vector<std::string>{};
  if (v.IsScalar()) {
    // The legacy flags are one string of words.
    std::vector<std::string> words;
    for (std::string_view w : split_tokens(v.Scalar())) words.emplace_back(w);
    return words;
  }
  if (!v.IsSequence()) return std::nullopt;
  std::vector<std::string> words;
  for (const YAML::Node& item : v) {
    if (!item.IsScalar()) return std::nullopt;
    // A list item stays one argument even with blanks inside: ["a b", c] gives two words, while
    // the plain string "a b c" gives three.
    words.push_back(item.Scalar());
  }
  return words;
}

// The same settings per program: for every validator, or a map from a
// validator's name to its own (the legacy flags' `name` entry names none).
std::optional<ProgramArgs> program_args(const YAML::Node& v, bool legacy_flags) {
  if (!v.IsMap()) {
    std::optional<std::vector<std::string>> words = word_list(v);
    if (!words) return std::nullopt;
    // The empty name marks arguments that are not tied to one validator. In the map case below,
    // the key takes its place.
    return ProgramArgs{{"", std::move(*words)}};
  }
  ProgramArgs args;
  for (const auto& entry : v) {
    // Stricter than validator_args, which does not look at the shape of a key. args_in asks both
    // functions and accepts a setting when both succeed.
    if (!entry.first.IsScalar()) return std::nullopt;
    if (legacy_flags && entry.first.Scalar() == "name") continue;
    std::optional<std::vector<std::string>> words = word_list(entry.second);
    if (!words) return std::nullopt;
    args.emplace_back(entry.first.Scalar(), std::move(*words));
  }
  return args;
}

// One setting of validator arguments in two forms: text is everything joined into one string,
// which read_open_package parses for bounds, and words keeps the arguments apart per program. from
// is the settings file they came from, relative to the package root. The default for words lets
// args_in build an Args from text and from alone.
struct Args {
  std::string text, from;
  ProgramArgs words{};
};

// How deep group folders may nest below data/: far beyond any real package,
// and a bound on the walk of a hostile one.
constexpr std::size_t kMostDepth = 64;

bool named_like_a_test(const std::string& name) {
  return (name.size() > 3 && name.ends_with(".in")) || (name.size() > 4 && name.ends_with(".ans"));
}

// Collects tests into the Package it was given and looks up the settings that apply to their
// groups. walk adds tests, ignored names and errors; args_of and checker_args_of then climb from a
// group's folder towards data/, with the files they read kept in caches. The object holds
// references to the root string and the Package, so both must outlive it.
class Reader {
 public:
  Reader(const std::string& root, const fs::path& canonical, Package& folder)
      : root_(root), folder_(folder), canonical_(canonical) {}

  // The tests at and below `rel`, `depth` folders below data/; true when it
  // holds any test file. Only a folder inside the package is read.
  bool walk(const std::string& rel, std::size_t depth) {
    const fs::path dir = fs::path(join_path(root_, rel));
    if (depth > kMostDepth) {
      throw Trouble(dir.string() + ": folders nested more than " + std::to_string(kMostDepth) + " deep below data");
    }
    // This comes before the folder is resolved or listed, so a link that leads out of the package
    // is refused without reading what lies behind it.
    if (const Entry e = entry_at(dir.string(), canonical_); e != Entry::folder) {
      throw Trouble(dir.string() + " is " +
                    (e == Entry::outside ? "a link that leaves the package: nothing is read or written through it"
                                         : "not a folder"));
    }
    std::error_code ec;
    // canonical resolves links, so a folder reached a second time under another name, or through a
    // link to one of its own parents, gives a path already in the set. It is listed as ignored and
    // its tests are not added twice.
    if (!visited_.insert(fs::canonical(dir, ec)).second) {
      folder_.ignored.push_back(rel + "/");
      return false;
    }
    // The whole folder is sorted into sets before anything is built, because an .in and its .ans
    // can turn up in any order. The sets also make the order of messages and tests independent of
    // the file system.
    std::set<std::string> inputs, answers, folders, others;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code e2;
      // The link test comes first: an entry that leads outside lands among the others whatever its
      // name, so it becomes neither a test nor a folder to walk.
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
    // A failed listing ends the loop just as a finished one does. Without this test, a folder read
    // halfway would pass for a smaller one.
    if (ec) throw Trouble("cannot list " + dir.string() + ": " + ec.message());
    for (const std::string& name : others) {
      // A group's settings are read (args_of), not ignored.
      if (name == "test_group.yaml" || name == "testdata.yaml") continue;
      folder_.ignored.push_back(rel + "/" + name);
    }

    bool groups_below = false;
    // walk stands on the left of || on purpose: with the operands swapped, the first folder
    // holding tests would make the loop skip the walk of the remaining ones.
    for (const std::string& name : folders) groups_below = walk(rel + "/" + name, depth + 1) || groups_below;
    const bool tests_here = !inputs.empty() || !answers.empty();
    if (tests_here && groups_below) {
      folder_.errors.push_back(rel + " holds both tests and folders of tests");
    }
    for (const std::string& stem : inputs) {
      TestFiles t;
      // For rel "data/secret/g1" and stem "01", the name is "secret/g1/01", the input
      // "data/secret/g1/01.in" and the group "secret/g1". Names and groups leave out "data/"; file
      // paths keep it.
      t.name = below_data(rel + "/" + stem);
      t.input = rel + "/" + stem + ".in";
      if (answers.count(stem)) {
        t.answer = rel + "/" + stem + ".ans";
      } else {
        // The test is still added, with its answer left unset, so the package can be read on while
        // the error is recorded.
        folder_.errors.push_back(t.input + " has no .ans");
      }
      t.group = below_data(rel);
      t.sample = within(rel, "data/sample");
      if (others.count(stem + ".yaml")) read_test_yaml(rel + "/" + stem + ".yaml", t);
      folder_.tests.push_back(std::move(t));
    }
    for (const std::string& stem : answers) {
      // An answer without an input makes an error but no test.
      if (!inputs.count(stem)) folder_.errors.push_back(rel + "/" + stem + ".ans has no .in");
    }
    // A lone .ans counts too. The caller uses this result to notice a folder that mixes tests with
    // folders of tests.
    return tests_here || groups_below;
  }

  // The nearest output_validator_args from `rel` up to data/.
  std::vector<std::string> checker_args_of(const std::string& rel) {
    // From "data/secret/a" the loop looks in data/secret/a, then data/secret, then data, and tries
    // test_group.yaml before testdata.yaml in each. The first file that sets the key wins
    // outright: levels are not merged, and an empty setting also ends the climb.
    for (std::string d = rel;; d = parent_of(d)) {
      for (const char* file : {"test_group.yaml", "testdata.yaml"}) {
        const std::string path = d + "/" + file;
        if (const std::optional<std::vector<std::string>> found = checker_args_in(path)) return *found;
      }
      if (d == "data" || d.find('/') == std::string::npos) break;
    }
    return {};
  }

  // A test's own NAME.yaml: its validators' and checker's arguments, which
  // replace its group's.
  void read_test_yaml(const std::string& rel, TestFiles& t) {
    const std::string path = join_path(root_, rel);
    // The caller knows just that the name was among the others, which also hold links out of the
    // package and special files. Anything but a file is passed over here.
    if (entry_at(path, canonical_) != Entry::file) return;
    YAML::Node doc;
    try {
      doc = load_yaml(path, canonical_);
    } catch (const Trouble& e) {
      // Unreadable settings of a single test become an error in the list and the test keeps its
      // group's arguments. A broken group file is treated more strictly: args_in lets the Trouble
      // through, which ends the reading of the package.
      folder_.errors.push_back(e.what());
      return;
    }
    if (!doc.IsMap()) return;
    // The newer key is tried first, and the loop ends at the first one present, even if its value
    // was malformed. The legacy key therefore has no effect beside the newer one.
    for (const char* key : {"input_validator_args", "input_validator_flags"}) {
      const YAML::Node v = doc[key];
      if (!v.IsDefined()) continue;
      if (std::optional<ProgramArgs> words = program_args(v, std::string_view(key) == "input_validator_flags")) {
        t.validator_args = std::move(*words);
      } else {
        folder_.errors.push_back(rel + ": " + key + " is neither a string, a list of strings nor a map of them");
      }
      break;
    }
    if (const YAML::Node v = doc["output_validator_args"]; v.IsDefined()) {
      if (std::optional<std::vector<std::string>> words = word_list(v)) {
        t.checker_args = std::move(*words);
      } else {
        folder_.errors.push_back(rel + ": output_validator_args is neither a string nor a list of strings");
      }
    }
  }

  // The nearest setting of the validator arguments from `rel` up to data/.
  Args args_of(const std::string& rel) {
    // Climbs as checker_args_of does, but independently of it: a group may take its validator
    // arguments from its own file and its checker arguments from a parent's. If no file sets them,
    // an empty Args comes back, with an empty from.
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
    // The entry is created as nullopt before the file is looked at, so each early return below
    // leaves "sets nothing" in the cache and its error is not repeated for the next group. The
    // reference stays valid because std::map does not move its elements.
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
      const bool legacy = std::string_view(key) == "input_validator_flags";
      const std::optional<std::string> text = validator_args(v, legacy);
      const std::optional<ProgramArgs> words = program_args(v, legacy);
      if (text && words) {
        found = Args{*text, rel, *words};
      } else {
        folder_.errors.push_back(rel + ": " + key + " is neither a string, a list of strings nor a map of them");
        // A malformed setting still counts as found, with no arguments. Returning nullopt would
        // let args_of climb on and apply a parent's arguments that this file meant to replace.
        found = Args{"", rel};
      }
      break;
    }
    return found;
  }

  std::optional<std::vector<std::string>> checker_args_in(const std::string& rel) {
    const auto cached = checker_read_.find(rel);
    if (cached != checker_read_.end()) return cached->second;
    // Cached apart from args_in, since a file may set one kind of arguments and not the other. A
    // file used for both lookups is parsed once for each.
    std::optional<std::vector<std::string>>& found = checker_read_[rel];
    const std::string path = join_path(root_, rel);
    // Faults of the file are said once, by args_in.
    if (entry_at(path, canonical_) != Entry::file) return found;
    const YAML::Node doc = load_yaml(path, canonical_);
    if (!doc.IsMap()) return found;
    if (const YAML::Node v = doc["output_validator_args"]; v.IsDefined()) {
      found = word_list(v);
      if (!found) {
        folder_.errors.push_back(rel + ": output_validator_args is neither a string nor a list of strings");
        // As in args_in, an empty list stops the climb at the malformed setting instead of falling
        // back to a parent's.
        found = std::vector<std::string>{};
      }
    }
    return found;
  }

  const std::string& root_;
  Package& folder_;
  // The resolved root of the package, against which entries are checked for links that lead out of
  // it.
  const fs::path canonical_;
  std::set<fs::path> visited_;
  // In both caches a missing key means the file has not been looked at yet, while a stored nullopt
  // means it was and sets nothing.
  std::map<std::string, std::optional<Args>> read_;
  std::map<std::string, std::optional<std::vector<std::string>>> checker_read_;
};

// A number from `lo` to `hi`, or Trouble naming the key, the text and the range.
double number_within(const YAML::Node& v, const std::string& file, const std::string& key, double lo, double hi,
                     const std::string& range) {
  double x = 0;
  // yaml-cpp reads .nan and .inf as numbers. NaN is neither below lo nor above hi, so the range
  // test alone would let it through; isfinite stops it. Both ends of the range are allowed.
  if (!v.IsScalar() || !YAML::convert<double>::decode(v, x) || !std::isfinite(x) || x < lo || x > hi) {
    const std::string shown = v.IsScalar() ? escaped(v.Scalar()) : std::string("not a single value");
    throw Trouble(file + ": " + key + " is " + shown + ", not a number of " + range);
  }
  return x;
}

// The wording of the range in error messages. It has to agree with the 0.001 and 1e6 passed beside
// it in the calls.
constexpr const char* kSeconds = "seconds from 0.001 to 1000000";

// problem_format_version: 2025-09 and the 2023-07 draft time by multipliers
// and a resolution; anything else the format calls legacy.
FormatVersion version_of(const YAML::Node& v, const std::string& path) {
  if (!v.IsDefined() || v.IsNull()) return FormatVersion::legacy;
  // A list or a map leaves the text empty, which matches no version below and so ends in the
  // Trouble.
  const std::string text = v.IsScalar() ? v.Scalar() : std::string();
  if (text == "2025-09" || text == "2023-07-draft") return FormatVersion::current;
  if (text == "legacy" || text == "legacy-icpc") return FormatVersion::legacy;
  throw Trouble(path + ": problem_format_version is " + (v.IsScalar() ? escaped(text) : std::string("not a single value")) +
                ", not 2025-09, 2023-07-draft or legacy");
}

void read_problem_yaml(const std::string& root, const fs::path& canonical, Package& folder) {
  Package& facts = folder;
  const std::string path = join_path(root, "problem.yaml");
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling problem.yaml counts as present and goes
  // on to load_yaml instead of being taken for an absent file. With no file at all, the Package
  // keeps its defaults.
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  const YAML::Node doc = load_yaml(path, canonical);
  if (doc.IsNull()) return;
  if (!doc.IsMap()) throw Trouble(path + " is not a map of settings");
  facts.version = version_of(doc["problem_format_version"], path);
  const YAML::Node limits = doc["limits"];
  // IsDefined is asked first because yaml-cpp throws when a missing node is asked for its type.
  // Leaving here is fine for the version, which was stored before the limits.
  if (!limits.IsDefined() || limits.IsNull()) return;
  if (!limits.IsMap()) throw Trouble(path + ": limits is not a map");
  if (const YAML::Node v = limits["time_limit"]; v.IsDefined()) {
    facts.time_limit_seconds = number_within(v, path, "limits.time_limit", 0.001, 1e6, kSeconds);
  }
  if (const YAML::Node v = limits["memory"]; v.IsDefined()) {
    const double mib = number_within(v, path, "limits.memory", 1, 1e9, "MiB from 1 to 1000000000");
    // Fractions of a MiB are allowed: 1.5 becomes 1572864 bytes. The largest value, 1e9 MiB, is
    // about 1.05e15 bytes and fits 64 bits easily.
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
  constexpr const char* kTimes = "times from 0.001 to 1000";
  if (const YAML::Node v = limits["time_multiplier"]; v.IsDefined()) {
    facts.time_multiplier = number_within(v, path, "limits.time_multiplier", 0.001, 1000, kTimes);
  }
  if (const YAML::Node v = limits["time_safety_margin"]; v.IsDefined()) {
    facts.time_safety_margin = number_within(v, path, "limits.time_safety_margin", 0.001, 1000, kTimes);
  }
  // The format judges in whole steps of the resolution.
  if (facts.version == FormatVersion::current && facts.time_limit_seconds) {
    const double resolution = facts.time_resolution.value_or(1.0);
    // The division is inexact, so the count of steps is compared with a tolerance: 0.3 / 0.1 gives
    // 2.9999999999999996 and passes as 3, while 2.5 with the default resolution of 1 is half a
    // step off and is reported. The tolerance grows with the number of steps, as the rounding
    // error does.
    const double steps = *facts.time_limit_seconds / resolution;
    if (std::abs(steps - std::round(steps)) > 1e-9 * std::max(1.0, steps)) {
      folder.errors.push_back("problem.yaml: limits.time_limit " + seconds_text(*facts.time_limit_seconds) +
                              " is not a multiple of limits.time_resolution " + seconds_text(resolution));
    }
  }
}

// One entry of submissions.yaml (or the 2023-07 expectations.yaml): a glob
// over paths under submissions/ and what it sets for the submissions it matches.
struct SubmissionEntry {
  std::string pattern;
  std::vector<solutions::ExpectationRule> rules;  // its own, then its test groups'
  bool sets_own = false;  // permitted or required of its own: over a default folder it names, they replace the defaults
  // Left unset when the entry does not mention them, so that expect_from_entries can tell this
  // from a value and leave the submission's own alone.
  std::optional<std::string> language, entrypoint;
  std::optional<solutions::TimeUse> time_use;
};

// Serves keys and values alike. A null is not a scalar in yaml-cpp, so a setting such as
// `language:` with nothing after it is Trouble too.
std::string scalar_of(const YAML::Node& v, const std::string& where) {
  if (!v.IsScalar()) throw Trouble(where + " is not a single value");
  return v.Scalar();
}

solutions::Verdicts verdicts_of(const YAML::Node& v, const std::string& where) {
  if (!v.IsSequence()) throw Trouble(where + " is not a list of verdicts (AC, WA, TLE, RTE)");
  solutions::Verdicts set;
  for (const YAML::Node& item : v) {
    const std::string name = scalar_of(item, where);
    const std::optional<solutions::Verdict> verdict = solutions::verdict_named(name);
    if (!verdict) throw Trouble(where + " holds " + escaped(name) + ", not a verdict (AC, WA, TLE, RTE)");
    set = set | solutions::Verdicts::of({*verdict});
  }
  return set;
}

// permitted and required of one map, for the tests `tests` names; nullopt when it sets neither.
std::optional<solutions::ExpectationRule> rule_in(const YAML::Node& m, const std::string& where,
                                                  const std::string& tests) {
  solutions::ExpectationRule rule;
  rule.tests = tests;
  // Tells a map that sets neither key from one that sets an empty list: the second still makes a
  // rule. A key that is absent leaves its half of the rule at the default.
  bool any = false;
  if (const YAML::Node v = m["permitted"]; v.IsDefined()) {
    rule.permitted = verdicts_of(v, where + ": permitted");
    any = true;
  }
  if (const YAML::Node v = m["required"]; v.IsDefined()) {
    rule.required = verdicts_of(v, where + ": required");
    any = true;
  }
  if (!any) return std::nullopt;
  return rule;
}

std::vector<SubmissionEntry> read_submission_entries(const std::string& path, const fs::path& canonical,
                                                     const std::string& shown) {
  // Trouble for any misuse of the file, rather than a list of errors: a rule read wrongly would
  // change what is expected of submissions. The entries keep the file's order, which matters where
  // several match one submission.
  const YAML::Node doc = load_yaml(path, canonical);
  std::vector<SubmissionEntry> entries;
  if (doc.IsNull()) return entries;
  if (!doc.IsMap()) throw Trouble(shown + " is not a map from globs over submissions to their settings");
  for (const auto& item : doc) {
    SubmissionEntry e;
    e.pattern = scalar_of(item.first, shown + ": a key");
    const std::string where = shown + ": " + e.pattern;
    const YAML::Node& m = item.second;
    // A glob with nothing under it makes no entry, so it does not count as matching anything
    // later.
    if (m.IsNull()) continue;
    if (!m.IsMap()) throw Trouble(where + " is not a map of settings");
    if (std::optional<solutions::ExpectationRule> own = rule_in(m, where, "")) {
      e.rules.push_back(*own);
      e.sets_own = true;
    }
    for (const auto& setting : m) {
      const std::string key = scalar_of(setting.first, where + ": a key");
      // rule_in took these two above. Without the skip they would fall through to the last branch
      // and be read as names of test groups.
      if (key == "permitted" || key == "required") continue;
      if (key == "language") {
        e.language = scalar_of(setting.second, where + ": language");
      } else if (key == "entrypoint") {
        e.entrypoint = scalar_of(setting.second, where + ": entrypoint");
      } else if (key == "use_for_time_limit") {
        const std::string v = scalar_of(setting.second, where + ": use_for_time_limit");
        using solutions::TimeUse;
        bool b = false;
        // lower and upper are tested before the conversion to bool, which does not know them. That
        // conversion also takes yaml-cpp's other spellings, so yes and off work like true and
        // false.
        if (v == "lower" || v == "upper") {
          e.time_use = v == "lower" ? TimeUse::lower : TimeUse::upper;
        } else if (YAML::convert<bool>::decode(setting.second, b)) {
          e.time_use = b ? TimeUse::by_rules : TimeUse::neither;
        } else {
          throw Trouble(where + ": use_for_time_limit is " + escaped(v) + ", not true, false, lower or upper");
        }
      } else {
        // Any other key names test groups: paths under data/, globs allowed.
        if (!setting.second.IsMap()) throw Trouble(where + ": " + key + " is not a map of permitted and required");
        for (const auto& inner : setting.second) {
          const std::string k = scalar_of(inner.first, where + ": " + key + ": a key");
          // rule_in looks for its two keys and passes over others, so a misspelt one has to be
          // caught here or its rule would be lost silently.
          if (k != "permitted" && k != "required") {
            throw Trouble(where + ": " + key + ": " + escaped(k) + " is not permitted or required");
          }
        }
        if (std::optional<solutions::ExpectationRule> r = rule_in(setting.second, where + ": " + key, key)) {
          e.rules.push_back(*r);
        }
      }
    }
    // Kept even without rules, since the entry may set just a language, an entry point or the use
    // for the time limit.
    entries.push_back(std::move(e));
  }
  return entries;
}

// The expectation of the submission at `rel` (below submissions/): its
// default folder's, and what every matching entry adds; one that names a
// default folder itself replaces that folder's defaults.
void expect_from_entries(Submission& s, const std::string& rel, const std::string& folder,
                         const std::vector<SubmissionEntry>& entries, const std::string& file) {
  bool changed = false;
  // Whatever the order of the entries: the defaults go, the globs' additions stay.
  const bool replaced = std::any_of(entries.begin(), entries.end(), [&](const SubmissionEntry& e) {
    return e.sets_own && e.pattern == folder && solutions::is_default_folder(folder);
  });
  if (replaced) s.expected.rules.clear();
  for (const SubmissionEntry& e : entries) {
    if (!solutions::glob_matches_or_parent(e.pattern, rel)) continue;
    // Rules pile up over all matching entries, but language, entrypoint and time_use are
    // overwritten, so the last matching entry that sets one of them decides.
    s.expected.rules.insert(s.expected.rules.end(), e.rules.begin(), e.rules.end());
    changed |= !e.rules.empty();
    if (e.language) s.language = e.language;
    if (e.entrypoint) s.entrypoint = e.entrypoint;
    if (e.time_use) s.expected.time_use = *e.time_use;
  }
  // The name says where the expectation comes from. Entries that bring no rules leave it as the
  // default folder set it.
  if (changed) s.expected.name = file;
}

// Every entry directly in a folder of submissions/ is a submission: run,
// or listed with the reason it is not. Its expectation comes from its
// folder and from submissions/submissions.yaml (or expectations.yaml); one
// no rule can be met by is a fault of the package. Nothing is read through
// a link that leaves the package.
void read_submissions(const std::string& root, const fs::path& canonical, Package& out) {
  Package& facts = out;
  const auto not_run = [&](const std::string& path, const std::string& why) {
    facts.submissions.push_back({path, {}, false, why});
  };
  const std::string top = join_path(root, "submissions");
  const Entry top_entry = entry_at(top, canonical);
  if (top_entry == Entry::missing) return;
  if (top_entry != Entry::folder) {
    not_run("submissions", top_entry == Entry::file ? "not a folder" : std::string(entry_words(top_entry)));
    return;
  }
  std::vector<SubmissionEntry> entries;
  std::string file;
  // Both files count when both exist. The entries of expectations.yaml come second, so where they
  // set the same single value for a submission, theirs stands.
  for (const char* name : {"submissions.yaml", "expectations.yaml"}) {
    const std::string rel = std::string("submissions/") + name;
    const std::string path = join_path(root, rel);
    if (entry_at(path, canonical) == Entry::missing) continue;
    std::vector<SubmissionEntry> more = read_submission_entries(path, canonical, rel);
    entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    file = file.empty() ? std::string(name) : file + " and " + name;
  }
  std::vector<std::string> tests;
  // The tests must have been collected by now: contradiction is given their names along with the
  // expectation.
  for (const TestFiles& t : out.tests) tests.push_back(t.name);
  for (const std::string& folder : names_in(top)) {
    const std::string rel = "submissions/" + folder;
    const Entry e = entry_at(join_path(root, rel), canonical);
    if (e != Entry::folder) {
      // submissions.yaml and the like configure; they are no programs.
      if (e == Entry::file && (folder.ends_with(".yaml") || folder.ends_with(".yml"))) continue;
      not_run(rel, e == Entry::file ? "not in a folder of an expected verdict" : std::string(entry_words(e)));
      continue;
    }
    for (const std::string& name : names_in(join_path(root, rel))) {
      Submission s{rel + "/" + name, {}, true, ""};
      // Outside the default folders the expectation starts empty, and the entries alone can fill
      // it.
      if (std::optional<solutions::Expectation> d = solutions::expectation_named(folder);
          d && solutions::is_default_folder(folder)) {
        s.expected = std::move(*d);
      }
      expect_from_entries(s, folder + "/" + name, folder, entries, file);
      const Entry kind = entry_at(join_path(root, s.path), canonical);
      // Tested before the kind of the entry, so a submission that has no expectation and is also
      // no file or folder is listed with this reason. A default folder's name is enough to pass,
      // even if no rules are left.
      if (s.expected.rules.empty() && s.expected.name.empty()) {
        s.supported = false;
        s.why_not = "no expectation: " + folder + " is no default folder and no entry of " +
                    (file.empty() ? std::string("submissions.yaml") : file) + " matches it";
      } else if (kind != Entry::file && kind != Entry::folder) {
        s.supported = false;
        s.why_not = entry_words(kind);
      }
      if (const std::optional<std::string> why = solutions::contradiction(s.expected, tests)) {
        out.errors.push_back(s.path + " cannot meet its expectation (" + s.expected.name + "): " + *why);
      }
      facts.submissions.push_back(std::move(s));
    }
  }
  // Brings the entries that are not run and the real submissions into one order by path.
  std::sort(facts.submissions.begin(), facts.submissions.end(),
            [](const Submission& a, const Submission& b) { return a.path < b.path; });
}

}  // namespace

// Reads the package at root, with tests taken from `under`, which is "data" or a folder below it
// such as "data/secret/g1". What prevents reading is thrown as Trouble; lesser faults are gathered
// in errors and the rest is still read. The order of steps matters: groups are built from the
// tests, and submissions are checked against them.
Package read_open_package(const std::string& root, const std::string& under) {
  Package folder;
  folder.layout = Layout::package;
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
  read_problem_yaml(root, canonical, folder);

  Reader reader(root, canonical, folder);
  if (under == "data") {
    // Only sample and secret hold the tests a solution is judged on.
    for (fs::directory_iterator it(join_path(root, "data"), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code e2;
      const bool is_folder = it->is_directory(e2);
      // invalid_input holds what the package's validators must reject: read with them.
      if (name == "sample" || name == "secret" || name == "invalid_input") {
        // A plain file with one of these names falls through and is listed as ignored.
        if (is_folder) continue;
      }
      folder.ignored.push_back("data/" + name + (is_folder ? "/" : ""));
    }
    if (ec) throw Trouble("cannot list " + join_path(root, "data") + ": " + ec.message());
    for (const char* part : {"data/sample", "data/secret"}) {
      if (fs::is_directory(join_path(root, part), ec)) reader.walk(part, 1);
    }
  } else {
    // The number of slashes is the depth below data/: "data/secret/g1" has two, the same depth the
    // walk reaches when it starts at data/secret with 1. The limit on nesting thus means the same
    // for both ways in.
    reader.walk(under, static_cast<std::size_t>(std::count(under.begin(), under.end(), '/')));
  }

  // Sorted before the groups are built, so that they too come out in a fixed order, that of their
  // first test.
  std::sort(folder.tests.begin(), folder.tests.end(),
            [](const TestFiles& a, const TestFiles& b) { return a.name < b.name; });
  std::sort(folder.ignored.begin(), folder.ignored.end());
  for (const TestFiles& t : folder.tests) {
    // Many tests share a group; the first one creates it and the others are skipped here.
    if (group_named(folder, t.group)) continue;
    // Puts back the "data/" that below_data took off, since the lookups climb paths relative to
    // the package root.
    const Args args = reader.args_of("data/" + t.group);
    folder.groups.push_back({t.group, args.text, args.from, input::parse_bound_args(args.text), args.words,
                             reader.checker_args_of("data/" + t.group)});
  }
  read_submissions(root, canonical, folder);
  folder.programs = find_open_programs(root, canonical, folder.errors);
  folder.invalid_inputs = find_invalid_inputs(root, canonical);
  return folder;
}

}  // namespace hopsuite::package
