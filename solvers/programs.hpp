// The table of programs as C++: one constexpr row per program and per
// relation between programs, built from programs.def.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "hop/program.hpp"

namespace hop::solvers {

enum class Role { reference, variant };

// The solvers a program is grouped with.
enum class Family { heap, sweep, threshold, depth, exhaustive, walk };

// How a program's time and memory grow with the header; each method's costs
// and limits are its row of traits in meaning.hpp.
enum class Method {
  heap_bottleneck,  // (k + 1) x n table, frontier of hop states
  heap_total,       // the same with 64-bit sums; negative sums re-expand
  sweep,            // k passes over m edges, two rows of n
  threshold_topo,   // edge arrays, lists, in-degrees, one probe per bisection step
  threshold_index,  // the same without in-degrees
  depth,            // lists of heads, in-degrees, one pass
  subset_table,     // 2^n x n table
  orderings,        // (n - 1)! orderings against an ordered map
  greedy_walk,      // sorted lists, min(k, n) steps
};

struct Program {
  std::string_view name{};
  Entry entry = nullptr;
  Role role = Role::variant;
  bool line_end = false;
  Family family = Family::heap;
  Method method = Method::heap_bottleneck;
  std::int32_t max_n = 0;  // the workbench skips it beyond this n (0: never)
  std::string_view bench_input{};
};

// Where a relation between two programs holds (decided by applies() in
// meaning.hpp). Every case but `always` lies inside the data model: n >= 1,
// m >= 0, k >= 0, vertex numbers 1..n.
enum class When {
  always,              // every input, malformed ones included
  walks_model,         // the data model
  acyclic_model,       // the data model, acyclic, every weight below INF
  simple_paths_model,  // the data model, every weight below INF
  unit_acyclic,        // the data model, acyclic, every weight 1
  unit_acyclic_hops,   // unit_acyclic with k >= 1
  increasing_edges,    // the data model, every edge from a lower to a higher
                       // number, weights 0..INF-1, k >= 1
};

// How the two outcomes agree (decided by agree() in meaning.hpp).
enum class Agreement {
  identical,      // the same bytes, or the same failure
  line_end_only,  // `with` writes the same answer followed by "\n", or fails the same way
  same_answer,    // both answer, with the same digits
  walk_exists,    // both answer; `program` writes 1 exactly when `with` writes anything but -1
};

struct Relation {
  std::string_view program;
  std::string_view with;
  When when;
  Agreement agreement;
};

#define HOP_PROGRAM(name, entry, role, line_end, family, method, max_n, bench) \
  void entry(Reader& in, Writer& out);
#define HOP_REFERENCE_ANSWER(name)
#define HOP_RELATION(program, with, when, agreement)
#include "solvers/programs.def"
#undef HOP_PROGRAM
#undef HOP_REFERENCE_ANSWER
#undef HOP_RELATION

inline constexpr Program kPrograms[] = {
#define HOP_PROGRAM(name_, entry_, role_, line_end_, family_, method_, max_n_, bench_)                  \
  Program{.name = name_, .entry = entry_, .role = Role::role_, .line_end = line_end_,                \
          .family = Family::family_, .method = Method::method_, .max_n = max_n_, .bench_input = bench_},
#define HOP_REFERENCE_ANSWER(name)
#define HOP_RELATION(program, with, when, agreement)
#include "solvers/programs.def"
#undef HOP_PROGRAM
#undef HOP_REFERENCE_ANSWER
#undef HOP_RELATION
};

inline constexpr Relation kRelations[] = {
#define HOP_PROGRAM(name, entry, role, line_end, family, method, max_n, bench)
#define HOP_REFERENCE_ANSWER(name)
#define HOP_RELATION(program_, with_, when_, agreement_) \
  Relation{program_, with_, When::when_, Agreement::agreement_},
#include "solvers/programs.def"
#undef HOP_PROGRAM
#undef HOP_REFERENCE_ANSWER
#undef HOP_RELATION
};

inline constexpr std::string_view kReferenceAnswer =
#define HOP_PROGRAM(name, entry, role, line_end, family, method, max_n, bench)
#define HOP_REFERENCE_ANSWER(name) name
#define HOP_RELATION(program, with, when, agreement)
#include "solvers/programs.def"
#undef HOP_PROGRAM
#undef HOP_REFERENCE_ANSWER
#undef HOP_RELATION
    ;

// All programs, references first.
constexpr std::span<const Program> all_programs() { return kPrograms; }
constexpr std::span<const Relation> relations() { return kRelations; }

constexpr const Program* find_program(std::string_view name) {
  for (const Program& p : kPrograms) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// The programs of one family, in table order (at most all of them).
struct FamilyList {
  std::array<const Program*, std::size(kPrograms)> items{};
  std::size_t size = 0;
  const Program* const* begin() const { return items.data(); }
  const Program* const* end() const { return items.data() + size; }
};
constexpr FamilyList family(Family f) {
  FamilyList list;
  for (const Program& p : kPrograms) {
    if (p.family == f) list.items[list.size++] = &p;
  }
  return list;
}

// The table holds together: unique names, every relation between two
// programs of the table, the reference answer a reference solver.
namespace table_checks {
constexpr bool names_unique() {
  for (std::size_t i = 0; i < std::size(kPrograms); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (kPrograms[i].name == kPrograms[j].name) return false;
    }
  }
  return true;
}
// By index, not by pointer: a sanitizer build does not fold pointer tests
// into constants.
constexpr std::size_t index_of(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kPrograms); ++i) {
    if (kPrograms[i].name == name) return i;
  }
  return std::size(kPrograms);
}
constexpr bool relations_known() {
  for (const Relation& r : kRelations) {
    if (index_of(r.program) == std::size(kPrograms) || index_of(r.with) == std::size(kPrograms) ||
        r.program == r.with) {
      return false;
    }
  }
  return true;
}
constexpr bool reference_answer_is_reference() {
  const std::size_t i = index_of(kReferenceAnswer);
  return i < std::size(kPrograms) && kPrograms[i].role == Role::reference;
}
static_assert(names_unique(), "two rows of programs.def share a name");
static_assert(relations_known(), "a relation in programs.def names an unknown program");
static_assert(reference_answer_is_reference(), "the reference answer must be a reference solver");
}  // namespace table_checks

}  // namespace hop::solvers
