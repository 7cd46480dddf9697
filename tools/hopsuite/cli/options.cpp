// Option checks shared by every command, run on the option's text before
// any conversion.
#include "hopsuite/cli/options.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/core/executables.hpp"
#include "hopsuite/core/suite.hpp"

namespace hopsuite::cli {

namespace {

// The text, cut short when it is long: an error message never repeats a
// number hundreds of digits long.
std::string shown_text(const std::string& text) {
  constexpr std::size_t kShown = 24;
  // A text of 24 characters is quoted whole; one of 25 shows its first 24 and "(25 characters)".
  if (text.size() <= kShown) return "'" + text + "'";
  return "'" + text.substr(0, kShown) + "...' (" + std::to_string(text.size()) + " characters)";
}

// Digits with an optional leading minus; nothing else, not even blanks.
bool is_whole(std::string_view s) {
  // A lone "-" is empty after this and is refused by the next test.
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (const char c : s) {
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Compares two strings of decimal digits without leading zeros by value.
bool digits_above(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger, and at equal length text order is
  // number order: "100" is above "99" by length, "101" above "100" by its last digit. A leading
  // zero would break this, as "0100" would count as above "200".
  return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Keeps the last digit, so "000" becomes "0", and leaves an empty text empty. The result is a view
// into the caller's text and is valid only while that text is unchanged.
std::string_view without_leading_zeros(std::string_view s) {
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  return s;
}

// The whole number without leading zeros, which the option parser would
// otherwise read as octal.
std::string decimal(const std::string& text) {
  // Needs a non-empty text that is_whole has accepted, because front() has no meaning on an empty
  // one.
  const bool negative = text.front() == '-';
  const std::string_view digits = without_leading_zeros(std::string_view(text).substr(negative ? 1 : 0));
  // "-007" becomes "-7", while "-0" becomes plain "0".
  return negative && digits != "0" ? "-" + std::string(digits) : std::string(digits);
}

// Whether the whole-number text lies in [lo, hi], decided on the digits.
bool within(const std::string& text, std::int64_t lo, std::int64_t hi) {
  std::string_view s = text;
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  s = without_leading_zeros(s);
  // The largest 64-bit signed value has 19 digits, so anything longer is out of range. Zeros are
  // stripped first so that padding does not count towards the length.
  if (s.size() > 19) return false;
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // refuse a good number. A 19-digit text can still overflow, which is what the test below
  // catches.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  return value >= lo && value <= hi;
}

}  // namespace

// Returns the refusal, or an empty string when the text is accepted, which is what a CLI11
// validator has to return.
static std::string seconds_refusal(const std::string& text, bool zero_allowed) {
  const std::string refusal = shown_text(text) + " is not a number of seconds " +
                              (zero_allowed ? "(0 or more, such as 2 or 0.5)" : "above 0 (such as 2 or 0.5)");
  // Plain decimal digits with at most one point: no sign, exponent, blank,
  // hexadecimal ("0x10" would be 16 s) or words such as inf.
  const std::size_t point = text.find('.');
  // Only the first point is taken out, so "1.2.3" leaves "12.3" and fails the digit test, "."
  // leaves nothing and is refused as empty, and "5." and ".5" pass.
  const std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return refusal;
  }
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Digits alone do not make a usable value: hundreds of them overflow a double, and a tiny
  // fraction can underflow, both reported as ERANGE. The test on `end` refuses a text strtod did
  // not read to its end, as in a locale whose decimal mark is not a point.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return refusal;
  // "0.0" passes when zero is allowed and is refused otherwise.
  if (zero_allowed ? value < 0 : !(value > 0)) return refusal;
  // Exactly 1000000 is still accepted.
  if (value > 1e6) return shown_text(text) + " is more than a million seconds";
  return "";
}

CLI::Validator positive_seconds() {
  return CLI::Validator([](std::string& text) { return seconds_refusal(text, false); }, "> 0");
}

CLI::Validator seconds_or_zero() {
  return CLI::Validator([](std::string& text) { return seconds_refusal(text, true); }, ">= 0");
}

// On success the validator rewrites the text, so it has to be attached with transform(); check()
// would drop the rewriting and the conversion would see the leading zeros again. "010" reaches it
// as "10", not as octal 8.
CLI::Validator whole_number(std::int64_t lo, std::int64_t hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) -> std::string {
        // The order counts: within and decimal both rely on is_whole having ruled out blanks,
        // signs alone and empty text.
        if (is_whole(text) && within(text, lo, hi)) {
          text = decimal(text);
          return "";
        }
        return shown_text(text) + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
      },
      lo == INT32_MIN && hi == INT32_MAX ? "" : "in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

// Compares digits instead of using within, whose signed 64-bit value cannot hold the upper half of
// the seeds. 18446744073709551616 has the same 20 digits as the limit but a larger last one, so it
// is refused.
CLI::Validator seed_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::string_view digits = without_leading_zeros(text);
        // is_whole lets a minus through, so the sign is tested apart; even "-0" is refused.
        if (!text.empty() && text.front() != '-' && is_whole(text) &&
            !digits_above(digits, "18446744073709551615")) {
          // `digits` views `text` itself, so a separate string is built before the assignment
          // overwrites it.
          text = std::string(digits);
          return "";
        }
        return shown_text(text) + " is not a seed: a whole number from 0 to 18446744073709551615";
      },
      "");
}

CLI::Option* add_seed_option(CLI::App* cmd, std::uint64_t& seed, const std::string& what) {
  // The default in the help is the value `seed` holds at this call, so the caller must set it
  // beforehand.
  return cmd->add_option("--seed", seed, what)->capture_default_str()->transform(seed_number());
}

CLI::Option* add_timeout_option(CLI::App* cmd, double& seconds, const std::string& what) {
  return cmd->add_option("--timeout", seconds, what)->capture_default_str()->check(positive_seconds());
}

CLI::Option* add_max_input_bytes_option(CLI::App* cmd, std::uint64_t& bytes) {
  // Set before the option is added, because capture_default_str reads the variable at once; a
  // value the caller put there earlier is lost.
  bytes = kDefaultMaxInputBytes;
  return cmd
      ->add_option("--max-input-bytes", bytes,
                   "the most bytes read of each input; a longer one is refused")
      ->capture_default_str()
      ->transform(whole_number(1, INT64_MAX));
}

CLI::Option* add_jobs_option(CLI::App* cmd, unsigned& jobs) {
  // hardware_concurrency may return 0 when the count is unknown; the maximum turns that into one
  // job.
  jobs = std::max(1u, std::thread::hardware_concurrency());
  return cmd->add_option("-j,--jobs", jobs, "programs run at once (default: the number of cores)")
      ->transform(whole_number(1, 1024));
}

CLI::Option* add_compare_option(CLI::App* cmd, std::string& compare) {
  compare = "tokens";
  return cmd->add_option("--compare", compare, "tokens (as most judges) or exact bytes")
      ->capture_default_str()
      ->check(CLI::IsMember({"tokens", "exact"}));
}

// The default is whatever `mib` holds on entry. The upper bound, 1 << 20 MiB, is 1 TiB.
CLI::Option* add_memory_option(CLI::App* cmd, std::int64_t& mib) {
  return cmd
      ->add_option("--memory", mib,
                   "MiB of resident memory each program, with all it starts, may use; over it, the run "
                   "ends as \"memory limit\"")
      ->capture_default_str()
      ->transform(whole_number(1, 1 << 20));
}

CLI::Option* add_layout_option(CLI::App* cmd, std::string& layout) {
  layout = "auto";
  return cmd->add_option("--layout", layout,
                         "how the folder's tests are laid out: auto (found from problem.xml, problem.yaml or "
                         "data/), flat, package (open problem package format) or polygon (problem.xml)")
      ->capture_default_str()
      ->check(CLI::IsMember({"auto", "flat", "package", "polygon"}));
}

CLI::Option* add_limits_kill_option(CLI::App* cmd, bool& limits_kill) {
  return cmd->add_flag("--limits-kill", limits_kill,
                       "count a variant's time, memory and output limits and crashes as kills (by default only "
                       "wrong answers and the program's own failures kill)");
}

CLI::Option* add_wide_option(CLI::App* cmd, bool& wide) {
  return cmd->add_flag("--wide", wide,
                       "one line per row of a table however wide; by default the report fits COLUMNS (or the "
                       "terminal, or 120; at most 160), long tables split into blocks of columns keyed below them");
}

CLI::Option* add_bin_option(CLI::App* cmd, std::string& bin, const std::string& what) {
  return cmd->add_option("--bin", bin, what);
}

std::string folder_of_all_programs(const std::string& bin, const std::string& after) {
  const std::string folder = bin_folder(bin);
  std::string missing;
  for (const Program& p : hop::solvers::all_programs()) {
    // Gathers the names instead of stopping at the first, so one message lists them all, separated
    // by commas.
    if (!is_executable_file(executable_path(folder, p.name))) missing += (missing.empty() ? "" : ", ") + std::string(p.name);
  }
  if (!missing.empty()) {
    throw Trouble("not found in " + folder + ": " + missing +
                  " (build them, or name their folder with --bin)" + after);
  }
  return folder;
}

void add_bound_options(CLI::App& cmd, input::Bounds& b) {
  CLI::Option_group* g = cmd.add_option_group(
      "Bounds", "narrower bounds of a problem (the defaults are the data model of the programs)");
  g->add_option("--max-n", b.max_n, "largest allowed vertex count n")
      ->capture_default_str()
      ->check(CLI::Range(1, INT32_MAX));
  g->add_option("--max-m", b.max_m, "largest allowed edge count m")
      ->capture_default_str()
      ->check(CLI::Range(0, INT32_MAX));
  g->add_option("--min-k", b.min_k, "smallest allowed hop count k")
      ->capture_default_str()
      ->check(CLI::Range(0, INT32_MAX));
  g->add_option("--max-k", b.max_k, "largest allowed hop count k")
      ->capture_default_str()
      ->check(CLI::Range(0, INT32_MAX));
  // Weights have no range check of their own; beyond the conversion to their type, only the
  // callback below compares them.
  g->add_option("--min-weight", b.min_weight, "smallest allowed weight")->capture_default_str();
  g->add_option("--max-weight", b.max_weight, "largest allowed weight")->capture_default_str();
  g->add_flag("--allow-cycles", b.allow_cycles, "accept directed cycles and self-loops");
  g->add_flag("--strict", b.strict,
              "require the canonical layout: the header on one line, one triple per line, single "
              "spaces, no plus signs or leading zeros, a line end after the last triple");
  // Runs after its options are parsed and before the command's own callback.
  g->callback([&b] {
    // Equal bounds are fine: 3 and 3 allow exactly one hop count. Defaults take part too, so
    // --min-k alone is refused when it exceeds the default of --max-k. The error is a CLI11 parse
    // error, so it ends like any other misuse of the options.
    if (b.min_k > b.max_k) throw CLI::ValidationError("--min-k", "it is above --max-k");
    if (b.min_weight > b.max_weight) throw CLI::ValidationError("--min-weight", "it is above --max-weight");
  });
}

}  // namespace hopsuite::cli
