// A problem's text form, exactly as the programs read it.
#include "hopsuite/input/problem.hpp"

#include <charconv>

namespace hopsuite::input {

namespace {

void append_number(std::string& out, std::int64_t value, char after) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room and its error code needs no check.
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
  out.push_back(after);
}

}  // namespace

// Adds to what `out` already holds and never clears it. m is taken from the edge list, so the
// header always matches the lines below it.
void append_text(std::string& out, const Problem& p) {
  append_number(out, p.n, ' ');
  append_number(out, static_cast<std::int64_t>(p.edges.size()), ' ');
  append_number(out, p.k, '\n');
  for (const Triple& e : p.edges) {
    append_number(out, e.u, ' ');
    append_number(out, e.v, ' ');
    append_number(out, e.w, '\n');
  }
}

std::string to_text(const Problem& p) {
  std::string out;
  append_text(out, p);
  return out;
}

bool unit_weights(const Problem& p) {
  for (const Triple& e : p.edges) {
    if (e.w != 1) return false;
  }
  return true;
}

}  // namespace hopsuite::input
