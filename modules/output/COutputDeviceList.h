#pragma once

#include "IOutputDevice.h"

#include <memory>
#include <string>
#include <vector>

class CPortAudioSession;

// What PortAudio tells about one of its devices.
struct PortAudioDeviceDescription {
    int index;
    std::string name;  // UTF-8
    int maxOutputChannels;
};

// The output devices in the order "OutputDevice" numbers them. Index 0 is
// always the default: PortAudio's default output device, or "Null" when there
// is none (no sound card, as on a build server). The other stereo PortAudio
// devices follow in PortAudio's order, and "Null" comes last unless it is the
// default. The list is fixed for the life of the PortAudio session.
class COutputDeviceList {
public:
    static constexpr const wchar_t* kNullDeviceName = L"Null";

    // The devices of a started session (only "Null" when it did not start).
    explicit COutputDeviceList(const CPortAudioSession& session);
    // The same arrangement from a plain description; defaultIndex < 0: none.
    COutputDeviceList(const std::vector<PortAudioDeviceDescription>& devices, int defaultIndex);

    int Count() const { return static_cast<int>(mNames.size()); }
    const std::vector<std::wstring>& Names() const { return mNames; }
    // The PortAudio index behind a list index; -1 for "Null" and outside the list.
    int PortAudioIndex(int listIndex) const;
    // Null for an index outside the list.
    std::unique_ptr<IOutputDevice> MakeDevice(int listIndex) const;

private:
    void Arrange(const std::vector<PortAudioDeviceDescription>& devices, int defaultIndex);
    void Add(const std::string& utf8Name, int portAudioIndex);

    std::vector<std::wstring> mNames;
    std::vector<int> mPortAudioIndexes;
};
