#pragma once

#include "api/IVisualizer.h"

#include <string>
#include <vector>

namespace Sonvia::API {

// The scene of the current Echoverse as the rest of the program drives it.
// The scene panel publishes the one visualizer in the core
// (CoreImp::SetActiveVisualizer and interface id 17); every user reads the
// core's pointer afresh and does nothing while it is null. Plug-ins are built
// against this order: append only.
class IMovieVisualizer : public IVisualizer {
public:
    SONVIA_INTERFACE(IID_IMovieVisualizer, IVisualizer)
    virtual void SetPreLoad(int value) = 0;
    virtual void SetDirty(int value) = 0;
    virtual int IsDirty() = 0;
    virtual void SetCurrentItem(const std::wstring& item) = 0;
    virtual std::wstring GetCurrentItem() = 0;
    virtual void SetItemIcon(const std::wstring& path) = 0;
    virtual std::wstring GetItemIcon() = 0;
    virtual void SetItemVideo(const std::wstring& address, const std::wstring& referrer, int flag) = 0;
    virtual int ContainsVideo() = 0;
    virtual void SetItemVideoPath(const std::wstring& address) = 0;
    virtual void SetErrorIcon(int index, const std::wstring& path) = 0;
    virtual std::wstring GetHitItem(int x, int y) = 0;
    virtual void SetShowVisualProps(int value) = 0;
    virtual bool GetShowVisualProps() = 0;
    virtual void SetShowOptions(int value) = 0;
    virtual bool GetShowOptions() = 0;
    virtual void SetShowMotionProps(int value) = 0;
    virtual bool GetShowMotionProps() = 0;
    virtual void ToggleMenu(int value) = 0;
    virtual void SetLogEnable(int value) = 0;
    virtual bool GetLogEnable() = 0;
    virtual void SetGripEnable(int value) = 0;
    virtual bool GetGripEnable() = 0;
    virtual void SetPlayEnable(int value) = 0;
    virtual bool GetPlayEnable() = 0;
    virtual void SetRecordEnable(int value) = 0;
    virtual bool GetRecordEnable() = 0;
    virtual void SetShowItems(int value) = 0;
    virtual bool GetShowItems() = 0;
    virtual void SetMotionEnable(int value) = 0;
    virtual bool GetMotionEnable() = 0;
    virtual void SetMotionButtonEnable(int value) = 0;
    virtual bool GetMotionButtonEnable() = 0;
    // The picture file to show as the scene's status picture; empty clears it.
    virtual void SetStatusImage(const std::wstring& path) = 0;
    virtual bool GetStatusImage() = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual std::wstring GetStatusText() = 0;
    virtual void AddSound(const std::wstring& name) = 0;
    virtual void DeleteSound(const std::wstring& name, int all) = 0;
    virtual int GetSoundCount() = 0;
    virtual void SetCurrentTime(int milliseconds) = 0;
    virtual void SetSoundPosition(float x, float y, int index) = 0;
    virtual void SetListenerPosition(float x, float y) = 0;
    virtual void SetListenerRotation(float degrees) = 0;
    virtual float GetMovieVersion() = 0;
    virtual void GetSupportedExtensions(std::vector<std::wstring>& extensions) = 0;
    virtual void InitMovie(const std::wstring& movie) = 0;
    virtual std::wstring GetMoviePath() = 0;
    virtual std::wstring GetMovieDescription() = 0;
    virtual void RequestMovieDescription() = 0;
};

}  // namespace Sonvia::API
