/*
 * Fills the record's bounded text buffers and keeps each picture as a borrowed pointer beside a
 * copy of its own.
 */
#include "InfoObject.h"

#include "helpers/FixedText.h"

namespace Sonvia::Helpers {

wxBitmap CloneBitmap(const wxBitmap* bitmap)
{
    if (bitmap == nullptr || !bitmap->IsOk())
        return wxBitmap();
    // Plain wxBitmap copies share their data by reference count; taking the full-size sub-bitmap
    // yields separate pixels.
    return bitmap->GetSubBitmap(wxRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
}

InfoObject::InfoObject(int kind, int) : mKind(kind)
{
    mName[0] = '\0';
    mDescription[0] = '\0';
    mFurtherText[0] = '\0';
}

InfoObject::~InfoObject() = default;

const char* InfoObject::SetName(const char* text)
{
    CopyFixedText(mName, sizeof mName, text);
    return mName;
}

const char* InfoObject::SetDescription(const char* text)
{
    CopyFixedText(mDescription, sizeof mDescription, text);
    return mDescription;
}

const char* InfoObject::SetFurtherText(const char* text)
{
    CopyFixedText(mFurtherText, sizeof mFurtherText, text);
    return mFurtherText;
}

void InfoObject::SetImage(int which, wxBitmap* image)
{
    mSources[which] = image;
    if (mCopyImages != 0)
        mImages[which] = CloneBitmap(image);
}

const wxBitmap& InfoObject::GetOwnImage(int which)
{
    // A source that was not valid when set is tried again on each request, so the caller's bitmap
    // must still exist then.
    if (!mImages[which].IsOk() && mSources[which] != nullptr)
        mImages[which] = CloneBitmap(mSources[which]);
    return mImages[which];
}

}  // namespace Sonvia::Helpers
