#pragma once

#include "FileImporter.h"
#include "iTunesImporter.h"

namespace Sonvia
{

// The two importers that the main window hands the core's import manager at
// start-up, "itunes" first and "files" second, with the folder importer
// reading file types and tags through the core's engine service. They leave
// the import manager again when this object goes.
class CoreImporters
{
public:
    CoreImporters();
    ~CoreImporters();
    CoreImporters(const CoreImporters&) = delete;
    CoreImporters& operator=(const CoreImporters&) = delete;

    // With the core's import manager; nothing while there is none.
    void Register();
    // Waits for an import that uses them to stop.
    void Unregister();

    Services::FileImporter& Files() { return mFiles; }
    Services::iTunesImporter& ITunes() { return mITunes; }

private:
    Services::FileImporter mFiles;
    Services::iTunesImporter mITunes;
    bool mRegistered = false;
};

} // namespace Sonvia
