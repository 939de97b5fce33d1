/*
 * Checks the registry of port types and the lifetime of the shared libraries that can supply
 * further ones. Refresh installs the built-in types; CreatePortFactory adds a type by opening a
 * library, checking that it has the needed function and closing it again. Creating a port reopens
 * the library, and it stays open while a buffer made by it is alive. The tests ask the dynamic
 * loader directly whether a library is in memory, so they do not depend on the manager's own
 * account.
 */
#include "CLibraryProxy.h"
#include "CPortLibrary.h"
#include "CPortManager.h"
#include "EngineFolders.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Every listed type accepts itself, and only 10 and 20 also accept each other. Probing with the
// other numbers catches types that accept too much, including 7, which is not registered.
TEST(PortTypes, BuiltInTableWithCompatibilityAndGlobalFlags)
{
    CPortManager manager;
    EXPECT_EQ(9, manager.Refresh());

    struct Row {
        int number;
        const wchar_t* name;
        std::set<int> compatible;
        bool global;
    };
    const Row rows[] = {
        {8, L"SourcePosition", {8}, false},
        {10, L"SingleBuffer", {10, 20}, false},
        {20, L"RingBuffer", {20, 10}, false},
        {30, L"ISenseHT", {30}, false},
        {1, L"SampleRateGLOBAL", {1}, true},
        {2, L"RQDMicConfigGLOBAL", {2}, true},
        {3, L"DynRoomGainAdjGLOBAL", {3}, true},
        {4, L"SourceGainGLOBAL", {4}, true},
        {5, L"HeadTrackGLOBAL", {5}, true},
    };
    const int probes[] = {1, 2, 3, 4, 5, 7, 8, 10, 20, 30};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        CPortFactory* type = manager.GetPortFactory(row.number);
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(row.name, type->GetName());
        EXPECT_EQ(row.global, type->IsGlobal());
        EXPECT_EQ(0, type->GetUseCount());
        // A set holds a number at most once, so the count is 0 or 1 and converts directly into the
        // expected answer.
        for (int probe : probes)
            EXPECT_EQ(row.compatible.count(probe) == 1, type->IsCompatiblePort(probe)) << "input type " << probe;
    }
    for (int missing : {0, 6, 7, 9, 11, 21, 31})
        EXPECT_EQ(nullptr, manager.GetPortFactory(missing));
}

// The built-in type 10 already accepts 20, so adding it again succeeds without storing a second
// entry: a single removal is enough to end the compatibility. Removing a number that is absent
// returns 1.
TEST(PortTypes, CompatibleSetEdits)
{
    CPortManager manager;
    manager.Refresh();
    CPortFactory* single = manager.GetPortFactory(10);
    EXPECT_EQ(0, single->AddCompatiblePort(20));
    EXPECT_EQ(1, single->RemoveCompatiblePort(30)) << "not in the set";
    EXPECT_TRUE(single->IsCompatiblePort(20));
    EXPECT_EQ(0, single->RemoveCompatiblePort(20));
    EXPECT_FALSE(single->IsCompatiblePort(20));
    EXPECT_TRUE(single->IsCompatiblePort(10));
}

// Port-library types, served by small libraries built beside the tests.
class PortLibraries : public ::testing::Test {
protected:
    static std::string folderOf(const std::string& path)
    {
        // The trailing slash is required, because folder and file name are joined without a
        // separator, as the expected error texts show.
        return std::filesystem::path(path).parent_path().string() + "/";
    }
    static std::wstring fileOf(const std::string& path)
    {
        return Wide(std::filesystem::path(path).filename().string());
    }
    static bool loaded(const std::string& path)
    {
        // RTLD_NOLOAD returns a handle only if the library is already in memory and does not load
        // it. A successful call still adds a reference, which has to be released or the probe
        // itself would keep the library loaded.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }

    LogCapture log;
    // Must stay above the manager, whose callback reads this member to find the library folder.
    std::string folder = folderOf(TEST_PORT_LIBRARY);
    CPortManager manager{[this] { return Wide(folder); }};

    void SetUp() override { manager.Refresh(); }
};

// A refusal returns null, logs why and registers nothing. The first case uses a valid library, so
// the number already in use is the sole reason for it.
TEST_F(PortLibraries, RefusedRegistrationsLogTheirReason)
{
    struct Case {
        const char* label;
        std::wstring file;
        int number;
        std::wstring expectedError;
    };
    const std::wstring missing = L"libNoSuchPorts.so";
    const Case cases[] = {
        {"built_in_number", fileOf(TEST_PORT_LIBRARY), 20, L"The port number is already in use, port number=20"},
        {"no_file", missing, 40, L"Could not open the port library: " + Wide(folder) + missing + L"."},
        {"no_CreatePort", fileOf(TEST_NO_PORT_LIBRARY), 40,
         L"Could not locate the CheckPort() function for library=" + Wide(folder) + fileOf(TEST_NO_PORT_LIBRARY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        EXPECT_EQ(nullptr, manager.CreatePortFactory(c.file, c.number, L"Test"));
        EXPECT_TRUE(log.Has(5, c.expectedError));
        // Looking for the function means opening the library, so a failed search has to close it
        // again.
        EXPECT_FALSE(loaded(TEST_NO_PORT_LIBRARY));
    }
    EXPECT_EQ(L"RingBuffer", manager.GetPortFactory(20)->GetName()) << "built-in type untouched";
    EXPECT_EQ(nullptr, manager.GetPortFactory(40));
}

// Registering a type costs no loaded library; the library is opened for the first buffer and
// closed after the last.
TEST_F(PortLibraries, LibraryIsLoadedOnlyWhileItsBuffersLive)
{
    CPortFactory* type = manager.CreatePortFactory(fileOf(TEST_PORT_LIBRARY), 40, L"TestPort");
    ASSERT_NE(nullptr, type);
    EXPECT_FALSE(type->IsGlobal());
    EXPECT_FALSE(type->IsCompatiblePort(40)) << "a library type starts with no compatible types";
    EXPECT_FALSE(loaded(TEST_PORT_LIBRARY)) << "verification closes it again";

    const int pid = manager.CreateOutputPort(1, 40, L"Out");
    EXPECT_TRUE(loaded(TEST_PORT_LIBRARY));
    // The test library reports the PID it was given as its channel size, which makes the argument
    // visible here.
    EXPECT_EQ(pid, manager.GetListedBuffer(pid)->GetChannelSize()) << "CreatePort was given the PID";
    EXPECT_EQ(1, type->GetUseCount());

    // The buffer's destructor is library code: it has to run before the
    // library closes, or this crashes.
    manager.DestroyOutputPort(pid);
    EXPECT_EQ(0, type->GetUseCount());
    EXPECT_FALSE(loaded(TEST_PORT_LIBRARY));
}

// Both types refer to the same library object but count their own buffers. Type 40 dropping to
// zero must not close the library while type 41 still has a buffer whose code lives in it.
TEST_F(PortLibraries, TypesSharingALibraryKeepItOpenUntilTheLastBufferGoes)
{
    CPortFactory* first = manager.CreatePortFactory(fileOf(TEST_PORT_LIBRARY), 40, L"First");
    CPortFactory* second = manager.CreatePortFactory(fileOf(TEST_PORT_LIBRARY), 41, L"Second");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->GetLibrary(), second->GetLibrary());

    const int a = manager.CreateOutputPort(1, 40, L"A");
    const int b = manager.CreateOutputPort(1, 41, L"B");
    manager.DestroyOutputPort(a);
    EXPECT_TRUE(loaded(TEST_PORT_LIBRARY)) << "type 41 still has a buffer";
    manager.DestroyOutputPort(b);
    EXPECT_FALSE(loaded(TEST_PORT_LIBRARY));
}

// The library is opened by hand, with no buffer counted. The extra Release must not take the count
// to -1, and it still closes the library.
TEST_F(PortLibraries, ReleaseAtZeroStaysAtZeroAndClosesTheLibrary)
{
    CPortFactory* type = manager.CreatePortFactory(fileOf(TEST_PORT_LIBRARY), 40, L"TestPort");
    ASSERT_TRUE(type->GetLibrary()->Proxy().Open());
    type->Release();
    EXPECT_EQ(0, type->GetUseCount());
    EXPECT_FALSE(type->GetLibrary()->Proxy().IsOpen());
    EXPECT_FALSE(loaded(TEST_PORT_LIBRARY));
}

// The inner scope destroys a manager that still has a connected and allocated pair. The input
// shares the writer's buffer, so both references must go before the library is closed.
TEST_F(PortLibraries, ManagerGoesWithConnectedLibraryPortsAlive)
{
    {
        CPortManager local{[this] { return Wide(folder); }};
        local.Refresh();
        // A library type accepts no other type at first, not even its own number, so Connect would
        // throw without this.
        local.CreatePortFactory(fileOf(TEST_PORT_LIBRARY), 40, L"TestPort")->AddCompatiblePort(40);
        const int out = local.CreateOutputPort(1, 40, L"Out");
        const int in = local.CreateInputPort(2, 40, L"In");
        ASSERT_EQ(0, local.Connect(out, in));
        ASSERT_EQ(0, local.InitializeOutputPort(out, 2, 8));
    }
    EXPECT_FALSE(loaded(TEST_PORT_LIBRARY));
}

// The library name is the last part of the path and needs no open library, so it is available even
// for a file that does not exist.
TEST(LibraryProxy, NamesAndOpenState)
{
    LogCapture log;
    CLibraryProxy proxy(Wide(TEST_PORT_LIBRARY));
    EXPECT_EQ(Wide(std::filesystem::path(TEST_PORT_LIBRARY).filename().string()), proxy.GetLibraryName());
    EXPECT_FALSE(proxy.IsOpen());
    EXPECT_NE(nullptr, proxy.GetFunction("CreatePort")) << "opens on demand";
    EXPECT_TRUE(proxy.IsOpen());
    // An unknown symbol gives null rather than an exception.
    EXPECT_EQ(nullptr, proxy.GetFunction("NoSuchSymbol"));
    EXPECT_EQ(0, proxy.Close());
    EXPECT_FALSE(proxy.IsOpen());

    CLibraryProxy missing(L"/no/such/libPorts.so");
    // A failed open is reported through the return value and the log.
    EXPECT_FALSE(missing.Open());
    EXPECT_TRUE(log.Has(5, L"Could not open the library, /no/such/libPorts.so"));
    EXPECT_EQ(L"libPorts.so", missing.GetLibraryName());
}

}  // namespace
