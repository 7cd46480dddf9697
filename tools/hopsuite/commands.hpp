// The subcommands and what they share: exit statuses, reading inputs,
// writing results.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace hopsuite {

// 0: done (check: valid; hunt: found a difference). 1: the negative outcome
// (check: invalid; run: references disagree; hunt: nothing found; killset:
// a variant survives). 2: usage or environment trouble.
inline constexpr int kDone = 0;
inline constexpr int kNegative = 1;
inline constexpr int kTrouble = 2;

// Trouble that ends a command with a one-line message and status 2.
class Trouble : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Each adds its subcommand; the callback stores its exit status in `status`.
void add_gen(CLI::App& app, int& status);
void add_check(CLI::App& app, int& status);
void add_run(CLI::App& app, int& status);
void add_hunt(CLI::App& app, int& status);
void add_killset(CLI::App& app, int& status);
void add_dot(CLI::App& app, int& status);

// Standard output whose reader went away (hopsuite gen | head): the command
// ends quietly with status 2.
class ReaderGone : public Trouble {
 public:
  ReaderGone() : Trouble("the reader of standard output went away") {}
};

// The whole file, or standard input for "-". Throws Trouble.
std::string read_input(const std::string& path);
std::string display_name(const std::string& path);

// Standard output and standard error; a failed write throws Trouble.
void emit(std::string_view text);
void note(std::string_view text);
bool stderr_is_terminal();

}  // namespace hopsuite
