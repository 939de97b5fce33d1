/*
 * Lends two importer objects to the core's import manager by address and withdraws them before
 * they are destroyed. The file importer is built with callbacks that put its questions about file
 * types and audio tags to the engine service. A flag ties each withdrawal to an earlier
 * registration.
 */
#include "CoreImporters.h"

#include "ImportManager.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"

namespace Sonvia
{

namespace
{

Services::FileImporterServices EngineFileServices()
{
    Services::FileImporterServices services;
    // The engine service is looked up at each use: it comes and goes with the core.
    services.importFileTypes = [](std::vector<std::wstring>& types) {
        if (auto* engine = CoreImp::Get().GetEngine<Services::Engine>())
            engine->GetImportFileTypes(types);
    };
    services.audioFileInfo = [](const std::wstring& path, API::IMetadata* record) {
        if (auto* engine = CoreImp::Get().GetEngine<Services::Engine>())
            engine->GetAudioFileInfo(path, record);
    };
    return services;
}

} // namespace

CoreImporters::CoreImporters() : mFiles(EngineFileServices()) {}

CoreImporters::~CoreImporters()
{
    // Must happen while both members still exist, because the manager was given their addresses.
    Unregister();
}

void CoreImporters::Register()
{
    auto* manager = CoreImp::Get().GetImportManager<Services::ImportManager>();
    if (manager == nullptr)
        return;
    manager->RegisterImporter(&mITunes);
    manager->RegisterImporter(&mFiles);
    mRegistered = true;
}

void CoreImporters::Unregister()
{
    if (!mRegistered)
        return;
    // Cleared before the withdrawal, so the destructor's call after an explicit one returns at the
    // check above.
    mRegistered = false;
    if (auto* manager = CoreImp::Get().GetImportManager<Services::ImportManager>())
    {
        manager->UnregisterImporter(&mFiles);
        manager->UnregisterImporter(&mITunes);
    }
}

} // namespace Sonvia
