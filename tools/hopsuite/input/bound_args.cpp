// A group's validator arguments, read as hopsuite's own bound options.
#include "hopsuite/input/bound_args.hpp"

#include <algorithm>
#include <charconv>

#include "hopsuite/core/text.hpp"

namespace hopsuite::input {

namespace {

// A 32-bit decimal integer, an optional minus sign and digits, nothing else.
std::optional<std::int32_t> int32_of(std::string_view s) {
  if (s.empty() || s == "-") return std::nullopt;
  const std::size_t digits = s[0] == '-' ? 1 : 0;
  if (!std::all_of(s.begin() + static_cast<std::ptrdiff_t>(digits), s.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A string of digits can still be too big: 2147483648 makes from_chars report an error, so it is
  // refused instead of wrapping.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Gives a pointer to the member, so the parser can store any numeric option through one
// assignment; null means the name is no such option.
std::optional<std::int32_t> BoundArgs::*value_option(std::string_view name) {
  if (name == "--max-n") return &BoundArgs::max_n;
  if (name == "--max-m") return &BoundArgs::max_m;
  if (name == "--min-k") return &BoundArgs::min_k;
  if (name == "--max-k") return &BoundArgs::max_k;
  if (name == "--min-weight") return &BoundArgs::min_weight;
  if (name == "--max-weight") return &BoundArgs::max_weight;
  return nullptr;
}

bool BoundArgs::*flag_option(std::string_view name) {
  if (name == "--allow-cycles") return &BoundArgs::allow_cycles;
  if (name == "--strict") return &BoundArgs::strict;
  return nullptr;
}

}  // namespace

// Bad words are collected in `unknown` and `errors` while parsing goes on. When an option is
// repeated the last well-formed value wins, since a malformed one leaves the field as it was.
BoundArgs parse_bound_args(std::string_view text) {
  BoundArgs args;
  const std::vector<std::string_view> words = split_tokens(text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // Only a word starting with "--" is split at its first '='; without one, npos makes `name` the
    // whole word.
    const std::size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string_view::npos;
    const std::string_view name = word.substr(0, eq);
    if (const auto flag = flag_option(name)) {
      if (eq != std::string_view::npos) {
        args.errors.push_back(std::string(name) + " takes no value, got " + std::string(word));
      } else {
        args.*flag = true;
      }
      continue;
    }
    const auto option = value_option(name);
    if (!option) {
      args.unknown.emplace_back(word);
      continue;
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      // "--max-n=" gives an empty value here, which int32_of refuses.
      value = word.substr(eq + 1);
    } else if (i + 1 < words.size() && words[i + 1].rfind("--", 0) != 0) {
      // The value's word is consumed with its option. In "--max-n --strict" the next word is left
      // alone, so --max-n is an error and --strict still counts, while "-5" has one dash and is
      // taken as a value.
      value = words[++i];
    } else {
      args.errors.push_back(std::string(name) + " needs a value");
      continue;
    }
    if (const auto number = int32_of(value)) {
      args.*option = *number;
    } else {
      args.errors.push_back(std::string(name) + " needs a 32-bit integer, got \"" + std::string(value) + "\"");
    }
  }
  return args;
}

// An absent option keeps the base bound, and a looser one changes nothing: with a base max_n of
// 100, 500 stays 100 and 50 gives 50. The result may have a minimum above its maximum, which is
// not checked here.
Bounds narrowed(const Bounds& base, const BoundArgs& args) {
  Bounds b = base;
  if (args.max_n) b.max_n = std::min(b.max_n, *args.max_n);
  if (args.max_m) b.max_m = std::min(b.max_m, *args.max_m);
  if (args.min_k) b.min_k = std::max(b.min_k, *args.min_k);
  if (args.max_k) b.max_k = std::min(b.max_k, *args.max_k);
  if (args.min_weight) b.min_weight = std::max(b.min_weight, *args.min_weight);
  if (args.max_weight) b.max_weight = std::min(b.max_weight, *args.max_weight);
  // Flags can only be switched on: no argument clears one that `base` sets.
  b.allow_cycles = b.allow_cycles || args.allow_cycles;
  b.strict = b.strict || args.strict;
  return b;
}

}  // namespace hopsuite::input
