#pragma once

#include <chrono>
#include <functional>
#include <string>

// The sound libraries (PortAudio and the back-ends it brings: ALSA, JACK) are
// called on one thread of their own, one call at a time, and a caller waits
// for a call only so long. A back-end that never answers (JACK waiting for a
// lock that a killed client left held in the store every client of the user
// shares) stays behind on that thread, and no further call is made: the
// process plays on the Null device alone until it ends. The one exception is
// a stream's writes, which the render thread makes on a stream that opened.
// A call that waits behind another is timed from its own start.
class CSoundSystemThread {
public:
    static constexpr std::chrono::seconds kTimeLimit{4};

    // Runs `call` on that thread and waits until it has returned: true.
    // False when it did not return within the time limit from its own start
    // (it stays behind, and the sound system counts as not answering from
    // then on), or when an earlier call did not (`call` never runs). `call`
    // must own what it uses: it may outlive its caller.
    static bool Run(std::function<void()> call);
    // Runs `call` on that thread after the calls before it, without waiting
    // for it: a later Run finds out whether it answered.
    static void Post(std::function<void()> call);

    // False once a call has not returned within the time limit.
    static bool Answering();

    // What to tell once the sound system does not answer.
    static std::wstring NotAnsweringText();
};
