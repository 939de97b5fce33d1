#pragma once

#include "helpers/WebFileFetch.h"

#include <cstddef>
#include <string>

namespace Sonvia::Services {

class PlaylistHost;

// A playlist file from the web fetched for reading, away from the GUI thread
// (see WebFileFetch), through the host's web client: never longer than
// MaxBytes; a failure reads "The playlist "<address>" could not be fetched:
// <why>.".
class WebListFetch : public Helpers::WebFileFetch {
public:
    // Far beyond any playlist file: a longer answer is something else.
    static constexpr std::size_t MaxBytes = 8u << 20;

    // folder: the temporary folder, without a trailing separator.
    WebListFetch(PlaylistHost& host, std::wstring folder);
};

}  // namespace Sonvia::Services
