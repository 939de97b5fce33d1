#pragma once

#include "api/IPlugin.h"

#include <wx/bitmap.h>

namespace Sonvia::Helpers {

// An independent copy of the whole bitmap; an empty bitmap for null or an
// invalid one.
wxBitmap CloneBitmap(const wxBitmap* bitmap);

// The info record behind IInfo and IPlugin: three texts of at most 255 bytes
// (name, description, further text), three numbers, and three pictures, each
// kept both as the pointer handed in and as the record's own copy (a later
// change to, or the end of, the caller's bitmap leaves the copy as it was).
class InfoObject : public API::IPlugin {
public:
    // The second argument has no effect.
    explicit InfoObject(int kind, int unused = 0);
    ~InfoObject() override;

    const char* GetName() override { return mName; }
    const char* SetName(const char* text) override;
    const char* GetDescription() override { return mDescription; }
    const char* SetDescription(const char* text) override;
    int GetFirstNumber() override { return mFirstNumber; }
    void SetFirstNumber(int value) override { mFirstNumber = value; }
    int GetSecondNumber() override { return mSecondNumber; }
    void SetSecondNumber(int value) override { mSecondNumber = value; }
    wxBitmap* GetImage1() override { return mSources[0]; }
    void SetImage1(wxBitmap* image) override { SetImage(0, image); }
    wxBitmap* GetImage2() override { return mSources[1]; }
    void SetImage2(wxBitmap* image) override { SetImage(1, image); }
    wxBitmap* GetImage3() override { return mSources[2]; }
    void SetImage3(wxBitmap* image) override { SetImage(2, image); }
    int GetFurtherNumber() override { return mFurtherNumber; }
    void SetFurtherNumber(int value) override { mFurtherNumber = value; }
    const char* GetFurtherText() override { return mFurtherText; }
    const char* SetFurtherText(const char* text) override;

    int GetKind() const { return mKind; }
    // The record's own copy of picture 0, 1 or 2; made from the pointer handed
    // in when there is none yet.
    const wxBitmap& GetOwnImage(int which);

    SONVIA_RESERVED_SLOTS

private:
    void SetImage(int which, wxBitmap* image);

    static constexpr int kTextSize = 256;
    char mName[kTextSize];
    char mDescription[kTextSize];
    char mFurtherText[kTextSize];
    wxBitmap mImages[3];
    wxBitmap* mSources[3] = {nullptr, nullptr, nullptr};
    int mFirstNumber = 0;
    int mSecondNumber = -1;
    int mKind;
    int mCopyImages = 1;
    int mFurtherNumber = 0;
};

}  // namespace Sonvia::Helpers
