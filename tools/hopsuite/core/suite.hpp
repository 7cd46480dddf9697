// What the workbench knows about the fifteen programs: where the executables
// are, how to run them in memory, when a reference solver is held to an
// input, and how an answer is compared with the reference answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/core/outcome.hpp"
#include "hopsuite/core/executables.hpp"
#include "solvers/meaning.hpp"
#include "solvers/solvers.hpp"

namespace hopsuite {

using hop::solvers::Program;
using hop::solvers::Role;

inline constexpr std::string_view kReference = hop::solvers::kReferenceAnswer;

// Every program by name; a name that is not one of the fifteen gives nullptr.
const Program* program_named(std::string_view name);
const Program& reference_program();
// Its place in the table of programs.
std::size_t reference_index();
std::string role_name(Role role);
std::string program_list();  // "hopheap, hopsweep, ..."

// A program run in memory through its entry function (hop::run_in_memory),
// as an Outcome: answer or failure only.
Outcome outcome_in_memory(const Program& p, std::string_view input);

// exact: the bytes must be equal; tokens: the whitespace-separated tokens.
// Two runs without an answer count as equal, an answer and a non-answer never.
enum class Compare { exact, tokens };
bool same(const Outcome& a, const Outcome& b, Compare mode);
std::string compare_name(Compare mode);
// As the options spell it: "exact" or "tokens".
Compare compare_named(std::string_view option);

// The input features that decide which reference solvers apply.
struct InputFacts {
  std::int64_t n = -1;              // -1 when unknown
  std::int64_t k = INT64_MAX;       // INT64_MAX when unknown
  bool unit_weights = false;
};

// The exhaustive methods' limits, by default the table's.
struct ReferenceLimits {
  std::int32_t subset_max_n = hop::solvers::max_n(hop::solvers::Method::subset_table);  // 2^n rows of n entries
  std::int32_t order_max_n = hop::solvers::max_n(hop::solvers::Method::orderings);      // (n - 1)! orderings
};

// How the table relates a program to the reference answer (nullptr: not at all).
const hop::solvers::Relation* relation_to_reference(std::string_view program);

// A reference solver that only says whether a walk exists (its 1 stands for
// any other answer than -1).
bool answers_existence(std::string_view program);

// A reference solver held to the reference answer on unit weights only.
bool held_on_unit_weights_only(std::string_view program);

// Whether running the program on the input is practical at all: programs
// with a size limit are skipped beyond it (unless the hop-count guard answers
// at once).
bool worth_running(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits);
// The size limit that applies to `program` (INT64_MAX: none).
std::int64_t size_limit(std::string_view program, const ReferenceLimits& limits);
// Whether worth_running depends on the input at all (a size limit applies).
bool size_limited(std::string_view program, const ReferenceLimits& limits);

// The condition of its relation to the reference answer that a valid input
// with these facts does not meet, in words ("weights not all 1"); empty when
// it is met or there is no relation.
std::string_view unmet_condition(std::string_view program, const InputFacts& facts);

// Empty when the reference solver `program` must agree with hopheap on a
// valid input with these facts; otherwise why it is not held to it.
std::string exemption(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits);

// What a reference solver that is held to an input must write, given
// hopheap's outcome. One that answers whether a walk exists writes 1 for any
// answer of hopheap other than -1 (hopheap writes 0 when k = 0).
Outcome expected_of(std::string_view program, const Outcome& reference);

// The facts no test can change: the table's relations that hold always.
struct Kinship {
  std::string_view program;
  std::string_view twin;
  bool line_end_only;  // differs from the twin only by the missing line end
};
const Kinship* kinship_of(std::string_view program);
const std::vector<Kinship>& kinships();

// Judges one program against hopheap: one of the fifteen (hunt, killset), or
// a program from outside the table (a setter's solution, hunt), which is
// held to hopheap's answer as it stands.
class Judge {
 public:
  Judge(const Program& target, Compare mode) : target_(&target), mode_(mode) {}
  explicit Judge(Compare mode) : mode_(mode) {}
  // Whether the judged program is one of the fifteen; target() only then.
  bool in_table() const { return target_ != nullptr; }
  const Program& target() const { return *target_; }
  Compare mode() const { return mode_; }
  bool is_reference() const { return target_ && target_->role == Role::reference; }

  // True when the program's outcome is not what the reference outcome implies.
  bool differs(const Outcome& reference, const Outcome& got) const {
    return !same(is_reference() ? expected_of(target_->name, reference) : reference, got, mode_);
  }

 private:
  const Program* target_ = nullptr;
  Compare mode_;
};

// Where the executables live: --bin, or the folder of hopsuite itself.
std::string bin_folder(const std::string& option);
std::string executable_path(const std::string& folder, std::string_view program);

}  // namespace hopsuite
