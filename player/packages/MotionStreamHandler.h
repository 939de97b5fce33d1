#pragma once

#include "IStreamHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class wxDataInputStream;
class wxDataOutputStream;

namespace Sonvia {
namespace IO {

// The folder "motion": the recorded motion of the listener and of each source
// channel, moved between the engine and the package. Entries are little-endian:
// "listrotate.htbin" is N then N rotation floats; "listtrans.xybin" and
// "file<i>chan<j>trans.xybin" are N, then N x floats, then N y floats. With no
// recorded samples an entry holds N = 1 and the handler's default.
class MotionStreamHandler : public API::IStreamHandler {
public:
    MotionStreamHandler();
    ~MotionStreamHandler() override;

    bool IsSingleEntry() override { return false; }
    void BeginRead() override {}
    void EndRead() override {}
    // The samples of one motion entry, as read from the package.
    struct Samples {
        enum class Kind { None, ListenerRotation, ListenerTranslation, SourceTranslation };
        Kind kind = Kind::None;
        int source = 0;
        int channel = 0;
        std::uint32_t count = 0;
        std::vector<float> values;  // all x, then all y
    };
    // Reads the current entry of `container` named `name` (inside the folder)
    // without touching the engine: "" when it is whole, else what is wrong
    // with it, also for a name that is none of the motion entries (kind None).
    // An entry is whole when N fills its size exactly and its data reads to
    // the end unharmed; one of more than MaxMotionSamples samples is refused,
    // as the engine would refuse it.
    static std::wstring ReadEntry(const std::wstring& name, API::IStreamContainer& container, Samples& samples);

    // Loads the entry's samples into the engine; always null. Throws
    // Exception with ReadEntry's text for an entry that is not whole.
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    void Write(API::IStreamContainer& container) override;
    std::wstring GetName() override { return L"motion"; }
    void DeleteReadResult(void*) override {}
    SONVIA_RESERVED_SLOTS

private:
    void WriteListenerRotation(wxDataOutputStream& out);
    void WriteListenerTranslation(wxDataOutputStream& out);
    void WriteSourceTranslation(wxDataOutputStream& out, int source, int channel);
    // N, the x values and the y values; one sample of the defaults when the
    // engine has none.
    static void WriteTranslation(wxDataOutputStream& out, const float* x, const float* y, int count, float defaultX,
                                 float defaultY);
    enum class Reading { Whole, Damaged, TooLong };
    // Reads N and then `perSample` x N floats to the entry's end. Damaged when
    // the entry is malformed; TooLong, with nothing read after N, when it
    // holds more samples than the engine takes.
    static Reading ReadSamples(API::IStreamContainer& container, int perSample, std::vector<float>& values,
                               std::uint32_t& count);

    const float defaultRotation_ = 0.0f;
    const float defaultListenerX_ = 0.5f;
    const float defaultListenerY_ = 0.5f;
    const float defaultSourceX_[2] = {0.3f, 0.7f};
    const float defaultSourceY_[2] = {0.25f, 0.25f};
};

}  // namespace IO
}  // namespace Sonvia
