/*
 * Runs arbitrary bytes through one of four readers, chosen by the first byte modulo 4. Three of
 * them parse a document from a string stream and write it back; the fourth reads a motion entry
 * from an in-memory container and hands its samples to an engine that reads each value. That
 * engine is set globally for the one read only and must be cleared before it goes out of scope.
 */
#include "FuzzOneDocument.h"

#include "EngineMotion.h"
#include "IStreamContainer.h"
#include "MotionStreamHandler.h"
#include "errors/Exception.h"
#include "MovieKeys.h"
#include "PackageManifest.h"
#include "SkinManifest.h"

#include <wx/datstrm.h>
#include <wx/mstream.h>
#include <wx/txtstrm.h>

#include <memory>
#include <sstream>
#include <string>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

// One entry's bytes as the current entry of a container.
class OneEntryContainer : public API::IStreamContainer {
public:
    // The memory stream uses the caller's bytes without copying them, so they must outlive the
    // container. The text and data readers both wrap in_, which is why it is declared first, and
    // they share its position.
    OneEntryContainer(const uint8_t* data, size_t size)
        : in_(data, size), text_(in_, wxT("\r\n"), wxConvUTF8), data_(in_, wxConvUTF8)
    {
        // Makes ReadFloat take plain 32-bit floats instead of the extended format.
        data_.UseBasicPrecisions();
    }
    // A stream in an error state counts as ended, so a loop that waits for Eof stops after a
    // failed read.
    bool Eof() override { return in_.Eof() || !in_.IsOk(); }
    void Rewind() override {}
    wxInputStream* GetInputStream() override { return &in_; }
    wxTextInputStream* GetTextInputStream() override { return &text_; }
    wxDataInputStream* GetDataInputStream() override { return &data_; }
    wxOutputStream* PutNextEntry(const std::wstring&) override { return nullptr; }
    wxTextOutputStream* PutNextTextEntry(const std::wstring&) override { return nullptr; }
    wxDataOutputStream* PutNextDataEntry(const std::wstring&) override { return nullptr; }
    SONVIA_RESERVED_SLOTS

private:
    wxMemoryInputStream in_;
    wxTextInputStream text_;
    wxDataInputStream data_;
};

// Takes every block it is given and touches each value, so a bad count shows.
class TouchingEngine : public IEngineMotion {
public:
    int GetSourceCount() override { return 3; }
    int GetSourceChannelCount(int) override { return 8; }
    // The pointer is left unset, here and in the other getters, so a caller must look at the count
    // before using it.
    void GetListenerRotationData(const float**, int* count) override { *count = 0; }
    void LoadListenerRotationData(const float* data, int count) override { Touch(data, count); }
    void GetListenerTranslationData(const float**, const float**, int* count) override { *count = 0; }
    void LoadListenerTranslationData(const float* x, const float* y, int count) override
    {
        Touch(x, count);
        Touch(y, count);
    }
    void GetSourceTranslationData(int, int, const float**, const float**, int* count) override { *count = 0; }
    void LoadSourceTranslationData(int, int, const float* x, const float* y, int count) override
    {
        Touch(x, count);
        Touch(y, count);
    }
    int GetRoomEnvironment() override { return 1; }
    int GetRoomIntensity() override { return 2; }

    // Being volatile, it keeps the compiler from dropping the reads in Touch, which are the point
    // of this class.
    volatile float sum = 0.0f;

private:
    void Touch(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            sum = sum + values[i];
    }
};

// Nothing is caught here, so an exception that leaves either call ends the fuzzing run as a
// failure.
template <typename Document>
void ReadAndWrite(Document& document, const std::string& bytes)
{
    std::istringstream in(bytes);
    document.Deserialize(in);
    std::ostringstream out;
    document.Serialize(out);
}

}  // namespace

void RunOneDocumentInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    // Two selector bytes come off the front for every reader, though only the motion case uses the
    // second.
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    switch (data[0] % 4) {
    case 0: {
        SkinManifest manifest;
        ReadAndWrite(manifest, bytes);
        break;
    }
    case 1: {
        MovieKeys keys;
        ReadAndWrite(keys, bytes);
        break;
    }
    case 2: {
        PackageManifest manifest;
        ReadAndWrite(manifest, bytes);
        break;
    }
    default: {
        static const wchar_t* const names[] = {L"listrotate.htbin", L"listtrans.xybin", L"file0chan1trans.xybin",
                                               L"file2chan7trans.xybin", L"other.bin"};
        TouchingEngine engine;
        SetEngineMotion(&engine);
        OneEntryContainer container(data + 2, size - 2);
        try {
            // With first bytes 3 and 7, 3 % 4 leads here and 7 % 5 = 2 picks
            // file0chan1trans.xybin.
            MotionStreamHandler().Read(names[data[1] % 5], container);
        } catch (const Exception&) {
            // An entry that is not whole is refused, as it should be.
        }
        // The engine lives on this stack frame, so the global pointer must not outlast the case; a
        // refused entry comes through here too.
        SetEngineMotion(nullptr);
        break;
    }
    }
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
