/*
 * Decides the dialog's start state from plain values, without touching a window or service. What
 * no branch sets keeps the default from Start.
 */
#include "SkinSaveRules.h"

namespace Sonvia::UI {

const wchar_t* const SkinSaveRules::NotAStreamMessage =
    L"The currently playing song is not an internet stream and cannot be shared.\n"
    L"Play an audio stream before saving to create a Streaming Echoverse.";
const wchar_t* const SkinSaveRules::NotShareableMessage =
    L"The currently playing song is not a shareable audio stream.  Please choose a different stream to create a "
    L"Streaming Echoverse.";

SkinSaveRules::Start SkinSaveRules::Decide(const Situation& situation)
{
    Start start;
    // Two empty names match as well, so an unsigned Echoverse counts as own when nobody is logged
    // in.
    const bool ownSkin = situation.skinAuthor == situation.userName;
    start.keepName = ownSkin || situation.skinAuthor.empty();
    if (situation.protectedSong && !ownSkin) {
        // Another author's protected stream: neither carried nor paired, the
        // boxes keep their check marks.
        start.streamingEnabled = false;
        start.songMatchEnabled = false;
    } else {
        start.streamingChecked = start.streamingEnabled = situation.remote && situation.shareable;
    }
    // streamingEnabled is tested too, since another author's protected song can be remote and
    // shareable.
    start.lockRowShown =
        start.streamingEnabled && situation.remote && situation.shareable && situation.sslCookie;
    start.uploadChecked = !situation.userName.empty();
    // The order matters: a local song gets the first message even when it is not shareable either.
    if (!situation.remote)
        start.message = NotAStreamMessage;
    else if (!situation.shareable)
        start.message = NotShareableMessage;
    return start;
}

}  // namespace Sonvia::UI
