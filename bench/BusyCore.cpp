/*
 * Spins a thread on volatile arithmetic until the destructor stops it; mStop must stay declared
 * before mThread, which reads it from the start.
 */
#include "BusyCore.h"

BusyCore::BusyCore()
    : mThread([this] {
          volatile double sink = 1.0;
          while (!mStop.load(std::memory_order_relaxed)) {
              for (int i = 0; i < 10000; ++i)
                  sink = sink * 1.0000001 + 1e-9;
          }
      })
{
}

BusyCore::~BusyCore()
{
    mStop = true;
    mThread.join();
}
