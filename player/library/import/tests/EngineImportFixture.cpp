#include "EngineImportFixture.h"

#include "CppSQLite3Query.h"
#include "helpers/Utf8Text.h"

#include <cstdlib>

namespace Sonvia::Testing
{

EngineImportFixture::EngineImportFixture()
{
    if (engine.connectResult != 0)
        ADD_FAILURE() << "the engine did not connect: " << engine.connectResult;
}

EngineImportFixture::~EngineImportFixture()
{
    if (manager != nullptr)
        manager->Close();
    manager.reset();
}

Services::FileImporterServices EngineImportFixture::FileServices()
{
    Services::FileImporterServices services;
    services.importFileTypes = [this](std::vector<std::wstring>& types) { fileInfo.GetImportFileTypes(types); };
    services.audioFileInfo = [this](const std::wstring& path, API::IMetadata* record) {
        fileInfo.GetAudioFileInfo(path, record);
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
