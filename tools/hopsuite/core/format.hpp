// Time and size as the workbench prints them: every table, file and page
// takes its numbers from here, so one kind of figure reads the same in all.
#pragma once

#include <string>

namespace hopsuite {

// `value` with exactly `decimals` decimals: fixed(2.5, 3) is "2.500".
std::string fixed(double value, int decimals);

// "0.012 s", "12.345 s": three decimals (tables and their columns line up).
std::string seconds_fixed(double seconds);
// "0.012 s", "12.3 s": three decimals below ten seconds, one from there (the page).
std::string seconds_scaled(double seconds);

// "12.3 MiB".
std::string mib_fixed(double mib);
// "12.3 MiB", or "-" when nothing was measured (0 or less).
std::string mib_or_dash(double mib);

}  // namespace hopsuite
