/*
 * Keeps one error code per thread, starting at 0.
 */
#include "ErrorState.h"

namespace sonvia::bass {

namespace {
thread_local int tLastError = 0;
}

void setError(int code)
{
    tLastError = code;
}

int lastError()
{
    return tLastError;
}

} // namespace sonvia::bass
