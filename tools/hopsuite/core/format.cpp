// Time and size formats of the workbench.
#include "hopsuite/core/format.hpp"

#include <cstdio>

namespace hopsuite {

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string seconds_fixed(double seconds) { return fixed(seconds, 3) + " s"; }

std::string seconds_scaled(double seconds) { return fixed(seconds, seconds < 10 ? 3 : 1) + " s"; }

std::string mib_fixed(double mib) { return fixed(mib, 1) + " MiB"; }

std::string mib_or_dash(double mib) { return mib > 0 ? mib_fixed(mib) : "-"; }

}  // namespace hopsuite
