// The answer writer (hop/writer.hpp).
#include <charconv>
#include <stdexcept>

#include "hop/writer.hpp"

namespace hop {

namespace {

template <class Int>
void append(std::string& text, Int value, LineEnd line_end) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and its error code needs no check.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
  if (line_end == LineEnd::yes) text.push_back('\n');
}

}  // namespace

void Writer::write_answer(std::int32_t value, LineEnd line_end) {
  // Thrown before the text is touched, so the first answer stays intact.
  if (written_) throw std::logic_error("the answer was written twice");
  append(text_, value, line_end);
  written_ = true;
}

void Writer::write_answer(std::int64_t value, LineEnd line_end) {
  if (written_) throw std::logic_error("the answer was written twice");
  append(text_, value, line_end);
  // Set last: if appending throws, written() stays false.
  written_ = true;
}

}  // namespace hop
