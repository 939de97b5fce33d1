// The engine service as the "ae" command group: text commands of the scene's
// movie and of the command queue.
#include "engine/Engine.h"

#include "engine/CommandArguments.h"
#include "engine/EngineHost.h"

#include "events/EventDelivery.h"

#include <algorithm>
#include <iterator>

namespace Sonvia::Services {
namespace {

// Every name RunCommand carries out.
const wchar_t* const kCommands[] = {L"PlayAudio", L"StopAudio", L"SetAudioTime", L"ListenerPosition",
                                    L"ListenerRotation", L"SourcePosition", L"RecordMode", L"RecordEnable",
                                    L"MotionLoop", L"MotionReset", L"ShowItems", L"MotionEnable"};

bool IsCommand(const std::wstring& name)
{
    return std::find(std::begin(kCommands), std::end(kCommands), name) != std::end(kCommands);
}

}  // namespace

bool Engine::ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments)
{
    // Names of other groups are refused on the calling thread, with no trip
    // to the GUI thread: a movie's message may be offered to every group.
    if (!IsCommand(command))
        return false;
    if (std::this_thread::get_id() == mGuiThread || EventDelivery::GetMarshaller() == nullptr)
        return RunCommand(command, arguments);
    // Another thread (the Flash link's): the service is the GUI thread's, so the
    // command runs there while the caller waits (not at all while exiting).
    bool answer = false;
    mRelay.Run([&] { answer = RunCommand(command, arguments); });
    return answer;
}

bool Engine::ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>&)
{
    return false;
}

bool Engine::RunCommand(const std::wstring& command, const std::vector<std::wstring>& arguments)
{
    const CommandArguments a(arguments);
    if (command == L"PlayAudio") {
        // As the play bar's Play: a stopped engine holds no song to resume, so
        // the current entry is played.
        mHost.ChoosePlaying();
        if (IsPaused())
            SNV_Play();
        else if (!IsPlaying())
            mHost.PlayCurrentEntry(false);
    } else if (command == L"StopAudio") {
        mHost.ChoosePlaying();
        Stop();
    } else if (command == L"SetAudioTime") {
        SetCurrentTime(a.Integer(0));
    } else if (command == L"ListenerPosition") {
        CheckResult(SNV_TranslateListener(a.Float(0), a.Float(1), true));
    } else if (command == L"ListenerRotation") {
        CheckResult(SNV_RotateListener(a.Float(0), true));
    } else if (command == L"SourcePosition") {
        const long long channel = static_cast<long long>(a.Integer(2)) - 1;
        const int count = GetSourceChannelCount(0);
        if (channel < count)
            TranslateSource(0, static_cast<int>(channel), a.Float(0), a.Float(1), true);
        else
            TranslateSource(1, static_cast<int>(channel - count), a.Float(0), a.Float(1), true);
    } else if (command == L"RecordMode") {
        mRecordMode = a.Flag(1) ? 1 : 0;
        if (mRecordMode == 1) {
            mPlayMotion = 1;
            SNV_SetPlayMotion(-1, true);
        }
    } else if (command == L"RecordEnable") {
        SetRecordEnable(a.Integer(0), a.Flag(1));
    } else if (command == L"MotionLoop") {
        CheckResult(SNV_SetMotionLoop(a.Integer(0), a.Flag(1) ? 1 : 0));
    } else if (command == L"MotionReset") {
        CheckResult(SNV_ResetMotionData(a.Integer(0), 1));
        RefreshMotionStatus();
    } else if (command != L"ShowItems" && command != L"MotionEnable") {
        return false;
    }
    return true;
}

}  // namespace Sonvia::Services
