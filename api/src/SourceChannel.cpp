/*
 * Bounds source indexes and maps a source to its position item in the room.
 */
#include "SourceChannel.h"

#include <iterator>
#include <limits>

namespace sonvia {
namespace api {

bool IsSourceIndex(int source)
{
    return source >= 0 && source < static_cast<int>(std::size(SNV_AudioFileChannels{}.channels));
}

int PositionItem(const SNV_AudioFileChannels& record, int source)
{
    const int channel = RoomChannel(record, source);
    // Adding one to the largest int would overflow, so that channel gives -1.
    return channel == std::numeric_limits<int>::max() ? -1 : channel + 1;
}

}  // namespace api
}  // namespace sonvia
