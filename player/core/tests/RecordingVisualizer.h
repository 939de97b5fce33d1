/*
 * Stands in for the real visualizer wherever a test must see which status pictures were set.
 * SetStatusImage appends each path to a public list, and the test reads that list directly
 * afterwards. The other overrides do nothing with their arguments and hold no state, so a value
 * passed to a setter can't be read back through its getter.
 */
#pragma once

#include "api/IMovieVisualizer.h"

#include <string>
#include <vector>

namespace Sonvia::Testing {

// A scene visualizer that only records the status pictures it is given.
class RecordingVisualizer : public API::IMovieVisualizer {
public:
    // Paths stay in call order, with repeats and empty strings kept, so a test can check both the
    // sequence and the number of changes. Nothing here clears the list; a test that needs a fresh
    // start must empty it itself.
    std::vector<std::wstring> statusImages;

    void SetStatusImage(const std::wstring& path) override { statusImages.push_back(path); }

    void Initialize() override {}
    void Close() override {}
    void SetPreLoad(int) override {}
    void SetDirty(int) override {}
    int IsDirty() override { return 0; }
    void SetCurrentItem(const std::wstring&) override {}
    // Getters that return text give an empty string, whatever SetCurrentItem was given before.
    std::wstring GetCurrentItem() override { return {}; }
    void SetItemIcon(const std::wstring&) override {}
    std::wstring GetItemIcon() override { return {}; }
    void SetItemVideo(const std::wstring&, const std::wstring&, int) override {}
    int ContainsVideo() override { return 0; }
    void SetItemVideoPath(const std::wstring&) override {}
    void SetErrorIcon(int, const std::wstring&) override {}
    std::wstring GetHitItem(int, int) override { return {}; }
    void SetShowVisualProps(int) override {}
    bool GetShowVisualProps() override { return false; }
    void SetShowOptions(int) override {}
    bool GetShowOptions() override { return false; }
    void SetShowMotionProps(int) override {}
    bool GetShowMotionProps() override { return false; }
    void ToggleMenu(int) override {}
    void SetLogEnable(int) override {}
    bool GetLogEnable() override { return false; }
    void SetGripEnable(int) override {}
    bool GetGripEnable() override { return false; }
    void SetPlayEnable(int) override {}
    bool GetPlayEnable() override { return false; }
    void SetRecordEnable(int) override {}
    bool GetRecordEnable() override { return false; }
    void SetShowItems(int) override {}
    bool GetShowItems() override { return false; }
    void SetMotionEnable(int) override {}
    bool GetMotionEnable() override { return false; }
    void SetMotionButtonEnable(int) override {}
    bool GetMotionButtonEnable() override { return false; }
    // Stays false even after SetStatusImage has recorded a path; look at statusImages instead.
    bool GetStatusImage() override { return false; }
    void SetStatusText(const std::wstring&) override {}
    std::wstring GetStatusText() override { return {}; }
    void AddSound(const std::wstring&) override {}
    void DeleteSound(const std::wstring&, int) override {}
    int GetSoundCount() override { return 0; }
    void SetCurrentTime(int) override {}
    void SetSoundPosition(float, float, int) override {}
    void SetListenerPosition(float, float) override {}
    void SetListenerRotation(float) override {}
    float GetMovieVersion() override { return 0.0f; }
    // Leaves the caller's vector as it was, so extensions already in it remain.
    void GetSupportedExtensions(std::vector<std::wstring>&) override {}
    void InitMovie(const std::wstring&) override {}
    std::wstring GetMoviePath() override { return {}; }
    std::wstring GetMovieDescription() override { return {}; }
    void RequestMovieDescription() override {}
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::Testing
