#include "EngineImportFixture.h"

#include "CppSQLite3Query.h"
#include "helpers/Utf8Text.h"

#include "EngineFolders.h"

#include <cstdlib>
#include <filesystem>

namespace Sonvia::Testing
{

EngineImportFixture::EngineImportFixture()
{
    std::filesystem::create_directories(home.Path("engine/Log"));
    std::filesystem::create_directories(home.Path("engine/Temp"));
    host.marshaller = &marshaller;
    engine = std::make_unique<Services::Engine>(Helpers::FromUtf8(EngineFolders::ExecutableFolder()), host);
    engine->Initialize();
    engine->SetOutputDevice(L"Null");
}

EngineImportFixture::~EngineImportFixture()
{
    // The worker reads tags through the engine: it goes first.
    if (manager != nullptr)
        manager->Close();
    manager.reset();
    engine->Close();
    engine.reset();
}

Services::FileImporterServices EngineImportFixture::FileServices()
{
    Services::FileImporterServices services;
    services.importFileTypes = [this](std::vector<std::wstring>& types) { engine->GetImportFileTypes(types); };
    services.audioFileInfo = [this](const std::wstring& path, API::IMetadata* record) {
        engine->GetAudioFileInfo(path, record);
    };
    services.status = &status;
    return services;
}

std::wstring EngineImportFixture::WideFile(const std::string& name) const
{
    return Helpers::FromUtf8(File(name));
}

CppSQLite3DB& EngineImportFixture::Raw()
{
    if (!mRaw.isOpen())
    {
        mRaw.open(home.Database().c_str());
        mRaw.setBusyTimeout(20000);
    }
    return mRaw;
}

std::string EngineImportFixture::Text(const std::string& sql)
{
    CppSQLite3Query query = Raw().execQuery(sql.c_str());
    if (query.eof())
        return "(no row)";
    return query.getStringField(0, "(null)");
}

int EngineImportFixture::Count(const std::string& sql)
{
    return std::atoi(Text(sql).c_str());
}

} // namespace Sonvia::Testing
