// The package's own input validators and checker, audited as the variants
// are: run on every test and held to hopsuite's own validator, probed with
// inputs hopsuite proves invalid (or valid, at the bounds), and the checker
// held to right and wrong outputs it knows. They are the setter's programs:
// built and run like the setter's solutions, supervised and walled off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hopsuite/audit/model.hpp"
#include "hopsuite/audit/schedule.hpp"
#include "hopsuite/solutions/solution.hpp"

namespace hopsuite::audit {

// The package's programs made runnable (or why not), in the folder's order.
struct BuiltProgram {
  ProgramReport report;                     // program, built or not_run
  std::optional<solutions::Solution> runnable;
};

struct PackagePrograms {
  std::vector<BuiltProgram> programs;
  Limits limits;     // each run of one
  unsigned jobs = 1;  // runs at once
  std::string root;  // the package's folder
  const BuiltProgram* checker() const;
};

// Builds every program of the package (a failed build is a fault of the
// package, in `faults`). Throws nothing for the setter's programs' own
// failures.
PackagePrograms build_package_programs(const package::Package& folder, const std::string& cache_dir, const Limits& limits,
                                       unsigned jobs, std::vector<std::string>& faults);

// Sets Run::checker on every answer of the setter's solutions where the
// package has a checker (Options::before_judging calls it).
void check_solution_answers(const PackagePrograms& programs, const package::Package& folder, Report& report);

// Runs the validators on every test, on the probes of each group and on
// the data/invalid_input cases, and the checker on right and wrong outputs
// of every test; fills Report::package_programs. Holes fail the audit.
void audit_package_programs(const PackagePrograms& programs, const package::Package& folder, const Options& options,
                            Report& report);

// The right outputs (valid: true) and the wrong ones a checker is held to
// on a test whose answer is `answer` (its tokens), with the variants'
// differing answers (name, output) and how answers are compared. Each with
// what it is ("reference + 1", "empty output", "hopdepth's answer").
struct OutputProbe {
  std::string what;
  std::string output;
  bool right = false;
};
std::vector<OutputProbe> output_probes(const std::string& answer, Compare compare,
                                       const std::vector<std::pair<std::string, std::string>>& variant_answers);

}  // namespace hopsuite::audit
