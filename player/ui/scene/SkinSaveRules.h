#pragma once

#include <string>

namespace Sonvia::UI {

// How the Save Echoverse dialog starts, from what is playing and who is
// logged in: which fields it fills, which boxes are checked and enabled, and
// the one message it shows first.
class SkinSaveRules {
public:
    struct Situation {
        std::wstring skinAuthor;  // the current Echoverse's "author"
        std::wstring userName;    // the logged-in user; empty when nobody is
        bool remote = false;      // the song playing is an http or ftp stream
        bool shareable = false;   // its playlist lets streaming Echoverses be saved
        bool protectedSong = false;  // the current entry's song is protected
        bool sslCookie = false;   // the online service's ".ssl" cookie is set
    };

    struct Start {
        bool keepName = false;  // the name field shows the Echoverse's name (else empty)
        bool streamingChecked = true;
        bool streamingEnabled = true;
        bool songMatchEnabled = true;  // it stays checked either way
        bool lockRowShown = true;      // its box is then checked and enabled
        bool uploadChecked = false;    // and enabled the same
        std::wstring message;          // shown before the dialog; empty for none
    };

    static const wchar_t* const NotAStreamMessage;
    static const wchar_t* const NotShareableMessage;

    static Start Decide(const Situation& situation);
};

}  // namespace Sonvia::UI
