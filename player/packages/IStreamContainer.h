#pragma once

#include "api/IBase.h"

#include <string>

class wxInputStream;
class wxOutputStream;
class wxTextInputStream;
class wxTextOutputStream;
class wxDataInputStream;
class wxDataOutputStream;

namespace Sonvia {
namespace API {

// A package of named entries as the stream handlers see it. The streams
// returned belong to the container and stay valid until the next call that
// replaces them: moving to or starting another entry, Rewind, Open, Save, or
// the container's end.
class IStreamContainer : public IBase {
public:
    SONVIA_INTERFACE(IID_IStreamContainer, IBase)

    // True when the current entry's data is exhausted (or unreadable).
    virtual bool Eof() = 0;
    // Restarts reading at the first entry.
    virtual void Rewind() = 0;
    virtual wxInputStream* GetInputStream() = 0;
    virtual wxTextInputStream* GetTextInputStream() = 0;
    virtual wxDataInputStream* GetDataInputStream() = 0;
    // Each starts a new entry (ending the one before) and returns its writer.
    virtual wxOutputStream* PutNextEntry(const std::wstring& name) = 0;
    virtual wxTextOutputStream* PutNextTextEntry(const std::wstring& name) = 0;
    virtual wxDataOutputStream* PutNextDataEntry(const std::wstring& name) = 0;
};

}  // namespace API
}  // namespace Sonvia
