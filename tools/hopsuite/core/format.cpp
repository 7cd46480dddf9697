// Time and size formats of the workbench.
#include "hopsuite/core/format.hpp"

#include <cstdio>

namespace hopsuite {

// Prints figures through printf formats and appends their unit; the seconds and MiB columns share
// this function, so they round alike.
std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string seconds_fixed(double seconds) { return fixed(seconds, 3) + " s"; }

// The choice is made on the unrounded value, so 9.9996 still takes three decimals and prints as
// "10.000 s".
std::string seconds_scaled(double seconds) { return fixed(seconds, seconds < 10 ? 3 : 1) + " s"; }

std::string mib_fixed(double mib) { return fixed(mib, 1) + " MiB"; }

std::string mib_or_dash(double mib) { return mib > 0 ? mib_fixed(mib) : "-"; }

std::string seconds_text(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g s", seconds);
  return buf;
}

std::string bytes_text(std::size_t bytes) {
  // A unit is taken only when it divides the size exactly: 1536 stays "1536 bytes", and 1049600 (1
  // MiB and 1 KiB) becomes "1025 KiB".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string mib_whole(double mib) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f MiB", mib);
  return buf;
}

}  // namespace hopsuite
