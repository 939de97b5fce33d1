/*
 * Builds the numbered list of output devices and creates the device behind a number. PortAudio is
 * queried through the sound system thread, and Arrange then orders the stereo devices around the
 * default. Names and PortAudio indexes sit in two parallel vectors filled together by Add, so one
 * list index serves both.
 */
#include "COutputDeviceList.h"

#include "CNullDevice.h"
#include "CPortAudioDevice.h"
#include "CPortAudioSession.h"
#include "CSoundSystemThread.h"
#include "PortAudioLibrary.h"
#include "TextConversions.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kNull = -1;

struct Description {
    std::vector<PortAudioDeviceDescription> devices;
    int defaultIndex = -1;
};

std::vector<PortAudioDeviceDescription> describeDevices(const CPortAudioSession& session, int& defaultIndex)
{
    defaultIndex = -1;
    if (!session.IsAvailable())
        return {};
    // The lambda shares ownership, so the description stays valid for as long as the thread holds
    // the job, even if Run returns unanswered.
    auto description = std::make_shared<Description>();
    const bool answered = CSoundSystemThread::Run([description] {
        // PortAudio reports an error as a negative count, which simply skips the loop.
        const int count = pa::Pa_GetDeviceCount();
        for (int index = 0; index < count; ++index) {
            if (const PaDeviceInfo* info = pa::Pa_GetDeviceInfo(index))
                description->devices.push_back({index, info->name != nullptr ? info->name : "", info->maxOutputChannels});
        }
        description->defaultIndex = pa::Pa_GetDefaultOutputDevice();
    });
    if (!answered)
        return {};
    defaultIndex = description->defaultIndex;
    return std::move(description->devices);
}

}  // namespace

COutputDeviceList::COutputDeviceList(const CPortAudioSession& session)
{
    int defaultIndex = -1;
    const auto devices = describeDevices(session, defaultIndex);
    // A failed query leaves no devices and -1, which yields a list with only the null device.
    Arrange(devices, defaultIndex);
}

COutputDeviceList::COutputDeviceList(const std::vector<PortAudioDeviceDescription>& devices, int defaultIndex)
{
    Arrange(devices, defaultIndex);
}

void COutputDeviceList::Arrange(const std::vector<PortAudioDeviceDescription>& devices, int defaultIndex)
{
    // The module always plays stereo.
    auto playsStereo = [](const PortAudioDeviceDescription& device) { return device.maxOutputChannels >= 2; };
    // A default device with fewer than two channels does not count as one. With stereo devices 0
    // and 2, mono device 1 and default 2, the list is 2, 0, Null; with default 1 it is Null, 0, 2.
    auto found = std::find_if(devices.begin(), devices.end(), [&](const PortAudioDeviceDescription& device) {
        return device.index == defaultIndex && playsStereo(device);
    });
    const bool hasDefault = found != devices.end();
    if (hasDefault)
        Add(found->name, found->index);
    else
        Add("", kNull);
    for (const auto& device : devices) {
        if (playsStereo(device) && !(hasDefault && device.index == defaultIndex))
            Add(device.name, device.index);
    }
    if (hasDefault)
        Add("", kNull);
}

void COutputDeviceList::Add(const std::string& utf8Name, int portAudioIndex)
{
    std::wstring name = portAudioIndex == kNull ? kNullDeviceName : Utf8ToUtf16(utf8Name.c_str(), -1);
    // The flat API joins the names with "^".
    std::replace(name.begin(), name.end(), L'^', L'_');
    // An empty name is replaced by one built from the PortAudio index, such as "Device 3".
    if (name.empty())
        name = L"Device " + std::to_wstring(portAudioIndex);
    mNames.push_back(name);
    mPortAudioIndexes.push_back(portAudioIndex);
}

int COutputDeviceList::PortAudioIndex(int listIndex) const
{
    if (listIndex < 0 || listIndex >= Count())
        return kNull;
    return mPortAudioIndexes[static_cast<size_t>(listIndex)];
}

std::unique_ptr<IOutputDevice> COutputDeviceList::MakeDevice(int listIndex) const
{
    // PortAudioIndex returns -1 both for the null device and outside the list, so the range is
    // checked here to tell them apart.
    if (listIndex < 0 || listIndex >= Count())
        return nullptr;
    const int portAudioIndex = mPortAudioIndexes[static_cast<size_t>(listIndex)];
    if (portAudioIndex == kNull)
        return std::make_unique<CNullDevice>();
    return std::make_unique<CPortAudioDevice>(portAudioIndex);
}
