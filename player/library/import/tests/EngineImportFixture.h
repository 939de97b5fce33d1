#pragma once

// The importers over the real engine: the engine service, connected to the
// graph's modules of the build, reads the tags of files that the test writes
// into its private folder; the songs go into a real "SONVIA.db".
#include "EngineTestSupport.h"
#include "ImportTestSupport.h"
#include "TaggedFiles.h"

#include "CppSQLite3DB.h"
#include "FileImporter.h"
#include "engine/Engine.h"

#include <memory>
#include <string>

namespace Sonvia::Testing
{

class EngineImportFixture : public ImportFixture
{
protected:
    EngineImportFixture();
    ~EngineImportFixture() override;

    Services::FileImporterServices FileServices();
    // Inside the test's folder of audio files.
    std::string File(const std::string& name) const { return home.Path("files/" + name); }
    std::wstring WideFile(const std::string& name) const;

    // A plain second connection, for looking at what was stored.
    int Count(const std::string& sql);
    std::string Text(const std::string& sql);
    CppSQLite3DB& Raw();

    TestEngineHost host{home.Path("engine/Log"), home.Path("engine/Temp")};
    std::unique_ptr<Services::Engine> engine;
    TaggedFiles media{home.Path("template/tone.mp3")};

private:
    CppSQLite3DB mRaw;
};

} // namespace Sonvia::Testing
