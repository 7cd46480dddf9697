// The answer writer: collects the one answer of a run, which the program's
// main then writes to standard output.
#pragma once

#include <cstdint>
#include <string>

namespace hop {

enum class LineEnd : bool { no = false, yes = true };

class Writer {
 public:
  void write_answer(std::int32_t value, LineEnd line_end);
  void write_answer(std::int64_t value, LineEnd line_end);
  const std::string& text() const { return text_; }
  bool written() const { return written_; }

 private:
  std::string text_;
  bool written_ = false;
};

inline void write_answer(Writer& out, std::int32_t value, LineEnd line_end) {
  out.write_answer(value, line_end);
}
inline void write_answer(Writer& out, std::int64_t value, LineEnd line_end) {
  out.write_answer(value, line_end);
}

}  // namespace hop
