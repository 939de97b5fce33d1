/*
 * Decides whether a buffer size is acceptable.
 */
#include "AudioBufferSize.h"

bool IsValidAudioBufferSize(int size)
{
    // The sign test goes first because 0 would pass the bit test. For 512, 512 & 511 is 0; for
    // 513, 513 & 512 is 512, so it is refused.
    return size > 0 && size <= MAX_AUDIO_BUFFER_SIZE && (size & (size - 1)) == 0;
}
