#pragma once

// Finding the room channel of one channel of a source through its record.
#include "SonviaAPI.h"

namespace sonvia {
namespace api {

// `source` indexes the record's channel numbers.
bool IsSourceIndex(int source);

// The room channel of a source channel (its motion channel).
inline int RoomChannel(const SNV_AudioFileChannels& record, int source)
{
    return record.channels[source];
}

// The position item of a source channel: its room channel + 1. A number with
// no item after it gives -1, which the engine refuses as an invalid index.
int PositionItem(const SNV_AudioFileChannels& record, int source);

}  // namespace api
}  // namespace sonvia
