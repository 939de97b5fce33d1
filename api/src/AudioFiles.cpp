// Loading and removing the primary, secondary and commentary files, and the
// information texts of a file.
#include "EngineAccess.h"

#include "JoinedText.h"
#include "ParameterIds.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

using namespace sonvia::api;

namespace {

constexpr int kPrimary = 0;
constexpr int kSecondary = 1;
constexpr int kCommentary = 2;

// Load results of the decoder input module.
constexpr int kLoadFailed = 1;
constexpr int kFormatDiffers = 2;

// Transport states.
constexpr int kPlaying = 1;

constexpr int kChannelNumbers = static_cast<int>(std::size(SNV_AudioFileChannels{}.channels));

// Channel count and length that the decoder reported for a source.
int ReadFileFacts(int source, int& count, int& length)
{
    int status = ReadInt(ids::kAudioFileChannelsOut, source, count);
    if (status == 0)
        status = ReadInt(ids::kAudioFileLengthOut, source, length);
    return status;
}

// The primary file takes room channels 1 to its count (at least 1 and 2); a
// file with more channels than the record holds gets the first 48.
void FillPrimary(SNV_AudioFileChannels& record, int count, int length)
{
    record.count = count;
    record.length = length;
    record.channels[0] = 1;
    record.channels[1] = 2;
    for (int entry = 2; entry < std::min(count, kChannelNumbers); ++entry)
        record.channels[entry] = entry + 1;
}

int LoadPrimary(const wchar_t* path, SNV_AudioFileChannels& record)
{
    // At once: a reset still queued when the new song starts playing would
    // cut its reverb short somewhere in its first blocks.
    int status = Apply(ids::kModuleReset, 1.0f, 0, true);
    if (status != 0)
        return status;
    // Read before the load: the old song goes with it, and a start whose
    // render threads had not yet set up stops for want of a source, so the
    // state afterwards may no longer say what the user was doing.
    const int state = Transport().GetState();
    status = ApplyText(ids::kSourceFullName, path, kPrimary);
    if (status == kLoadFailed)
        return status;
    if (status == kFormatDiffers) {
        // The running stream cannot take the new format, and the module has
        // dropped the file: stop, load it into a fresh stream and carry on as
        // before (a paused engine stays stopped, ready to play the new file).
        Transport().Stop(false);
        status = ApplyText(ids::kSourceFullName, path, kPrimary);
        if (status != 0)
            return status;
        if (state == kPlaying)
            Transport().Play(false);
    }
    int count = 0;
    int length = 0;
    status = ReadFileFacts(kPrimary, count, length);
    if (status == 0)
        FillPrimary(record, count, length);
    return status;
}

int LoadOther(const char* function, const wchar_t* path, SNV_AudioFileChannels* record, int source,
              std::initializer_list<int> channelNumbers)
{
    if (path == nullptr || record == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        int status = ApplyText(ids::kSourceFullName, path, source);
        if (status != 0)
            return status;
        int count = 0;
        int length = 0;
        status = ReadFileFacts(source, count, length);
        if (status != 0)
            return status;
        record->count = count;
        record->length = length;
        std::copy(channelNumbers.begin(), channelNumbers.end(), record->channels);
        return 0;
    });
}

int Remove(const char* function, int source)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] { return QueueText(ids::kSourceFullName, L"", source); });
}

}  // namespace

extern "C" {

int SNV_LoadPrimaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels)
{
    if (path == nullptr || channels == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return LoadPrimary(path, *channels); });
}

int SNV_LoadPrimaryAudioFileAsync(const wchar_t* path)
{
    if (path == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        Transport().Stop(false);
        return QueueText(ids::kSourceFullName, path, kPrimary);
    });
}

int SNV_RemovePrimaryAudioFile()
{
    return Remove(__func__, kPrimary);
}

int SNV_LoadSecondaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels)
{
    return LoadOther(__func__, path, channels, kSecondary, {3, 4});
}

int SNV_RemoveSecondaryAudioFile()
{
    return Remove(__func__, kSecondary);
}

int SNV_LoadCommentaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels)
{
    return LoadOther(__func__, path, channels, kCommentary, {5});
}

int SNV_RemoveCommentaryAudioFile()
{
    return Remove(__func__, kCommentary);
}

int SNV_GetAudioFileInfoSize(const wchar_t* path, int* size)
{
    if (path == nullptr || size == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        const int status = ApplyText(ids::kAudioFileInfo, path, 0);
        if (status != 0)
            return status;
        const std::vector<std::wstring>* texts = nullptr;
        ReadTextList(ids::kAudioFileInfo, 0, texts);
        *size = JoinedLength(*texts);
        return 0;
    });
}

int SNV_GetAudioFileInfo(const wchar_t*, wchar_t*)
{
    return 0;
}

}  // extern "C"
