#pragma once

#include "FlashControl.h"
#include "InvokeDocument.h"
#include "SceneState.h"

#include "api/IMovieVisualizer.h"
#include "events/SnEvent.h"
#include "helpers/Utf8Text.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::UI::Panels {
class ViewWorker;
}

namespace Sonvia::UI::Controls {

// The scene visualizer: the window of the scene panel that shows the 3-D
// scene of the current Echoverse. The scene movie draws it; nearly every
// IMovieVisualizer operation is one call of a movie function, and the
// movie's own commands (file browser, navigation, dirty scene, load errors,
// video pages, version, description) are carried out here, on the GUI thread.
//
// Calls never wait for the movie (see FlashControl::SendForResult), so the
// getters that ask the movie answer false or ""; the values kept here (sound
// count, dirty flag, version, description, contains-video flag, item icon)
// answer what was stored. The calls that set the scene are kept as its
// current state (SceneState), which every movie that connects gets first:
// a page that comes late or is loaded again shows the whole scene. One per
// program: the scene panel publishes it in the core (active visualizer,
// interface id 17).
class FlashVisualizer : public FlashControl, public API::IMovieVisualizer {
public:
    static const wchar_t* const ScenePage;         // "SONVIA.html", in the visual folder
    static const wchar_t* const NotFoundMovie;     // "NotFound.swf", in the data folder
    static const wchar_t* const VideoHostSetting;  // "appSettings" key of the video service's web host
    static const wchar_t* const DefaultVideoHost;
    // Far beyond any page of the video service: a longer answer is something else.
    static constexpr size_t MaxVideoPageBytes = 8u << 20;

    FlashVisualizer(wxWindow* parent, int port, std::unique_ptr<IFlashHost> host);
    ~FlashVisualizer() override;

    // Start of the control (throws when there is no movie player), then the
    // panels' background colour.
    void Initialize() override;
    // The control's Close: no movie command is carried out any more.
    void Close() override;

    void SetPreLoad(int value) override;
    void SetDirty(int value) override;
    int IsDirty() override { return mDirty; }
    void SetCurrentItem(const std::wstring& item) override;
    std::wstring GetCurrentItem() override;
    void SetItemIcon(const std::wstring& path) override;
    std::wstring GetItemIcon() override { return mItemIcon; }
    void SetItemVideo(const std::wstring& address, const std::wstring& referrer, int flag) override;
    int ContainsVideo() override { return mContainsVideo; }
    void SetItemVideoPath(const std::wstring& address) override;
    void SetErrorIcon(int index, const std::wstring& path) override;
    std::wstring GetHitItem(int x, int y) override;
    void SetShowVisualProps(int value) override;
    bool GetShowVisualProps() override;
    void SetShowOptions(int value) override;
    bool GetShowOptions() override;
    void SetShowMotionProps(int value) override;
    bool GetShowMotionProps() override;
    void ToggleMenu(int value) override;
    void SetLogEnable(int value) override;
    bool GetLogEnable() override;
    void SetGripEnable(int value) override;
    bool GetGripEnable() override;
    void SetPlayEnable(int value) override;
    bool GetPlayEnable() override;
    void SetRecordEnable(int value) override;
    bool GetRecordEnable() override;
    void SetShowItems(int value) override;
    bool GetShowItems() override;
    void SetMotionEnable(int value) override;
    bool GetMotionEnable() override;
    void SetMotionButtonEnable(int value) override;
    bool GetMotionButtonEnable() override;
    void SetStatusImage(const std::wstring& path) override;
    bool GetStatusImage() override;
    void SetStatusText(const std::wstring& text) override;
    std::wstring GetStatusText() override;
    // Counts the sound; the name is not used.
    void AddSound(const std::wstring& name) override;
    // all > 0: no sound is left; else one fewer (never below 0).
    void DeleteSound(const std::wstring& name, int all) override;
    int GetSoundCount() override { return mSoundCount; }
    // The play position and the song's length (ms) for the scene's time line.
    void SetCurrentTime(int time) override;
    // index counts from 0; the movie counts its sounds from 1.
    void SetSoundPosition(float x, float y, int index) override;
    void SetListenerPosition(float x, float y) override;
    void SetListenerRotation(float degrees) override;
    float GetMovieVersion() override { return mMovieVersion; }
    void GetSupportedExtensions(std::vector<std::wstring>& extensions) override;
    // Loads the scene page the first time, then starts the movie on `movie`.
    void InitMovie(const std::wstring& movie) override;
    std::wstring GetMoviePath() override { return FlashControl::GetMoviePath(); }
    std::wstring GetMovieDescription() override { return mMovieDescription; }
    // The movie answers with its command "GetMovieDescrip".
    void RequestMovieDescription() override;

    void OnFlashEvent(const std::wstring& name, const std::wstring& arguments) override;

    // Raised, not marshalled, once the movie's description has been stored.
    SnEvent FlashAsyncEvent;

    SONVIA_RESERVED_SLOTS

private:
    // A call that sets part of the scene, kept under `key` as its current
    // state (sound: the movie's number of the sound it belongs to, or 0).
    template <class... Arguments>
    void SetScene(const std::string& key, int sound, const std::wstring& name, const std::string& types,
                  Arguments&&... arguments)
    {
        if (GetHost() == nullptr)
            return;
        const std::array<InvokeArgument, sizeof...(Arguments)> list{
            InvokeArgument(std::forward<Arguments>(arguments))...};
        const std::string document = InvokeDocument::BuildUtf8(name, types, list.data(), list.size());
        GetLink().SendState(document, [&] { mState.Set(key, document, sound); });
    }
    template <class... Arguments>
    void SetScene(const std::wstring& name, const std::string& types, Arguments&&... arguments)
    {
        SetScene(Helpers::ToUtf8(name), 0, name, types, std::forward<Arguments>(arguments)...);
    }

    // Width and height a movie file declares; 0 and 0 for a remote address or
    // a file that is no movie. A relative path lies in the visual folder.
    void GetMovieSize(const std::wstring& path, int& width, int& height);
    std::wstring NotFoundPath();
    void ShowMessage(const std::wstring& text);

    void ChooseVisualFile();
    void NavigateToCreatePage();
    void OnLoadError(const std::wstring& arguments);
    // The stream address of a page of the video service, fetched on a thread
    // of the control's own; then OnVideoResolved.
    void OnResolveVideo(const std::wstring& page);
    // The item's video, or (no stream) the error icon and a message.
    void OnVideoResolved(const std::wstring& page, const std::wstring& stream);
    void OnMovieDescription(const std::wstring& arguments);

    int mSoundCount = 0;
    float mMovieVersion = 0.0f;
    int mDirty = 0;
    int mContainsVideo = 0;
    std::wstring mMovieDescription;
    std::wstring mItemIcon;
    // What InitMovie last gave the movie.
    std::wstring mMovie;
    // Changed on the GUI thread and read by the link, both under the link's lock.
    SceneState mState;
    // Fetches the video service's pages; Close ends the transfer.
    std::unique_ptr<Panels::ViewWorker> mVideoPages;
};

}  // namespace Sonvia::UI::Controls
