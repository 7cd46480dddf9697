/*
 * Keeps one fixed table pairing each program's name with its entry function, role and line-end
 * flag. Lookups scan it front to back, and both functions expose the same constant rows, so
 * results stay valid for the whole run and are never freed.
 */
#include <algorithm>
#include <array>

#include "solvers.hpp"

namespace hop::solvers {

namespace {

// Change the size along with the rows: an extra row fails to compile, a missing one leaves a row
// with an empty name and null entry.
constexpr std::array<Program, 15> kPrograms{{
    {"hopheap", hopheap, Role::reference, true},
    {"hopsweep", hopsweep, Role::reference, true},
    {"subsettable", subsettable, Role::reference, true},
    {"lexorders", lexorders, Role::reference, true},
    {"depthcheck", depthcheck, Role::reference, true},
    {"hopheap-bare", hopheap_bare, Role::variant, false},
    {"hopheap-total", hopheap_total, Role::variant, false},
    {"hopsweep-bare", hopsweep_bare, Role::variant, false},
    {"gatescan-capped", gatescan_capped, Role::variant, false},
    {"gatescan-fewest", gatescan_fewest, Role::variant, false},
    {"gatescan-allsources", gatescan_allsources, Role::variant, false},
    {"gatescan-shortfall", gatescan_shortfall, Role::variant, false},
    {"gatescan-blankfill", gatescan_blankfill, Role::variant, false},
    {"gatescan-indexorder", gatescan_indexorder, Role::variant, false},
    {"cheapfirst", cheapfirst, Role::variant, false},
}};

}  // namespace

std::span<const Program> all_programs() { return kPrograms; }

const Program* find_program(std::string_view name) {
  const auto it = std::find_if(kPrograms.begin(), kPrograms.end(),
                               [&](const Program& p) { return p.name == name; });
  return it == kPrograms.end() ? nullptr : &*it;
}

}  // namespace hop::solvers
