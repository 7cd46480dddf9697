// The reader on long generated streams: every spelling, across chunk
// boundaries, from memory and from a file, and malformed tokens anywhere.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hop/contract.hpp"

namespace hop {
namespace {

struct Stream {
  std::string text;
  std::vector<std::int32_t> values;
};

// Many numbers in varied spellings, long enough to cross buffer boundaries
// at arbitrary points inside tokens and whitespace runs.
rc::Gen<Stream> gen_stream() {
  return rc::gen::exec([] {
    Stream s;
    const int count = *rc::gen::inRange(1, 30000);
    static const char spaces[] = " \t\n\v\f\r";
    for (int i = 0; i < count; ++i) {
      const int ws = *rc::gen::inRange(0, 4) + (i > 0 ? 1 : 0);
      for (int j = 0; j < ws; ++j) s.text += spaces[*rc::gen::inRange(0, 6)];
      std::int64_t v;
      switch (*rc::gen::inRange(0, 4)) {
        case 0: v = *rc::gen::inRange<std::int64_t>(-9, 10); break;
        case 1: v = *rc::gen::inRange<std::int64_t>(-2147483648LL, 2147483648LL); break;
        case 2: v = *rc::gen::element<std::int64_t>(-2147483648LL, 2147483647LL, 0, 99999999, 100000000, -1000000000); break;
        default: v = *rc::gen::inRange<std::int64_t>(-99999, 100000); break;
      }
      std::string sign;
      if (v < 0) {
        sign = "-";
      } else if (*rc::gen::inRange(0, 5) == 0) {
        sign = "+";
      }
      const std::string zeros(static_cast<std::size_t>(*rc::gen::element(0, 0, 0, 1, 3, 12)), '0');
      const std::string token = sign + zeros + std::to_string(v < 0 ? -v : v);
      s.text += token;
      s.values.push_back(static_cast<std::int32_t>(v));
    }
    if (*rc::gen::arbitrary<bool>()) s.text += " trailing junk";
    return s;
  });
}

RC_GTEST_PROP(ReaderProperty, ReadsEverySpellingAcrossChunkBoundaries, ()) {
  const Stream s = *gen_stream();
  Reader in(s.text);
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    RC_ASSERT(in.next("x") == s.values[i]);
  }
}

RC_GTEST_PROP(ReaderProperty, FileDescriptorSourceMatchesMemory, ()) {
  const Stream s = *gen_stream();
  std::FILE* f = std::tmpfile();
  RC_ASSERT(f != nullptr);
  std::fwrite(s.text.data(), 1, s.text.size(), f);
  std::fflush(f);
  std::rewind(f);
  Reader in(fileno(f));
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    RC_ASSERT(in.next("x") == s.values[i]);
  }
  std::fclose(f);
}

RC_GTEST_PROP(ReaderProperty, AMalformedTokenAnywhereIsReportedAtItsOffset, ()) {
  const Stream s = *gen_stream();
  static const std::vector<std::string> bad = {
      "x", "-", "+", "1e5", "0x10", "12a", "--3", std::string("7\0", 2), "9999999999", "-2147483649",
      // The characters either side of the digits.
      ":", "5:", "/5", "1:2", "-/", "12345678:", "?"};
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, s.values.size());
  // Rebuild the text with the bad token in place of number `at`.
  std::string text = s.text;
  std::size_t pos = 0;
  {
    // Locate the start of token `at` by skipping `at` tokens.
    std::size_t tokens = 0;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (true) {
      while (space(text[i])) ++i;
      if (tokens == at) break;
      while (i < text.size() && !space(text[i])) ++i;
      ++tokens;
    }
    pos = i;
    std::size_t end = pos;
    while (end < text.size() && !space(text[end])) ++end;
    text.replace(pos, end - pos, *rc::gen::elementOf(bad));
    text.resize(std::min(text.size(), pos + 12));
    text += " 1";
  }
  Reader in(text);
  try {
    for (std::size_t i = 0; i <= at; ++i) in.next("x");
    RC_FAIL("no error");
  } catch (const Failure& e) {
    const std::string want = "number " + std::to_string(at + 1) + " (x) at byte " + std::to_string(pos) + " is ";
    RC_ASSERT(std::string(e.what()).rfind(want, 0) == 0u);
  }
}

}  // namespace
}  // namespace hop
