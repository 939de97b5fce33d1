/*
 * Keeps a stack of status texts and a list of progress sinks, and turns changes to them, and
 * questions to the user, into events for whoever shows them. Both lists, the image writer and the
 * last C string reply are guarded by mLock. The methods change or copy that state under the lock
 * and release it before firing an event or calling the writer, since mLock is not recursive and a
 * handler may call back into this class. Questions travel in an event's arguments, and the handler
 * leaves its answer there.
 */
#include "services/StatusManager.h"

#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "events/StatusModeEventArgs.h"
#include "helpers/Utf8Text.h"
#include "LogLineText.h"
#include "services/PathManager.h"

#include <algorithm>

namespace Sonvia::Services {
namespace {

// Null is read as empty text, so the char overloads accept it.
std::wstring Wide(const char* text)
{
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

}  // namespace

StatusManager::StatusManager() = default;

StatusManager::~StatusManager() = default;

int StatusManager::PushStatus(const std::wstring& status)
{
    // One line, whatever a name in it holds.
    const std::wstring text = LogLineText(status);
    int index;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStatus.push_back({text, 0});
        // The index is the entry's position in the stack, and the caller hands it to ClearStatus.
        index = static_cast<int>(mStatus.size()) - 1;
    }
    StatusEventArgs args(text, StatusEventArgs::StatusText);
    StatusChanged.Fire(&args, true);
    return index;
}

void StatusManager::ClearStatus(int index)
{
    std::wstring announced;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (index < 0 || index >= static_cast<int>(mStatus.size()))
            return;
        // Entries below the top are only marked, because removing them would shift the indexes
        // other callers hold. With A, B and C at 0, 1 and 2, clearing 1 marks B; clearing 2 then
        // pops C and B and announces A.
        mStatus[static_cast<size_t>(index)].cleared = 1;
        if (index == static_cast<int>(mStatus.size()) - 1) {
            while (!mStatus.empty() && mStatus.back().cleared != 0)
                mStatus.pop_back();
            if (!mStatus.empty())
                announced = mStatus.back().text;
        }
    }
    StatusEventArgs args(announced, StatusEventArgs::StatusText);
    StatusChanged.Fire(&args, true);
}

int StatusManager::Ask(const std::wstring& text, int kind, std::wstring* reply, bool noByDefault)
{
    // A box shows text from outside (an address, a name a server gave) with
    // its control characters as the log writes them: only the line feeds of
    // the box's own lines break it.
    StatusEventArgs args(LogLinesText(text), kind);
    args.NoByDefault = noByDefault;
    // The arguments live on this stack frame and are read as soon as Fire returns, so a handler
    // must have set Result and Reply by then.
    StatusChanged.Fire(&args, true);
    if (reply != nullptr)
        *reply = args.Reply;
    return args.Result;
}

void StatusManager::ShowMessage(const std::wstring& text)
{
    Ask(text, StatusEventArgs::Message, nullptr);
}

void StatusManager::ShowError(const std::wstring& text)
{
    Ask(text, StatusEventArgs::Error, nullptr);
}

int StatusManager::AskQuestion(const std::wstring& text)
{
    // Only a Result of 1 counts as yes; anything else becomes 0.
    return Ask(text, StatusEventArgs::Question, nullptr) == 1 ? 1 : 0;
}

int StatusManager::AskToDelete(const std::wstring& text)
{
    return Ask(text, StatusEventArgs::Question, nullptr, true) == 1 ? 1 : 0;
}

int StatusManager::AskToRun(const std::wstring& text)
{
    return Ask(text, StatusEventArgs::Question, nullptr, true) == 1 ? 1 : 0;
}

std::wstring StatusManager::AskText(const std::wstring& prompt)
{
    std::wstring reply;
    Ask(prompt, StatusEventArgs::Prompt, &reply);
    return reply;
}

int StatusManager::AskQuestion(const char* text)
{
    return AskQuestion(Wide(text));
}

void StatusManager::ShowMessage(const char* text)
{
    ShowMessage(Wide(text));
}

void StatusManager::ShowError(const char* text)
{
    ShowError(Wide(text));
}

const char* StatusManager::AskText(const char* prompt)
{
    // The question is asked before the lock is taken, so other threads can use the manager while
    // the user is answering. The returned pointer is valid only until the next call replaces
    // mReply, so copy the text first.
    const std::string reply = Helpers::ToUtf8(AskText(Wide(prompt)));
    std::lock_guard<std::mutex> guard(mLock);
    mReply = reply;
    return mReply.c_str();
}

int StatusManager::PushStatus(const char* text)
{
    return PushStatus(Wide(text));
}

void StatusManager::BeginProgress(API::IProgressCallback* sink)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A sink already listed is ignored, with no second event. Null is exempt: each null call
        // adds another mDummy and needs its own EndProgress(nullptr).
        if (sink != nullptr && std::find(mProgress.begin(), mProgress.end(), sink) != mProgress.end())
            return;
        if (sink == nullptr)
            sink = &mDummy;
        mProgress.push_back(sink);
    }
    StatusModeEventArgs args(sink, 0);
    StatusModeChanged.Fire(&args, true);
}

void StatusManager::EndProgress(API::IProgressCallback* sink)
{
    API::IProgressCallback* top = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mProgress.empty())
            return;
        if (sink == nullptr)
            sink = &mDummy;
        const auto found = std::find(mProgress.begin(), mProgress.end(), sink);
        if (found != mProgress.end())
            mProgress.erase(found);
        // Sinks may end in any order. With A and B running, ending A leaves B on top, and ending B
        // then reports null, meaning no progress is left.
        top = mProgress.empty() ? nullptr : mProgress.back();
    }
    StatusModeEventArgs args(top, 1);
    StatusModeChanged.Fire(&args, true);
}

void StatusManager::ShowStatusImage(API::IInfo* info, int mode)
{
    PathManager* paths = CoreImp::Get().GetPathManager();
    ImageWriter writer;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Copied so that it runs without the lock, even if SetImageWriter replaces it meanwhile.
        writer = mImageWriter;
    }
    if (info == nullptr || paths == nullptr || !writer)
        return;
    const std::wstring file = paths->GetTempFolder() + paths->GetSeparator() + L"flashStatus";
    // The file is written for any mode, but only mode 2 goes on to the visualizer.
    if (!writer(info, file) || mode != 2)
        return;
    if (API::IMovieVisualizer* visualizer = CoreImp::Get().GetActiveVisualizer())
        visualizer->SetStatusImage(file);
}

void StatusManager::ClearStatusImage(int mode)
{
    if (mode != 2)
        return;
    if (API::IMovieVisualizer* visualizer = CoreImp::Get().GetActiveVisualizer())
        visualizer->SetStatusImage(L"");
}

void StatusManager::SetImageWriter(ImageWriter writer)
{
    std::lock_guard<std::mutex> guard(mLock);
    mImageWriter = std::move(writer);
}

API::IProgressCallback* StatusManager::GetCurrentProgress()
{
    std::lock_guard<std::mutex> guard(mLock);
    // The list holds plain pointers, so a sink must stay alive until its EndProgress.
    return mProgress.empty() ? nullptr : mProgress.back();
}

std::vector<std::wstring> StatusManager::GetStatusTexts()
{
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<std::wstring> texts;
    for (const Entry& entry : mStatus)
        texts.push_back(entry.text);
    return texts;
}

}  // namespace Sonvia::Services
