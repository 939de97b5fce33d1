#pragma once

#include <sys/types.h>
#include <vector>

// Clocks for the figures: wall time on the monotonic clock, CPU time of the
// process, of the calling thread, and of any thread of this process by its
// kernel task id (how the engine's render threads are timed from outside).
double WallSeconds();
double ProcessCpuSeconds();
// The part of it spent in the kernel.
double ProcessSystemSeconds();
double ThisThreadCpuSeconds();
// -1 when the task has gone.
double TaskCpuSeconds(pid_t tid);

// Task ids of this process's threads, ascending.
std::vector<pid_t> TaskIds();
// The nice value of one of this process's threads (0 when it has gone).
int TaskNice(pid_t tid);
// Peak and current resident size of this process, in kB (VmHWM, VmRSS).
long PeakResidentKb();
long ResidentKb();
// Open file descriptors of this process.
int OpenFileCount();
