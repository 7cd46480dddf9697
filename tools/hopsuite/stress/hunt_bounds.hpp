// The ranges hunt draws from, settled before the search: what the program
// judged can afford, and what a folder a found test goes into allows.
#pragma once

#include <string>

#include "hopsuite/core/suite.hpp"
#include "hopsuite/input/small_bounds.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite::stress {

// Refuses bounds no valid input meets, caps n at what the target's cost
// allows (target: one of the fifteen, or none for a setter's solution), and
// keeps to unit weights where only they hold it. Returns the notes on what
// was changed, a line each. Throws Trouble.
std::string settle_bounds(const Program* target, input::SmallBounds& b);

// A test added to a folder must be valid where it goes: the ranges drawn
// from narrowed to `target`, the bounds of `where` (in words). Weights not
// asked for (`weights_given` false) move into the target's; anything else
// that leaves nothing to draw is refused (Trouble). Returns a note on the
// ranges drawn from.
std::string fit_into(const input::Bounds& target, const std::string& where, bool weights_given, input::SmallBounds& b);

}  // namespace hopsuite::stress
