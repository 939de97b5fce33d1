#pragma once

#include "api/IBase.h"

class wxBitmap;

namespace Sonvia::API {

// A small self-describing record (texts, two numbers, three pictures) through
// which plug-ins, tasks and search scopes describe something to the user
// interface. Texts are NUL-terminated UTF-8 of at most 255 bytes, held inside
// the record; a setter copies at most that much and answers the record's field.
// Pictures are handed in as wxBitmap pointers, which the record copies.
class IInfo : public IBase {
public:
    SONVIA_INTERFACE(IID_IInfo, IBase)
    virtual const char* GetName() = 0;
    virtual const char* SetName(const char* text) = 0;
    virtual const char* GetDescription() = 0;
    virtual const char* SetDescription(const char* text) = 0;
    // The first number (the task panels put the picture's alpha flag there).
    virtual int GetFirstNumber() = 0;
    virtual void SetFirstNumber(int value) = 0;
    // The second number (the picture's colour depth); -1 at first.
    virtual int GetSecondNumber() = 0;
    virtual void SetSecondNumber(int value) = 0;
    // The pointers as they were handed in (not owned); the record keeps its own copies.
    virtual wxBitmap* GetImage1() = 0;
    virtual void SetImage1(wxBitmap* image) = 0;
    virtual wxBitmap* GetImage2() = 0;
    virtual void SetImage2(wxBitmap* image) = 0;
    virtual wxBitmap* GetImage3() = 0;
    virtual void SetImage3(wxBitmap* image) = 0;
};

}  // namespace Sonvia::API
