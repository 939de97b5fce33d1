#pragma once

// What the test stand-ins for the graph's input and output libraries export
// besides the module entry points, so a test can pace and read the graph.
#define GRAPH_PROBE extern "C" __attribute__((visibility("default")))

// libPennat.so, the step source: one block of silence per permit, with a
// click (1.0) on one channel at clickFrame, repeated every clickPeriod frames
// when that is above 0. Configure also closes the gate and counts anew.
typedef void (*StepSourceConfigureFunction)(int channels, int clickChannel, long clickFrame, long clickPeriod);
typedef void (*StepSourcePermitFunction)(int blocks);
// Lets every further block through, so that a stop never waits on the gate.
typedef void (*StepSourceOpenFunction)();
// The last value given to its parameter "Input Reload". The source's module
// lock is held while it waits at the gate, so only while stopped.
typedef float (*StepSourceSentinelFunction)();

// libHesper.so, the capturing sink: keeps both channels of every block since
// the last start of rendering. The sentinel is the last value given to its
// parameter "OutputDevice", which tells a test the update queue has drained.
typedef long (*CaptureSinkBlocksFunction)();
typedef int (*CaptureSinkInitializedFunction)();
typedef long (*CaptureSinkCopyFunction)(int channel, float* destination, long capacity);
typedef float (*CaptureSinkSentinelFunction)();
