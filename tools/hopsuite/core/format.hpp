// Time and size as the workbench prints them: every table, file and page
// takes its numbers from here, so one kind of figure reads the same in all.
#pragma once

#include <cstddef>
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

// "2 s", "0.5 s": a limit as options give it (four significant digits).
std::string seconds_text(double seconds);
// "1 MiB", "64 KiB", "100 bytes": a size, in the largest unit that divides it.
std::string bytes_text(std::size_t bytes);
// "40 MiB": a memory figure rounded to whole MiB.
std::string mib_whole(double mib);

}  // namespace hopsuite
