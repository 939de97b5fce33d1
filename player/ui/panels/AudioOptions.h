#pragma once

#include "OptionsPanel.h"

#include "api/IEventHandler.h"

class wxComboBox;
class wxScrollEvent;
class wxSlider;
class wxStaticText;

namespace Sonvia::UI::Panels {

// The options dialog's "Audio" page: the output device and the output
// buffer size, read from the engine service when the page is built and
// handed back to it on OK (the device only when the user picked another).
// The engine service stores both in the options section "audio". OK and
// Cancel both switch the room model back on. The device list comes from the
// sound system on a thread of the engine service's: until it is in, or when
// the sound system did not answer (also once the list was shown), the list
// says so and cannot be changed.
class AudioOptions : public OptionsPanel {
public:
    enum { ID_DEVICE = 1, ID_BUFFER_SIZE = 2 };

    explicit AudioOptions(wxWindow* parent);
    ~AudioOptions() override;

    void CreateControls() override;
    void OnOK(bool isCurrentPage) override;
    void Apply() override;
    void OnCancel(bool isCurrentPage) override;
    void LoadOptions() override;
    wxString GetTitle() const override;
    wxBitmap GetIcon() const override;
    wxBitmap GetSmallIcon() const override;

    // "small", "medium" or "large" for a buffer step ("medium" for any
    // step but 1 and 3).
    static wxString BufferSizeName(int step);

    wxComboBox* GetDeviceChoice() const { return mDeviceChoice; }
    wxSlider* GetBufferSizeSlider() const { return mBufferSizeSlider; }
    wxStaticText* GetBufferSizeLabel() const { return mBufferSizeLabel; }

    // What the device list shows while the devices are being listed, and
    // when the sound system did not answer.
    static const wxString kListingDevices;
    static const wxString kNoDeviceAnswered;

private:
    class Engine_OutputDevicesChangedHandler : public API::IEventHandler {
    public:
        explicit Engine_OutputDevicesChangedHandler(AudioOptions* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS

    private:
        AudioOptions* mOwner;
    };

    // Fills the device list from the engine service and selects its device.
    void ShowDevices();
    void SelectDevice();
    void OnBufferSizeTrack(wxScrollEvent& event);
    void ShowBufferSizeName();

    wxSlider* mBufferSizeSlider = nullptr;
    wxComboBox* mDeviceChoice = nullptr;
    wxStaticText* mBufferSizeLabel = nullptr;
    // The device the page showed when it was filled.
    int mShownDevice = wxNOT_FOUND;
    // The list holds the engine's devices (not a word about them).
    bool mDevicesListed = false;
    bool mSubscribed = false;
    Engine_OutputDevicesChangedHandler mDevicesChangedHandler{this};

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
