#pragma once

#include "CBassDecoder.h"

// The decoder of an internet stream ("http://", "https://", "ftp://"). The
// BASS layer cannot open URL streams yet, so opening one reports the stream
// error at once; connecting on a worker, buffering and re-buffering come
// with the layer's URL streams.
class CBassStreamingDecoder : public CBassDecoder {
public:
    explicit CBassStreamingDecoder(IAudioInfo* audioInfo);

    bool Create() override;

private:
    void ReportStreamError(int code);
};
