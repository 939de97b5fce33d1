#pragma once

namespace sonvia::bass {

// The last error code of the calling thread, as BASS_ErrorGetCode answers it.
void setError(int code);
int lastError();

// Sets code and passes value through, for one-line failure returns.
template <class T>
T fail(int code, T value)
{
    setError(code);
    return value;
}

} // namespace sonvia::bass
