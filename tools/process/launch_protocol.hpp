// What the runner (launcher.cpp, cell.cpp) and hop-launch (launch.cpp,
// serve.cpp) say to each other, for both sides to include. Constants only:
// hop-launch is kept to the C library.
#pragma once

namespace hop::process::launch {

// hop-launch's descriptor for the runner's pipe, where it writes one line,
// or, serving, for its socket.
inline constexpr int kReportFd = 3;

// hop-launch --join PROCS... --exec PATH [ARG...]: joins each control group,
// then becomes PATH.
inline constexpr char kJoin[] = "--join";
inline constexpr char kExec[] = "--exec";

// The line on the pipe, written and read back with the same format.
inline constexpr char kNotStarted[] = "E %d\n";  // errno: PATH could not be started
inline constexpr char kEnded[] = "X %d %ld %lld\n";  // wait status, peak KiB, CPU microseconds

// hop-launch --serve: a sandbox kept for one program after another. Its
// descriptor 3 is a datagram socket; one message each way at a time.
inline constexpr char kServe[] = "--serve";
// From the runner: kRun, then kStdoutClosed or kStdoutGiven, then the path
// and each argument, each ended by '\0', with standard input, (standard
// output,) and standard error passed as descriptors in that order.
inline constexpr char kRun = 'P';
inline constexpr char kStdoutGiven = '1';
inline constexpr char kStdoutClosed = '0';
// From the runner: end everything the last program left and empty the
// working folder.
inline constexpr char kClean = 'C';
// From hop-launch: started and waiting for a program; kNotStarted or kEnded
// for each program; after kClean, kCleaned or kNotCleaned (then it is to be
// thrown away).
inline constexpr char kReady[] = "R";
inline constexpr char kCleaned[] = "D";
inline constexpr char kNotCleaned[] = "F";
// The largest message, in bytes, and how many descriptors come with one.
inline constexpr int kMostMessage = 1 << 16;
inline constexpr int kMostDescriptors = 3;

}  // namespace hop::process::launch
