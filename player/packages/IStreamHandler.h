#pragma once

#include "IStreamContainer.h"
#include "api/IBase.h"

#include <memory>
#include <string>

namespace Sonvia {
namespace API {

// What one handler reads of one package for a load that is read away from
// the GUI thread and made current later, or dropped. A stage holds all it
// uses: it never touches its handler, which may be gone by the time it
// reads, nor anything the GUI thread uses. Its end drops what it read (also
// files it made), on whichever thread lets it go.
class IStreamStage {
public:
    virtual ~IStreamStage() = default;
    // Reads the current entry, as IStreamHandler::Read would, into the stage.
    virtual void Read(const std::wstring& name, IStreamContainer& container) = 0;
};

// Writes and reads one entry or one folder of entries of an Echoverse
// package. Single-entry handlers own the entry named like the handler at the
// top of the archive; the others own the folder named like the handler.
class IStreamHandler : public IBase {
public:
    SONVIA_INTERFACE(IID_IStreamHandler, IBase)

    virtual bool IsSingleEntry() = 0;
    // Called on every handler before a package's entries are read, and after.
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    // Reads the current entry of `container`; `name` is the entry's name
    // without the handler's folder. What comes back, and who owns it, is the
    // handler's to say.
    virtual void* Read(const std::wstring& name, IStreamContainer& container) = 0;
    // Writes the handler's entries; the caller has set the entry folder.
    virtual void Write(IStreamContainer& container) = 0;
    virtual std::wstring GetName() = 0;
    // Deletes what Read returned when the caller owns it; nothing for results
    // the handler keeps (or null).
    virtual void DeleteReadResult(void* result) = 0;

    // A load read away from the GUI thread: a new stage for this handler's
    // entries (GUI thread). Null, the default, when the handler reads them on
    // the GUI thread as the load is made current (BeginRead, Read, EndRead).
    virtual std::unique_ptr<IStreamStage> NewStage() { return nullptr; }
    // Makes what the stage read current, on the GUI thread; what it throws
    // fails the load.
    virtual void ApplyStage(IStreamStage&) {}
    // What may fail in making the stage current, done for every handler
    // before any ApplyStage (GUI thread), in a way PutBackStage undoes: what
    // it throws refuses the load, and what the handlers took before is put
    // back. ApplyStage or PutBackStage follows in the same call.
    virtual void TakeStage(IStreamStage&) {}
    // Undoes TakeStage: the load was refused after it.
    virtual void PutBackStage(IStreamStage&) {}
};

}  // namespace API
}  // namespace Sonvia
