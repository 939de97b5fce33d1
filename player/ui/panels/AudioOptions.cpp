/*
 * Moves the output device and the buffer size between the page's controls and the engine service.
 * CreateControls builds the controls, subscribes to the engine's device event, fills the list and
 * loads the values; Apply writes them back. The device box holds either real devices or a single
 * message, and mDevicesListed tells which. mShownDevice remembers the selection found at the last
 * fill, so that Apply can tell a user's pick from an untouched box. The engine is fetched anew for
 * each use and may be null.
 */
#include "AudioOptions.h"

#include "UIResources.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace Sonvia::UI::Panels {
namespace {

Services::Engine* TheEngine()
{
    return CoreImp::Get().GetEngine();
}

}  // namespace

wxBEGIN_EVENT_TABLE(AudioOptions, OptionsPanel)
    EVT_COMMAND_SCROLL_THUMBTRACK(AudioOptions::ID_BUFFER_SIZE, AudioOptions::OnBufferSizeTrack)
wxEND_EVENT_TABLE()

const wxString AudioOptions::kListingDevices = "Looking for output devices...";
const wxString AudioOptions::kNoDeviceAnswered = "No device until Sonvia starts again: the sound system did not answer";

AudioOptions::AudioOptions(wxWindow* parent) : OptionsPanel(parent) {}

AudioOptions::~AudioOptions()
{
    // The handler is a member of this page, so the engine must let go of it before the page is
    // gone. Nothing was subscribed if CreateControls did not run or found no engine.
    if (mSubscribed) {
        if (Services::Engine* engine = TheEngine())
            engine->OutputDevicesChanged.Unsubscribe(&mDevicesChangedHandler);
    }
}

int AudioOptions::Engine_OutputDevicesChangedHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    // The user may have chosen meanwhile: a list shown stays as it is, unless
    // the sound system was found not answering, when only "Null" plays.
    Services::Engine* engine = TheEngine();
    const bool notAnswering =
        engine != nullptr && engine->GetOutputDevicesState() == Services::Engine::OutputDevices::NotAnswering;
    // While the box still shows the waiting message, the event fills it. Once devices are shown, a
    // further event that finds them still listed changes nothing, so a pick not yet applied
    // survives.
    if (!mOwner->mDevicesListed || notAnswering) {
        mOwner->ShowDevices();
        mOwner->SelectDevice();
    }
    return 0;
}

void AudioOptions::ShowDevices()
{
    Services::Engine* engine = TheEngine();
    std::vector<std::wstring> names;
    if (engine != nullptr)
        engine->GetOutputDeviceNames(names);
    // Without an engine the state counts as listed, which leaves an empty box instead of a message
    // that would stay for good.
    const auto state = engine != nullptr ? engine->GetOutputDevicesState() : Services::Engine::OutputDevices::Listed;
    mDeviceChoice->Clear();
    mDevicesListed = state == Services::Engine::OutputDevices::Listed;
    if (mDevicesListed) {
        for (const std::wstring& name : names)
            mDeviceChoice->Append(wxString(name));
    } else {
        mDeviceChoice->Append(state == Services::Engine::OutputDevices::NotAnswering ? kNoDeviceAnswered
                                                                                     : kListingDevices);
        // The message is entry 0, so GetSelection gives 0 here as it would for the first device.
        // Check mDevicesListed before taking a selection for a device index.
        mDeviceChoice->SetSelection(0);
    }
    mDeviceChoice->Enable(mDevicesListed);
    // The new entries can change the width the box needs. CreateControls has to set the sizer
    // before the first call.
    GetSizer()->Layout();
}

void AudioOptions::SelectDevice()
{
    Services::Engine* engine = TheEngine();
    if (mDevicesListed && engine != nullptr) {
        const int device = engine->GetOutputDevice();
        // With three entries, only indexes 0 to 2 are selected; -1 or 3 leaves the selection
        // alone.
        if (device >= 0 && device < static_cast<int>(mDeviceChoice->GetCount()))
            mDeviceChoice->SetSelection(device);
    }
    // Records what the box really shows, not what the engine reported. If nothing is selected this
    // is wxNOT_FOUND, and picking device 0 then counts as a change.
    mShownDevice = mDeviceChoice->GetSelection();
}

wxString AudioOptions::BufferSizeName(int step)
{
    switch (step) {
    case 1:
        return "small";
    case 3:
        return "large";
    default:
        return "medium";
    }
}

void AudioOptions::CreateControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    main->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "Audio playback");
    wxStaticBox* frame = box->GetStaticBox();
    main->Add(box, 0, wxEXPAND | wxALL, 5);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    box->Add(rows, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    auto* deviceRow = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(deviceRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    deviceRow->Add(new wxStaticText(frame, wxID_STATIC, "Output device"), 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    mDeviceChoice = new wxComboBox(frame, ID_DEVICE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY | wxCB_DROPDOWN);
    deviceRow->Add(mDeviceChoice, 0, wxALIGN_CENTER_VERTICAL);

    rows->Add(5, 5, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    auto* bufferRow = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(bufferRow, 0, wxALL, 5);
    bufferRow->Add(new wxStaticText(frame, wxID_ANY, "Output buffer size"), 0, wxALIGN_CENTER_VERTICAL);
    mBufferSizeSlider = new wxSlider(frame, ID_BUFFER_SIZE, 0, 0, 2);
    // The range 2 to 3 applies when there is no engine to ask.
    int low = 2;
    int high = 3;
    if (Services::Engine* engine = TheEngine())
        engine->GetOutputBufferSizeRange(&low, &high);
    // The range must be in place before LoadOptions sets the value: step 3 lies outside the 0 to 2
    // the slider was made with.
    mBufferSizeSlider->SetRange(low, high);
    bufferRow->Add(mBufferSizeSlider, 0, wxALIGN_CENTER_VERTICAL);
    mBufferSizeLabel = new wxStaticText(frame, wxID_STATIC, wxEmptyString);
    // Room for the longest name, so the row does not jump as the thumb moves.
    mBufferSizeLabel->SetMinSize(mBufferSizeLabel->GetTextExtent("medium") + wxSize(4, 0));
    bufferRow->Add(mBufferSizeLabel, 0, wxALIGN_CENTER_VERTICAL);

    main->Add(5, 5, 0, wxALL, 5);
    if (Services::Engine* engine = TheEngine()) {
        // Subscribed before the first fill, so that a list completed between the two is not
        // missed, and after the controls are made, because the handler uses them.
        engine->OutputDevicesChanged.Subscribe(&mDevicesChangedHandler);
        mSubscribed = true;
    }
    // The entries must be there before LoadOptions, which selects one of them by index.
    ShowDevices();
    LoadOptions();
}

void AudioOptions::OnOK(bool)
{
    Apply();
    if (Services::Engine* engine = TheEngine())
        engine->SetRoomModel(true);
}

void AudioOptions::Apply()
{
    Services::Engine* engine = TheEngine();
    if (engine == nullptr)
        return;
    // With no device chosen (no devices at all) the engine keeps its own;
    // a device left as shown is no choice (the saved one may be unplugged).
    const int device = mDeviceChoice->GetSelection();
    // If the page showed device 1 and the user picks 2, then 2 is sent and remembered, so a second
    // Apply does not send it again.
    if (mDevicesListed && device != wxNOT_FOUND && device != mShownDevice) {
        engine->SetOutputDeviceIndex(device);
        mShownDevice = device;
    }
    engine->SetOutputBufferSize(mBufferSizeSlider->GetValue());
}

void AudioOptions::OnCancel(bool)
{
    if (Services::Engine* engine = TheEngine())
        engine->SetRoomModel(true);
}

void AudioOptions::LoadOptions()
{
    SelectDevice();
    if (Services::Engine* engine = TheEngine())
        mBufferSizeSlider->SetValue(engine->GetOutputBufferSize());
    // Setting the slider from code sends no scroll event, so the label is refreshed by hand.
    ShowBufferSizeName();
}

void AudioOptions::OnBufferSizeTrack(wxScrollEvent& event)
{
    // Dragging changes only the label; the engine gets the new size in Apply.
    mBufferSizeLabel->SetLabel(BufferSizeName(event.GetPosition()));
}

void AudioOptions::ShowBufferSizeName()
{
    mBufferSizeLabel->SetLabel(BufferSizeName(mBufferSizeSlider->GetValue()));
}

wxString AudioOptions::GetTitle() const
{
    return "Audio";
}

wxBitmap AudioOptions::GetIcon() const
{
    return UIResources::Get().GetBitmap(L"music_library_icon.png");
}

wxBitmap AudioOptions::GetSmallIcon() const
{
    return GetIcon();
}

}  // namespace Sonvia::UI::Panels
