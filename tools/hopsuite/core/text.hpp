// Small text helpers shared by the commands: quoting, tokens, tables, CSV and wrapping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hopsuite {

// C-style quoted form of arbitrary bytes: "7\n", "\x00", cut after `limit` bytes.
std::string escaped(std::string_view bytes, std::size_t limit = 40);

// One word for a POSIX shell that stands for exactly these bytes, safe to
// paste: 'it'\''s' for printable ASCII, $'\x1b...' when any other byte is there.
std::string shell_quoted(std::string_view bytes);

// Whitespace-separated tokens, as formatted extraction sees them.
std::vector<std::string_view> split_tokens(std::string_view text);
// The tokens one space apart: what a token comparison sees of an output.
std::string joined_tokens(std::string_view text);
bool is_space(char c);

// Left-aligned columns, two blanks apart; the first row is the heading.
std::string render_table(const std::vector<std::vector<std::string>>& rows,
                         const std::string& indent = "");

std::string csv_field(std::string_view s);

// A reason on one line of a report: the message's first line and, from a
// compiler's messages after it, the first error; at most 300 bytes.
std::string one_line(std::string_view message);

// Breaks text into lines of at most `width` characters at blanks; "\n" in the
// text starts a new paragraph.
std::string wrap(std::string_view text, std::size_t width = 78);

// The length of the well-formed UTF-8 sequence at text[i] (no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::size_t i);
bool valid_utf8(std::string_view text);

std::string plural(std::int64_t count, std::string_view one, std::string_view many);

}  // namespace hopsuite
