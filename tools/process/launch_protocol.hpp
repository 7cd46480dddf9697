// What the runner (launcher.cpp) and hop-launch (launch.cpp) say to each
// other, for both sides to include. Constants only: hop-launch is kept to
// the C library.
#pragma once

namespace hop::process::launch {

// hop-launch's descriptor for the runner's pipe, where it writes one line.
inline constexpr int kReportFd = 3;

// hop-launch --join PROCS... --exec PATH [ARG...]: joins each control group,
// then becomes PATH.
inline constexpr char kJoin[] = "--join";
inline constexpr char kExec[] = "--exec";

// The line on the pipe, written and read back with the same format.
inline constexpr char kNotStarted[] = "E %d\n";  // errno: PATH could not be started
inline constexpr char kEnded[] = "X %d %ld %lld\n";  // wait status, peak KiB, CPU microseconds

}  // namespace hop::process::launch
