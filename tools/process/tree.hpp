// What a running tree of processes uses, read from /proc while it runs: the
// runner's sampling of memory and CPU time. The tree is followed through
// each process's children, so a program is charged for what it starts.
#pragma once

#include <sys/types.h>

namespace hop::process {

// Resident memory of `root`'s tree of processes (without `root` itself
// unless `count_root`), in MiB: the sum of what each holds now, or the
// largest peak of one of them, whichever is larger. Both are reached at
// some moment, so neither ever overstates the tree's peak.
double tree_mib(pid_t root, bool count_root);

// CPU time used so far by `root`'s tree: each process's own and that of
// the children it reaped (those still running are in the tree).
double tree_cpu_seconds(pid_t root);

// Whether `pid` still runs in the caller's memory, as a child started with
// vfork does until the kernel has switched it to its new program. False
// where the kernel cannot tell.
bool shares_my_memory(pid_t pid);

// The caller's own peak: at exec it is folded into a directly started
// child's figure, so that figure only counts when it is larger.
double own_peak_mib();

}  // namespace hop::process
