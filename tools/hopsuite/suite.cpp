/*
 * Looks programs up in the registry, runs one in memory and decides whether two outcomes count as
 * equal. A run becomes an Outcome, expected_of() turns the reference's outcome into what a given
 * program must write, and same() compares the two by bytes or tokens. exemption() comes before
 * that comparison: a non-empty reason means the program is not held to the input.
 */
#include "suite.hpp"

#include "text.hpp"

namespace hopsuite {

const Program* program_named(std::string_view name) { return hop::solvers::find_program(name); }

const Program& reference_program() { return *program_named(kReference); }

std::string role_name(Role role) { return role == Role::reference ? "reference" : "variant"; }

std::string program_list() {
  std::string s;
  for (const Program& p : hop::solvers::all_programs()) {
    if (!s.empty()) s += ", ";
    s += p.name;
  }
  return s;
}

Outcome run_in_memory(const Program& p, std::string_view input) {
  Outcome o;
  o.kind = hop::run_in_memory(p.entry, input, o.out, o.reason) ? OutcomeKind::answer
                                                               : OutcomeKind::failure;
  return o;
}

// Two failures are equal whatever their reasons, and a failure never equals an answer; output is
// compared only when both runs answered.
bool same(const Outcome& a, const Outcome& b, Compare mode) {
  if (a.ok() != b.ok()) return false;
  if (!a.ok()) return true;
  if (mode == Compare::exact) return a.out == b.out;
  return split_tokens(a.out) == split_tokens(b.out);
}

std::string compare_name(Compare mode) { return mode == Compare::exact ? "exact bytes" : "tokens"; }

// Only two programs have a limit, and it is waived once k reaches n: with a limit of 20, n = 25 is
// run for k = 25 but not for k = 10.
bool worth_running(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits) {
  std::int64_t limit = INT64_MAX;
  if (program == "subsettable") limit = limits.subset_max_n;
  if (program == "lexorders") limit = limits.order_max_n;
  return facts.n <= limit || facts.k >= facts.n;
}

std::string exemption(std::string_view program, const InputFacts& facts,
                      const ReferenceLimits& limits) {
  if (!worth_running(program, facts, limits)) {
    // Only subsettable and lexorders can get here, as the others have no limit to exceed.
    const std::int32_t limit = program == "subsettable" ? limits.subset_max_n : limits.order_max_n;
    return "skipped: n = " + std::to_string(facts.n) + " > " + std::to_string(limit);
  }
  if (program == "depthcheck" && !facts.unit_weights) return "not held: weights not all 1";
  return "";
}

Outcome expected_of(std::string_view program, const Outcome& reference) {
  if (program != "depthcheck" || !reference.ok()) return reference;
  Outcome o = reference;
  // depthcheck answers only whether a path exists, so a reference output of "7\n" becomes "1\n"
  // while "-1\n" stays.
  o.out = reference.out == "-1\n" ? "-1\n" : "1\n";
  return o;
}

const std::vector<Kinship>& kinships() {
  // Static, so the pointers kinship_of() hands out into this table stay valid after the call.
  static const std::vector<Kinship> all = {
      {"hopheap-bare", "hopheap", true},
      {"hopsweep-bare", "hopsweep", true},
      {"gatescan-blankfill", "gatescan-allsources", false},
  };
  return all;
}

const Kinship* kinship_of(std::string_view program) {
  for (const Kinship& k : kinships()) {
    if (k.program == program) return &k;
  }
  return nullptr;
}

std::string bin_folder(const std::string& option) { return option.empty() ? own_folder() : option; }

std::string executable_path(const std::string& folder, std::string_view program) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += program;
  return path;
}

}  // namespace hopsuite
