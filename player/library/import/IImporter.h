#pragma once

#include "ILibrary.h"
#include "api/IBase.h"
#include "api/IProgressCallback.h"

#include <string>

namespace Sonvia::API
{

// A source of songs that the import manager runs on its worker thread: folders
// and files ("files"), the iTunes library ("itunes"), or a plug-in's own.
class IImporter : public IBase
{
public:
    SONVIA_INTERFACE(IID_IImporter, IBase)

    // The library the next imports write to (the worker's own connection).
    virtual void SetLibrary(ILibrary* library) = 0;
    // Imports one path. The songs go to the library and, unless playlistId is
    // -2, to that playlist too; referrer is recorded with songs from the web.
    // progress tells whether to stop; it outlives the call.
    virtual void Import(const std::wstring& path, IProgressCallback* progress, int playlistId,
                        const std::wstring& referrer) = 0;
    // The short name requests use ("files", "itunes").
    virtual std::wstring GetName() = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace Sonvia::API
