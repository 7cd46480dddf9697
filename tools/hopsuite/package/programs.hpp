// The programs a package holds besides its solutions: its input validators
// and its checker (output validator). Found here, not run: they are the
// setter's programs, which only the supervised runner starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hopsuite::package {

enum class ProgramKind { input_validator, checker };

// How a program says its verdict: the open format's exit codes (42 yes,
// 43 no) or testlib's (0 yes; a checker's 1 wrong answer, 2 presentation
// error, 3 its own failure, 7 partial points).
enum class Convention { open_format, testlib };

struct PackageProgram {
  ProgramKind kind = ProgramKind::input_validator;
  Convention convention = Convention::open_format;
  std::string path;  // relative to the package: a file or a folder
  std::string name;  // what a map of input_validator_args names it by: the file's stem or the folder's name
  std::optional<std::string> not_run{};  // why hopsuite does not run it
  // Polygon: the files compiled beside its source (files/resources), relative to the package.
  std::vector<std::string> resources{};
};

// Arguments for a package's programs as a group's or a test's settings give
// them: for every program (name empty), or for the one named.
using ProgramArgs = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The arguments `program` gets from `args`: its own entry, else the one for
// every program, else none.
std::vector<std::string> args_for(const ProgramArgs& args, std::string_view program);

// The open format's input_validators/ (legacy input_format_validators/)
// and output_validator/ (legacy output_validators/) of the package at
// `root` (canonical: `canonical`). A folder program is one entry; .ctd and
// .viva files are listed with the reason they are not run. Faults (a
// validator folder that leaves the package, two checkers) go to `faults`.
std::vector<PackageProgram> find_open_programs(const std::string& root, const std::filesystem::path& canonical,
                                               std::vector<std::string>& faults);

// The open format's data/invalid_input/ cases: NAME.in files at any depth,
// relative to the package, in order.
std::vector<std::string> find_invalid_inputs(const std::string& root, const std::filesystem::path& canonical);

std::string_view program_kind_name(ProgramKind k);  // "input validator", "checker"

}  // namespace hopsuite::package
