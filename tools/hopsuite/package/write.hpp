// Writing new tests into a folder in its own layout: beside the tests of a
// flat folder, into a package's group with its NN.yaml, or into a folder
// beside a Polygon-style package with the <test> line to add. Every test is
// written as one unit (folder/test_unit.hpp), never over a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/package/package.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite::package {

// A test that --fix or hunt --into added, and the variants it kills.
struct Added {
  std::string input, answer;  // relative to the folder
  std::vector<std::string> kills;
  std::string name{}, group{};  // the test's name and group in the folder's layout
  std::string description{};    // a package's NN.yaml beside it; empty elsewhere
  std::string test_line{};      // Polygon: the <test> element to add to problem.xml
  std::int64_t index = 0;       // Polygon: its number in the testset
};


// Writes one test as a unit (folder::publish_unit): its answer, then its input,
// each a new file, so the input never shows without its answer; when the
// input cannot be written, the answer this call created is removed again
// while it holds what was written. Throws folder::NameTaken or Trouble.
void write_test(const std::string& dir, const NewNames& names, std::string_view input,
                std::string_view answer);

// The same for any files of one test: each a new file, published in order
// (the input last), or none of them.
struct NewFile {
  std::string name, bytes;
};
void write_test_files(const std::string& dir, const std::vector<NewFile>& files);

// Where new tests go in a folder's layout, and the bounds they keep: beside
// the tests of a flat folder; a package's data/secret or its group `group`
// ("group1" or "secret/group1") within the group's bounds; for a
// Polygon-style package a new folder of its own beside it (problem.xml is
// the setter's and never edited). Throws Trouble for an unknown group, or
// when data/secret holds groups and none is named.
struct Target {
  std::string dir;    // the folder written to; for Polygon made at the first write
  std::string under;  // that folder relative to the root: "", "data/secret/group1", "../pkg-hopsuite-1"
  std::string group;  // the group the new tests join
  input::Bounds bounds;
  std::int64_t next_index = 0;  // Polygon: the number of the next test
};
Target target_of(const Package& folder, const input::Bounds& base, const std::string& group);

// Sample tests are shown in the statement: new tests go into a package's
// data/sample only when `consent` says so. Throws Trouble otherwise.
void sample_needs_consent(const Package& folder, const std::string& group, bool consent);

// Writes one test into `target` in the folder's naming, as one unit (see
// write_test_files), under the next number free when it is written: a
// package's test gets NN.yaml with a description naming what it kills and
// `by` (the command that added it); a Polygon test the <test> line to add
// to problem.xml. hunt --into and --fix both number their tests here.
Added add_test(const Package& folder, Target& target, const std::string& input,
                      const std::string& answer, const std::vector<std::string>& kills, std::string_view by);

// Removes from the target's folder what interrupted runs provably left
// there (their temporary files, journals, and the files of a test whose
// input never appeared), before the folder is read for an audit or a new
// number. `removed` as the report names them; `notes` a line for each
// file only named like one, left alone.
struct Cleared {
  std::vector<std::string> removed, notes;
};
Cleared clear_leftovers(const Target& target);

// What interrupted runs left in the folders of `folder`'s tests, not
// removed: a line for each folder naming the files that are provably
// hopsuite's with the command that removes them, and a line for each file
// only named like one.
std::vector<std::string> leftover_notes(const Package& folder);

// One folder a single new test goes into (hunt --into): the folder read in
// its layout, the place in it, and what interrupted runs left there, which
// is cleared first. Read before any search, so an unknown group or a folder
// that cannot be read stops the command at once. Throws Trouble.
struct Into {
  Package folder;
  Target target;
  std::string where;  // the target in words: the folder, or "group NAME"
  Cleared cleared;
};
Into open_into(const std::string& dir, LayoutChoice layout, const std::string& group, bool consent);

// Adds the test, which kills `killed`, once its input is valid under the
// target's bounds. Throws Trouble (nothing written) otherwise.
Added add_into(Into& into, const std::string& killed, const std::string& input, const std::string& answer);

// A folder of tests hopsuite owns through its manifest (killset --out):
// flat, NN.in and NN.ans beside an expectations file (expectations.txt, or
// expectations-N.txt from N = 2 when that is taken); or a package skeleton,
// data/secret/NN.in and data/secret/NN.ans beside a problem.yaml of
// comments. Its manifest may list nothing else.
struct OwnedTests {
  std::string dir;
  bool package = false;
  bool force = false;  // write beside files hopsuite did not write
};

// The folder as it stands, refused unless it holds only what hopsuite
// wrote or `force`, a package's data/secret holds no groups, and it (or its
// nearest existing parent) can be written. Throws Trouble.
folder::OwnedFolder open_owned_tests(const OwnedTests& where);

struct NewTest {
  std::string input, answer;
};
struct WrittenTests {
  std::vector<std::string> names;  // of the tests, without suffix or folder
  std::string prefix;              // of the test files: "" or "data/secret/"
  std::string beside;              // the file written beside them: the expectations or problem.yaml; may be none
  folder::FolderChanges changes;           // earlier files of ours replaced or removed
};

// Names 01, 02, ... passing over every name that is not hopsuite's, the
// expectations file beside them (its text from `expectations` given the
// names; a package's problem.yaml instead, naming `seed`), all written in
// one go. Throws Trouble.
WrittenTests write_owned_tests(const OwnedTests& where, const std::vector<NewTest>& tests, std::uint64_t seed,
                               const std::function<std::string(const std::vector<std::string>& names)>& expectations);

}  // namespace hopsuite::package
