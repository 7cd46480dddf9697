// audit --fix: small tests, shaped like the folder, that kill the separable
// variants a folder lets survive, added under new names and never over a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"

namespace hopsuite::audit {

// The shape of the tests --fix makes: what the folder's tests and the bounds allow.
SmallBounds shape_of(const Report& report, const Bounds& bounds);

// A small acyclic test within `shape` on which `target` differs from the
// reference, every held reference agrees and the input is valid under
// `bounds`; in memory, then shrunk. None when the budget runs out.
std::optional<Problem> find_killer(std::string_view target, const SmallBounds& shape, const Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget);

// Writes one test as a unit (publish_unit): its answer, then its input,
// each a new file, so the input never shows without its answer; when the
// input cannot be written, the answer this call created is removed again
// while it holds what was written. Throws NameTaken or Trouble.
void write_test(const std::string& dir, const package::NewNames& names, std::string_view input, std::string_view answer);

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
  Bounds bounds;
  std::int64_t next_index = 0;  // Polygon: the number of the next test
};
Target target_of(const Folder& folder, const Bounds& base, const std::string& group);

// Sample tests are shown in the statement: new tests go into a package's
// data/sample only when `consent` says so. Throws Trouble otherwise.
void sample_needs_consent(const Folder& folder, const std::string& group, bool consent);

// Writes one test into `target` in the folder's naming, as one unit (see
// write_test_files), under the next number free when it is written: a
// package's test gets NN.yaml with a description naming what it kills and
// `by` (the command that added it); a Polygon test the <test> line to add
// to problem.xml. hunt --into and --fix both number their tests here.
Added add_test(const Folder& folder, Target& target, const std::string& input, const std::string& answer,
               const std::vector<std::string>& kills, std::string_view by);

struct FixResult {
  std::vector<Added> added;
  std::vector<std::string> not_found;  // survivors no test was found for
  std::vector<std::string> removed;    // leftovers of an interrupted run, removed first
  std::vector<std::string> leftover_notes;  // files named like leftovers but not provably ours, left alone
};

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
std::vector<std::string> leftover_notes(const Folder& folder);

// Finds, confirms with `confirm` (the real executables) and writes a test for
// every separable survivor of `report`, in the folder's layout: beside the
// tests of a flat folder; in a package's data/secret, or its group `group`
// ("group1" or "secret/group1") within that group's bounds. Throws Trouble
// when a write fails, or when the group is unknown or must be named.
FixResult fix(const Report& report, const Folder& folder, const Options& options, const Runner& confirm,
              const std::string& group = "");

// Audits only the tests `fixed` added and merges them into `report` (in the
// folder's order), judged again with the rest; records what was added and
// what was not found.
void merge_added(Report& report, const Folder& folder, const FixResult& fixed, const Options& options,
                 const Runner& runner);

}  // namespace hopsuite::audit
