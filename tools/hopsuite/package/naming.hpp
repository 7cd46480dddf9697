// How a test folder names its tests, in one place: which files are tests
// and which their answers, the order of names, the name of a missing answer
// file, and the names of a new test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/package/package.hpp"

namespace hopsuite::package {

// How a folder names its tests: prefix, number zero-padded to `width`
// digits, suffix ("01.in" / "01.ans", "test7.in" / "test7.out").
struct TestNaming {
  std::string prefix;
  std::size_t width = 2;
  std::string input_suffix = ".in";
  std::string answer_suffix = ".ans";

  std::string input_name(std::uint64_t number) const;
  std::string answer_name(std::uint64_t number) const;
  // The number in an input or answer name of this naming, written with any
  // number of digits ("7.in" and "007.in" are both 7).
  std::optional<std::uint64_t> number_of(std::string_view name) const;
};

// The naming most of the folder's inputs (NAME.in ending in digits) follow:
// the most common prefix, padded to the widest zero-padded number, answers
// in .ans unless the folder's answers are .out files. 01.in / 01.ans for a
// folder without numbered inputs.
TestNaming naming_of(const std::vector<std::string>& names);

// The number after the largest one the folder uses in `naming`, moved on
// until neither its input nor its answer name is taken.
std::uint64_t next_free_number(const std::vector<std::string>& names, const TestNaming& naming);

// Both at once for a folder on disk: its naming and the next free number.
struct FreeTest {
  TestNaming naming;
  std::uint64_t number = 1;
  std::string input_name() const { return naming.input_name(number); }
  std::string answer_name() const { return naming.answer_name(number); }
};
FreeTest next_free_test(const std::string& dir);

// "2" < "10" < "a": digit runs compare by value.
bool natural_less(std::string_view a, std::string_view b);

// The test a file of a folder starts: NAME.in, or a numbered file NN. None
// for any other file.
std::optional<std::string> test_name_of(std::string_view file);

// The answer files a test's input may have, in the order they are taken:
// NAME.ans then NAME.out for NAME.in; NN.a for NN.
std::vector<std::string> answer_candidates(const std::string& input);

// The answer file a test without one should have.
std::string expected_answer_file(const TestFiles& t);

// The names of the next new test: the folder's own style, width and
// extension, the first number after its tests whose two names are both free.
struct NewNames {
  std::string input, answer;
};
NewNames next_names(const Package& folder, const std::vector<std::string>& taken);

// A package's group folder: NN.in, NN.ans and NN.yaml, NN after the largest
// number any file of the folder starts with (never 02.in beside
// 02-planted.in), at least two digits or as wide as the folder's own.
struct PackageNames {
  std::string stem;  // "05"
  std::string input() const { return stem + ".in"; }
  std::string answer() const { return stem + ".ans"; }
  std::string description() const { return stem + ".yaml"; }
};
PackageNames next_package_names(const std::string& dir);

}  // namespace hopsuite::package
