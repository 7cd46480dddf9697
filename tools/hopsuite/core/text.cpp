// Small text helpers shared by the commands: quoting, tables, CSV and JSON.
#include "hopsuite/core/text.hpp"

#include <algorithm>

namespace hopsuite {

namespace {

// Renders bytes, tokens, tables and messages as text for a terminal, a shell, a CSV file or a
// report. No function keeps state between calls, but split_tokens returns views into the caller's
// text, which must outlive them. joined_tokens builds on split_tokens, and valid_utf8 steps
// through a text by the lengths utf8_sequence returns. Both quoting functions take their hex
// digits from this table.
constexpr char kHex[] = "0123456789abcdef";

}  // namespace

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string escaped(std::string_view bytes, std::size_t limit) {
  std::string s = "\"";
  // The limit counts input bytes, not output characters: a byte written as \xHH takes four.
  const std::size_t shown = std::min(bytes.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    // Where char is signed, 0xE9 would be negative and the shift below would index outside kHex.
    const auto c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          s += "\\x";
          s += kHex[c >> 4];
          s += kHex[c & 15];
        } else {
          s += static_cast<char>(c);
        }
    }
  }
  s += '"';
  if (shown < bytes.size()) s += "...";
  return s;
}

std::string shell_quoted(std::string_view bytes) {
  // Empty input counts as plain and gives '', which the shell still takes as one word.
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7f;
  });
  if (plain) {
    std::string s = "'";
    // No escape works between single quotes, so a quote closes the string, adds \' and opens it
    // again.
    for (const char c : bytes) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
  }
  // Anything else could steer the terminal or split the line: every such
  // byte written as \xHH, which the shell turns back into that byte.
  std::string s = "$'";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '\'') {
      s += '\\';
      s += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    } else {
      s += ch;
    }
  }
  return s + "'";
}

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing whitespace leaves start at the end of the text, and no empty token is added.
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

std::string joined_tokens(std::string_view text) {
  std::string s;
  for (const std::string_view t : split_tokens(text)) {
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

std::string render_table(const std::vector<std::vector<std::string>>& rows,
                         const std::string& indent) {
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // A cell of 2 bytes in a column 5 wide gets 5 - 2 + 2 = 5 blanks; the last cell of a row
      // gets none.
      if (c + 1 < row.size()) line.append(width[c] - row[c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (const char c : s) {
    // Inside a quoted field a quote is doubled: a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

std::string wrap(std::string_view text, std::size_t width) {
  std::string out, line;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \n", i), text.size());
    const std::string_view word = text.substr(i, end - i);
    // The 1 is the joining blank: at width 10 a line of 6 takes a word of 3 but not one of 4. A
    // word longer than the width stays whole on its own line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    if (!word.empty()) {
      if (!line.empty()) line += ' ';
      line.append(word);
    }
    // A newline ends the line even when it is empty, so two in a row leave a blank line.
    if (end < text.size() && text[end] == '\n') {
      out += line + "\n";
      line.clear();
    }
    i = end + 1;
  }
  if (!line.empty()) out += line + "\n";
  return out;
}

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  std::size_t len = 0;
  // These bound the second byte only; later ones may be anything from 0x80 to 0xBF. After 0xE0 the
  // second starts at 0xA0, because E0 80 80 would be an overlong form.
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  // The length is still 0 for a stray continuation byte or a lead byte outside the ranges above.
  if (len == 0 || i + len > text.size()) return 0;
  for (std::size_t j = 1; j < len; ++j) {
    const auto d = static_cast<unsigned char>(text[i + j]);
    if (j == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return 0;
  }
  return len;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A reason on one line of the report: the message's first line and, from a
// compiler's messages after it, the first error.
std::string one_line(std::string_view message) {
  constexpr std::size_t kMost = 300;
  const std::size_t first_end = std::min(message.find('\n'), message.size());
  std::string line(message.substr(0, first_end));
  // Without a newline first_end + 1 lies past the end, where substr would throw: "abc" gives
  // min(4, 3) = 3 and an empty rest.
  std::string_view rest = message.substr(std::min(first_end + 1, message.size()));
  for (std::string_view next = rest; !next.empty();) {
    const std::size_t end = std::min(next.find('\n'), next.size());
    if (next.substr(0, end).find("error") != std::string_view::npos) {
      line += ' ';
      line.append(next.substr(0, end));
      break;
    }
    next.remove_prefix(std::min(end + 1, next.size()));
  }
  if (line.size() > kMost) {
    line.resize(kMost);
    line += "...";
  }
  return line;
}

}  // namespace hopsuite
