#pragma once

#include <new>

#include "ErrorState.h"
#include "bass.h"

namespace sonvia::bass {

// Runs the body of an exported call: no exception leaves the library; one
// that would is answered with failValue and an error code.
template <class R, class Body>
R guarded(R failValue, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(BASS_ERROR_MEM, failValue);
    } catch (...) {
        return fail(BASS_ERROR_UNKNOWN, failValue);
    }
}

} // namespace sonvia::bass
