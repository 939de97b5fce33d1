/*
 * Follows module libraries from the scan at connect time to the creation and destruction of their
 * modules. Test libraries are copied into a temporary module folder, the engine registers one
 * factory for each acceptable library, and CModuleManager then creates modules from factory ids.
 * The tests compare ids, names, log files and whether the library is currently loaded. Files added
 * later are seen only after a disconnect and a new connect, because the scan belongs to
 * connecting.
 */
#include "CModuleManager.h"
#include "EngineTestSupport.h"
#include "KovaErrors.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the complete log entry, prefix and line end included, so a search matches a whole ERROR
// line and not a fragment of a longer message.
std::string errorLine(const std::string& text)
{
    return "    (0:0:0) | ERROR | " + text + "\n";
}

TEST(ModuleLibraries, ScanRegistersGoodLibrariesAndRejectsTheRest)
{
    ConnectedEngine e({"EmptyName", "NoCheckVersion", "NoCreate", "NoRegister", "TestModule", "VersionFalse"});
    // Not module libraries by name: never opened.
    e.folders.WriteModuleFile("libX.so.bak", "garbage");
    e.folders.WriteModuleFile("notes.txt", "garbage");
    // Reconnecting repeats the scan, this time with the two extra files in the folder.
    ASSERT_EQ(0, DisconnectFromAudioEngine());
    const EnginePaths paths = e.folders.Paths();
    ASSERT_EQ(0, ConnectToAudioEngine(&e.engine, &paths));

    const std::string log = e.folders.ReadLog("Engine.log");
    EXPECT_NE(std::string::npos, log.find(errorLine("Module was not given a name, in library libEmptyName.so")));
    EXPECT_NE(std::string::npos,
              log.find(errorLine("Could not locate the CheckVersion() function for library=libNoCheckVersion.so")));
    EXPECT_NE(std::string::npos, log.find(errorLine("Could not locate the CreateModule() function for library=libNoCreate.so")));
    EXPECT_NE(std::string::npos,
              log.find(errorLine("Could not locate the RegisterModule() function for library=libNoRegister.so")));
    EXPECT_EQ(std::string::npos, log.find("VersionFalse")) << "a refused version is skipped silently";

    // Passing 0 lists all factories; another number selects a single id, as the module info
    // iterator does further down.
    auto* factories = e.director()->GetModuleManager()->GetModuleFactoryIterator(0);
    ASSERT_EQ(1, factories->GetCount());
    // Five libraries are refused, four of them sorted before libTestModule.so, yet it gets id 1:
    // numbers are given on registration, not for each file looked at.
    EXPECT_EQ(1, factories->GetCurrent()->GetFactoryID()) << "rejected libraries use up no id";
    EXPECT_EQ(L"libTestModule.so", factories->GetCurrent()->GetLibraryName());
    EXPECT_EQ(L"TestModule", factories->GetCurrent()->GetModuleName());
    EXPECT_FALSE(IsLoaded(e.folders.Modules() + "/libTestModule.so")) << "closed after registration";
}

TEST(ModuleLibraries, AnUnloadableLibraryStopsTheEngine)
{
    ConnectedEngine e;
    DisconnectFromAudioEngine();
    e.folders.WriteModuleFile("libBroken.so", "this is not a library");
    // A good library that sorts after the broken one. The factory count of 0 below shows that the
    // scan ends at the first library that can't be opened.
    e.folders.CopyModule(TestModulePath("TestModule"), "libZed.so");
    const EnginePaths paths = e.folders.Paths();
    EXPECT_EQ(1, ConnectToAudioEngine(&e.engine, &paths));
    // The engine is handed out even though connecting failed, so that the caller can read the last
    // error from it.
    ASSERT_NE(nullptr, e.engine);
    EXPECT_EQ(Wide("Could not open the library, " + e.folders.Modules() + "/libBroken.so"), e.engine->GetLastError());
    EXPECT_EQ(0, e.director()->GetModuleManager()->GetModuleFactoryIterator(0)->GetCount());
    IAudioEngine* again = nullptr;
    EXPECT_EQ(1, ConnectToAudioEngine(&again, &paths)) << "a failed engine stays failed until disconnect";
    EXPECT_EQ(e.engine, again);
}

TEST(ModuleLibraries, LibraryIsLoadedWhileItsModulesLive)
{
    ConnectedEngine e({"TestModule"});
    ASSERT_EQ(0, e.connectResult);
    CModuleManager* modules = e.director()->GetModuleManager();
    const std::string library = e.folders.Modules() + "/libTestModule.so";
    int first = 0, second = 0;
    // The library is opened for the first module and closed with the last. After the first is
    // destroyed the second still runs code from it, so closing it then would leave that module
    // without its code.
    modules->CreateModule(1, first, L"");
    EXPECT_TRUE(IsLoaded(library));
    modules->CreateModule(1, second, L"");
    modules->DestroyModule(first);
    EXPECT_TRUE(IsLoaded(library));
    modules->DestroyModule(second);
    EXPECT_FALSE(IsLoaded(library));
}

TEST(ModuleLibraries, ModuleIdsNamesAndLoggers)
{
    ConnectedEngine e({"TestModule"});
    ASSERT_EQ(0, e.connectResult);
    CModuleManager* modules = e.director()->GetModuleManager();
    // A pin set through LoadModule reserves an id for the next module from that library.
    struct Step {
        const char* label;
        int pin;               // 0: none
        std::wstring name;     // "" asks for a generated name
        int expectedMid;
        std::wstring expectedName;
    };
    // The steps build on each other: 1 and 2 are the lowest free ids, 7 comes from the pin, and
    // the pin is then spent, so the next module gets 3 and not 7 or 8. A generated name is the
    // module name, an underscore and the id.
    const Step steps[] = {
        {"first_generated", 0, L"", 1, L"TestModule_1"},
        {"named", 0, L"sn_test", 2, L"sn_test"},
        {"pinned", 7, L"", 7, L"TestModule_7"},
        {"pin_used_once", 0, L"", 3, L"TestModule_3"},
        {"second_pin", 5, L"", 5, L"TestModule_5"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        if (step.pin != 0) {
            EXPECT_EQ(1, modules->LoadModule(step.pin, L"libTestModule.so"));
        }
        int mid = 0;
        modules->CreateModule(1, mid, step.name);
        EXPECT_EQ(step.expectedMid, mid);
        EXPECT_EQ(step.expectedName, modules->GetModule(mid)->GetName());
    }
    // An unknown library gives 0 and sets the last error, where a successful pin gives 1.
    EXPECT_EQ(0, modules->LoadModule(9, L"libMissing.so"));
    EXPECT_STREQ(L"Could not find the module library, libMissing.so", e.engine->GetLastError());

    // With 3 pinned to a library whose module does not exist yet, 3 is skipped.
    modules->DestroyModule(3);
    modules->LoadModule(3, L"libTestModule.so");
    // Ids 1, 2, 5 and 7 are in use and 3 is reserved for another library, so 4 is the first one
    // free.
    EXPECT_EQ(4, modules->GenerateModuleID(L"libOther.so"));

    EXPECT_NE(std::string::npos, e.folders.ReadLog("TestModule_1.log").find("created TestModule with gain id"));
    modules->DestroyModule(1);
    EXPECT_NE(std::string::npos, e.folders.ReadLog("TestModule_1.log").find("Closing log file"));

    auto* infos = modules->GetModuleInfoIterator(0);
    std::vector<int> listed;
    for (infos->First(); !infos->IsDone(); infos->Next())
        listed.push_back(infos->GetCurrent()->GetMID());
    // Modules 3 and 1 have been destroyed by now, and the rest are listed in ascending id order,
    // not in order of creation.
    EXPECT_EQ((std::vector<int>{2, 5, 7}), listed);
    // An unknown id gives an empty iterator and not a null one, so callers may use the result
    // without a check, but its GetCurrent is null.
    EXPECT_EQ(0, modules->GetModuleInfoIterator(9)->GetCount());
    EXPECT_EQ(nullptr, modules->GetModuleInfoIterator(9)->GetCurrent());
    IModuleInfo* info = modules->GetModuleInfoIterator(5)->GetCurrent();
    // A state of 3 leaves 0 in place, while -2 is stored as given.
    info->SetState(3);
    EXPECT_EQ(0, info->GetState());
    info->SetState(-2);
    EXPECT_EQ(-2, info->GetState());

    // The manager reports bad ids by throwing, so code that calls it directly has to catch these
    // types.
    EXPECT_THROW(modules->DestroyModule(42), kova::error::modules::invalid_mid);
    int unused = 0;
    EXPECT_THROW(modules->CreateModule(9, unused, L""), kova::error::modules::invalid_factory_id);
}

TEST(ModuleLibraries, FailedCreationsAreReportedAndCleanedUp)
{
    ConnectedEngine e({"CreateNull", "CreateFails"});
    ASSERT_EQ(0, e.connectResult);
    CModuleManager* modules = e.director()->GetModuleManager();
    // Sorted: libCreateFails.so is factory 1, libCreateNull.so factory 2.
    int mid = 0;
    // This library's creation function yields no module. The manager must release the library
    // again, or it would stay loaded with no module to close it.
    EXPECT_THROW(modules->CreateModule(2, mid, L""), kova::error::modules::factory_create_failed);
    EXPECT_EQ(nullptr, modules->GetModule(mid));
    EXPECT_FALSE(IsLoaded(e.folders.Modules() + "/libCreateNull.so")) << "the factory count is undone";

    try {
        modules->CreateModule(1, mid, L"");
        ADD_FAILURE() << "creation should fail";
    } catch (kova::error::modules::module_create_failed& failure) {
        // The message names MID=1, so the failed attempt before it used up no module id.
        EXPECT_EQ(L"Test module refused to be created, MID=1", failure.GetMessage());
    }
    // Unlike the null case, a module object exists here. It stays registered with its log, and
    // callers must expect to find it after the exception.
    EXPECT_NE(nullptr, modules->GetModule(1)) << "a module whose Create failed stays registered";
    EXPECT_NE(std::string::npos, e.folders.ReadLog("FailingModule_1.log").find("Test module refused"));
}

TEST(ModuleLibraries, ProxyReportsAModuleThatThrows)
{
    ConnectedEngine e({"TestModule"});
    ASSERT_EQ(0, e.connectResult);
    CModuleManager* modules = e.director()->GetModuleManager();
    int mid = 0;
    modules->CreateModule(1, mid, L"");
    // Looked up only after a module exists, because the library is loaded just while one of its
    // modules lives.
    auto setResult = reinterpret_cast<SetResultFunction>(
        ProbeSymbol(e.folders.Modules() + "/libTestModule.so", "TestProbe_SetResult"));
    ASSERT_NE(nullptr, setResult);
    // The value 99 makes the test module throw from Run; the proxy must catch that, return 31 and
    // record the error.
    setResult(mid, 99);
    EXPECT_EQ(31, modules->GetModule(mid)->Run());
    EXPECT_STREQ(L"Module threw an exception in Run, MID=1", e.engine->GetLastError());
    EXPECT_TRUE(modules->GetModule(mid)->GetMutex()->TryLock()) << "the mutex is free again";
    // TryLock took the mutex, so it has to be given back before the engine is torn down.
    modules->GetModule(mid)->GetMutex()->Unlock();
    setResult(mid, 0);
}

}  // namespace
