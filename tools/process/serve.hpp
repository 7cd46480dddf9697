// hop-launch --serve (serve.cpp): a kept sandbox's first process.
#pragma once

namespace hop::process::launch {

// Serves runs on descriptor 3 until the runner closes its end; the exit
// status of hop-launch.
int serve();

}  // namespace hop::process::launch
