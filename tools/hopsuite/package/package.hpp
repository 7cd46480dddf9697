// What a setter hands in, read once: a folder of tests (flat, the open
// problem package format or a Polygon-style package) or inputs named one by
// one, with what a package says beyond its tests: limits and timing rules,
// its submissions and what each expects, its own validators and checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/input/bound_args.hpp"
#include "hopsuite/package/programs.hpp"
#include "hopsuite/solutions/expectation.hpp"

namespace hopsuite::package {

// What is audited: a setter's folder of tests with answer files, or input
// files named one by one (hopsuite run).
enum class Mode { folder, listed };

// How the tests of a folder are laid out: a flat folder of tests, a package
// in the open problem package format (problem.yaml, data/sample, data/secret)
// or a Polygon-style package (problem.xml).
enum class Layout { flat, package, polygon };
std::string_view layout_name(Layout l);  // "flat", "package", "polygon"

// One test: file names relative to the folder (listed inputs: paths as given).
struct TestFiles {
  std::string name;                  // "01" for 01.in or 01; "secret/group1/03" or "tests/03" in a package
  std::string input;                 // "01.in", "01", "data/secret/group1/03.in", "tests/03"
  std::optional<std::string> answer; // "01.ans", "01.out" or "01.a"; none when missing
  std::string group{};               // "" for none; "sample", "secret", "secret/group1"; Polygon's group
  bool sample = false;
  std::string points{};              // Polygon: its points attribute as written; "" for none
  // Its own NAME.yaml's arguments for the package's validators and checker,
  // which replace its group's; none when it sets none.
  std::optional<ProgramArgs> validator_args{};
  std::optional<std::vector<std::string>> checker_args{};
};

// A group of tests in a package, with the bounds its validator arguments narrow.
struct Group {
  std::string name;       // as TestFiles::group
  std::string args;       // its input_validator_args as written ("" for none)
  std::string args_from;  // the file they were read from, relative to the folder
  input::BoundArgs narrowing;    // what hopsuite understood of them, and the words it did not
  ProgramArgs validator_args{};   // the same words as the package's validators get them
  std::vector<std::string> checker_args{};  // its output_validator_args
};

// A setter's solution a package lists, and what it expects.
struct Submission {
  std::string path;                  // relative to the folder
  solutions::Expectation expected{};  // no name when none could be found
  bool supported = true;
  std::string why_not;  // when not supported
  // As submissions.yaml sets them; none: by the file's extension.
  std::optional<std::string> language{}, entrypoint{};
};

// A Polygon test whose files the export leaves out: its input made by a
// generator (cmd), or in the package (cmd empty), its answer made by the
// main solution unless the package has it.
struct TestToMake {
  TestFiles files;        // name and input as the path pattern gives them; answer only when in the package
  std::string cmd;        // "gen 10 20 3": a generator among files/executables and its arguments
  std::int64_t index = 0;  // its number in the testset
  std::size_t position = 0;  // how many tests of Package::tests come before it
};

// Which rules of timing a package follows: problem.yaml's
// problem_format_version 2025-09 (or the 2023-07 draft), or the legacy ones.
enum class FormatVersion { legacy, current };

// The margins around a time limit where a package sets none: the current
// rules (ac_to_time_limit, time_limit_to_tle, the resolution of a suggested
// limit) and the legacy ones (time_multiplier, time_safety_margin, whole seconds).
struct TimingRules {
  double ac_to_time_limit, time_limit_to_tle, resolution;
};
inline constexpr TimingRules kCurrentTiming{2.0, 1.5, 1.0};
inline constexpr TimingRules kLegacyTiming{5.0, 2.0, 1.0};

// A setter's folder of tests as hopsuite reads it, once, whatever its layout:
// its tests and groups, the faults of the package, and what a package says
// beyond its tests (read by the layouts that have them).
struct Package {
  Mode mode = Mode::folder;
  Layout layout = Layout::flat;
  std::string path;                  // as given; empty for listed inputs
  std::vector<TestFiles> tests;      // natural order of names (lexicographic in a package), or as listed
  std::vector<std::string> ignored;  // files that are not tests
  std::vector<Group> groups;         // in order of their first test
  std::vector<std::string> errors;   // faults of the package itself (an .ans without .in, a missing listed file)
  std::optional<double> time_limit_seconds;
  std::optional<std::int64_t> memory_limit_bytes;
  std::optional<double> ac_to_time_limit, time_limit_to_tle, time_resolution;
  FormatVersion version = FormatVersion::legacy;
  std::optional<double> time_multiplier, time_safety_margin;  // legacy
  std::vector<Submission> submissions;  // sorted by path
  // Polygon-style: the testset's path patterns and how many tests it lists.
  std::string input_pattern, answer_pattern;
  std::int64_t test_count = 0;
  // Polygon-style: the tests to make, the files compiled with generators
  // (files/resources) and the generators (files/executables' sources), the
  // main solution; all paths relative to the folder.
  std::vector<TestToMake> to_make;
  std::vector<std::string> resources, generators;
  std::string main_solution;
  // The package's input validators and checker, and the open format's
  // data/invalid_input cases (relative to the folder).
  std::vector<PackageProgram> programs;
  std::vector<std::string> invalid_inputs;
};

// The group of that name; none when the package has no such group.
const Group* group_named(const Package& p, std::string_view name);

}  // namespace hopsuite::package
