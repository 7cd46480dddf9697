// The naming rules of a test folder.
#include "hopsuite/package/naming.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "hopsuite/folder/owned_folder.hpp"

namespace hopsuite::package {

namespace {

// At most 18 digits, leading zeros included: the largest value, 10^18 - 1, fits in 64 bits, so the
// sum below cannot overflow.
std::optional<std::uint64_t> parse_digits(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Unlike parse_digits it sets no limit on length, so a name it accepts may still be too long to
// convert.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace


// `width` is a minimum: at width 2, 7 becomes "07" while 123 stays "123".
std::string TestNaming::input_name(std::uint64_t number) const {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits + input_suffix;
}

std::string TestNaming::answer_name(std::uint64_t number) const {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits + answer_suffix;
}

std::optional<std::uint64_t> TestNaming::number_of(std::string_view name) const {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  // Either suffix will do, so an answer without its input still counts as a used number. With
  // prefix "test", "test007.in" gives 7 and "test.in" none.
  for (const std::string& suffix : {input_suffix, answer_suffix}) {
    if (name.ends_with(suffix)) {
      if (auto n = parse_digits(name.substr(0, name.size() - suffix.size()))) return n;
    }
  }
  return std::nullopt;
}

// Inputs are counted by prefix, the largest group sets prefix and width, and then the answers of
// that prefix settle the suffix. 01.in, 02.in, 10.in and sample1.in give an empty prefix (three
// inputs against one) and width 2.
TestNaming naming_of(const std::vector<std::string>& names) {
  struct Seen {
    std::size_t inputs = 0;
    std::size_t padded_width = 0;
  };
  std::map<std::string, Seen> by_prefix;
  for (const std::string& name : names) {
    if (!name.ends_with(".in")) continue;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 3);
    std::size_t digits = 0;
    while (digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' && stem[stem.size() - 1 - digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 18) continue;
    Seen& s = by_prefix[std::string(stem.substr(0, stem.size() - digits))];
    ++s.inputs;
    // Only a leading zero proves padding: 10.in could belong to 9.in or to 09.in, so it leaves the
    // width alone.
    if (digits > 1 && stem[stem.size() - digits] == '0') s.padded_width = std::max(s.padded_width, digits);
  }
  TestNaming naming;
  if (by_prefix.empty()) return naming;
  auto best = by_prefix.begin();
  for (auto it = by_prefix.begin(); it != by_prefix.end(); ++it) {
    // On a tie the prefix that sorts first stays, since only a strictly larger count replaces it.
    if (it->second.inputs > best->second.inputs) best = it;
  }
  naming.prefix = best->first;
  naming.width = std::max<std::size_t>(best->second.padded_width, 1);
  std::size_t ans = 0, out = 0;
  for (const std::string& name : names) {
    if (name.rfind(naming.prefix, 0) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(naming.prefix.size());
    if (rest.ends_with(".ans") && parse_digits(rest.substr(0, rest.size() - 4))) ++ans;
    if (rest.ends_with(".out") && parse_digits(rest.substr(0, rest.size() - 4))) ++out;
  }
  naming.answer_suffix = out > ans ? ".out" : ".ans";
  return naming;
}

std::uint64_t next_free_number(const std::vector<std::string>& names, const TestNaming& naming) {
  std::uint64_t largest = 0;
  for (const std::string& name : names) {
    if (const auto n = naming.number_of(name)) largest = std::max(largest, *n);
  }
  const std::set<std::string> taken(names.begin(), names.end());
  // Starts past the largest number, so gaps are not filled; a folder without numbered files starts
  // at 1.
  std::uint64_t n = largest + 1;
  // Free only when no file of that test exists, under any answer name.
  const auto used = [&](std::uint64_t number) {
    const std::string input = naming.input_name(number);
    if (taken.count(input) || taken.count(naming.answer_name(number))) return true;
    // An answer under the other suffix blocks the number too. With 07.in, 07.ans and 08.out the
    // naming is .ans and the largest number 7, but 08.out rules out 8 and the result is 9.
    for (const std::string& answer : answer_candidates(input)) {
      if (taken.count(answer)) return true;
    }
    return false;
  };
  while (used(n)) ++n;
  return n;
}

FreeTest next_free_test(const std::string& dir) {
  // One listing serves both steps, so the number is free under the very names the naming came
  // from.
  const std::vector<std::string> names = folder::folder_names(dir);
  FreeTest t;
  t.naming = naming_of(names);
  t.number = next_free_number(names, t.naming);
  return t;
}

bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
      // A run of zeros alone has no other digit to find; min() turns that npos into the size, and
      // the value becomes an empty view, smaller than any other.
      const std::string_view tx = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      const std::string_view ty = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      // Without leading zeros the longer run is the larger number, so runs of any length compare
      // without being converted or overflowing.
      if (tx.size() != ty.size()) return tx.size() < ty.size();
      if (tx != ty) return tx < ty;
      // Equal values must still be ordered, or "7" and "07" would count as the same name: the one
      // with fewer digits comes first.
      if (x.size() != y.size()) return x.size() < y.size();
      i = ei;
      j = ej;
      continue;
    }
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}
std::optional<std::string> test_name_of(std::string_view file) {
  // The size check keeps a file called just ".in" from becoming a test with an empty name.
  if (file.size() > 3 && file.ends_with(".in")) return std::string(file.substr(0, file.size() - 3));
  if (all_digits(file)) return std::string(file);
  return std::nullopt;
}

// `input` must be a name that test_name_of accepts: anything not all digits loses its last three
// characters unchecked.
std::vector<std::string> answer_candidates(const std::string& input) {
  if (all_digits(input)) return {input + ".a"};
  const std::string stem = input.substr(0, input.size() - 3);
  return {stem + ".ans", stem + ".out"};
}

std::string expected_answer_file(const TestFiles& t) {
  if (t.answer) return *t.answer;
  // An input equal to the test's name marks the numbered style, where the file has no suffix: 07
  // gets 07.a, and 07.in gets 07.ans.
  return t.input == t.name ? t.name + ".a" : t.name + ".ans";
}

NewNames next_names(const Package& folder, const std::vector<std::string>& taken) {
  std::vector<std::string> names = folder::folder_names(folder.path);
  names.insert(names.end(), taken.begin(), taken.end());
  // The binary searches below need the merged list in order.
  std::sort(names.begin(), names.end());
  // One NAME.in test is enough to leave the numbered style, and a folder without tests does not
  // use it either.
  bool numbered = !folder.tests.empty();
  for (const TestFiles& t : folder.tests) numbered &= t.input == t.name;
  if (!numbered) {
    const TestNaming naming = naming_of(names);
    const std::uint64_t number = next_free_number(names, naming);
    return {naming.input_name(number), naming.answer_name(number)};
  }
  // Numbered files NN with NN.a: the same rule, without suffixes.
  std::size_t width = 1;
  std::uint64_t last = 0;
  for (const TestFiles& t : folder.tests) {
    // Longer names are passed over because std::stoull could throw on them.
    if (t.name.size() > 18) continue;
    if (t.name.size() > 1 && t.name[0] == '0') width = std::max(width, t.name.size());
    last = std::max<std::uint64_t>(last, std::stoull(t.name));
  }
  for (std::uint64_t number = last + 1;; ++number) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    NewNames n{digits, digits + ".a"};
    if (!std::binary_search(names.begin(), names.end(), n.input) &&
        !std::binary_search(names.begin(), names.end(), n.answer)) {
      return n;
    }
  }
}

PackageNames next_package_names(const std::string& dir) {
  const std::vector<std::string> names = folder::folder_names(dir);
  std::size_t width = 2;
  std::uint64_t last = 0;
  for (const std::string& name : names) {
    // Only the leading digits count, so 02-planted.in uses up 2 and the next stem is 03.
    const std::size_t digits = std::min(name.find_first_not_of("0123456789"), name.size());
    if (digits == 0 || digits > 18) continue;
    if (name[0] == '0') width = std::max(width, digits);
    last = std::max<std::uint64_t>(last, std::stoull(name.substr(0, digits)));
  }
  const auto taken = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  // The loop moves on until input, answer and description are all free, so a lone NN.yaml blocks
  // its number as well.
  for (std::uint64_t number = last + 1;; ++number) {
    std::string stem = std::to_string(number);
    if (stem.size() < width) stem.insert(0, width - stem.size(), '0');
    const PackageNames p{stem};
    if (!taken(p.input()) && !taken(p.answer()) && !taken(p.description())) return p;
  }
}

}  // namespace hopsuite::package
