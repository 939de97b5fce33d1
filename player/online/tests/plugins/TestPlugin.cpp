// The plug-in libraries the plug-in manager's tests load, one per kind
// (TEST_PLUGIN_KIND, see ../CMakeLists.txt). Built against the public
// headers only, as an author outside the program would build one. Each
// appends what happens to it to the file named by SONVIA_TEST_PLUGIN_JOURNAL.
#include "api/IActionManager.h"
#include "api/IStatusManager.h"
#include "api/PluginExports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using namespace Sonvia::API;

// The numbers of these enumerators matter: TEST_PLUGIN_KIND is cast to this type, and the two
// conditionals further down compare it with the bare numbers 1 (NoInfo) and 5 (NoInit), since the
// preprocessor can't see enumerators. A new kind belongs at the end.
enum Kind { Good, NoInfo, WrongVersion, FailingInit, ThrowingInit, NoInit, Plain, GroupThenFail };
constexpr Kind kKind = static_cast<Kind>(TEST_PLUGIN_KIND);
// Indexed by kKind, so the order must follow the enumerators. The chosen name also starts each
// journal line, such as "Plain Plug-in: init".
constexpr const char* kNames[] = {"Good Plug-in",   "No Info",  "Wrong Version", "Failing Start",
                                  "Throwing Start", "No Start", "Plain Plug-in", "Group Then Fail"};

void Note(const std::string& what)
{
    // Without the variable the plug-in runs as usual and records nothing.
    const char* path = std::getenv("SONVIA_TEST_PLUGIN_JOURNAL");
    if (path == nullptr)
        return;
    // Opened for appending and closed again for each line, so earlier lines stay and a line is
    // already written out when the next step throws.
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s: %s\n", kNames[kKind], what.c_str());
        std::fclose(file);
    }
}

class TestAction : public IAction {
public:
    TestAction(const char* text, int id) : mText(text), mId(id) {}
    char* GetText(char* buffer) override
    {
        // strncpy writes no terminator when the text fills the space, hence the explicit one. The
        // caller's buffer must hold ActionTextSize characters.
        std::strncpy(buffer, mText, ActionTextSize - 1);
        buffer[ActionTextSize - 1] = '\0';
        return buffer;
    }
    void SetText(const char*) override {}
    int GetId() override { return mId; }
    SONVIA_RESERVED_SLOTS

private:
    const char* mText;
    int mId;
};

class TestGroup : public IActionGroup {
public:
    void GetName(char* buffer) override
    {
        std::strncpy(buffer, kNames[kKind], ActionTextSize - 1);
        buffer[ActionTextSize - 1] = '\0';
    }
    int GetCount() override { return 2; }
    // Index 2 yields the end marker although GetCount reports 2, so both a caller that counts and
    // one that walks on to ActionEndId find the end.
    IAction* GetAction(int index) override { return index >= 0 && index < 3 ? &mActions[index] : nullptr; }
    void Execute(int action) override { Note("action " + std::to_string(action)); }
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 2; }
    int FindAction(int id) override
    {
        // Searches just the two real actions: 5002 gives index 1.
        for (int i = 0; i < 2; ++i) {
            if (mActions[i].GetId() == id)
                return i;
        }
        return -1;
    }
    SONVIA_RESERVED_SLOTS

private:
    TestAction mActions[3] = {{"About", 5001}, {"Settings", 5002}, {"**end**", ActionEndId}};
};

// Has static storage because RegisterGroup passes its address to the program, which can call into
// it after the init function has returned.
TestGroup gGroup;

// The core object as a plug-in sees it: the ids and the operations' order
// are those the program was built with.
[[maybe_unused]] bool CoreLooksRight(ICore* core)
{
    if (core == nullptr || core->GetInterfaceId() != IID_ICore || core->QueryInterface(IID_ICore) != core ||
        core->QueryInterface(IID_IBase) != core || core->QueryInterface(IID_IService) != nullptr ||
        core->Reserved1() != 0 || core->Reserved4() != 0)
        return false;
    IBase* actions = core->GetService(IID_IActionManager);
    IBase* status = core->GetService(IID_IStatusManager);
    return actions != nullptr && actions->GetInterfaceId() == IID_IActionManager &&
           actions->QueryInterface(IID_IActionManager) == actions && status != nullptr &&
           status->GetInterfaceId() == IID_IStatusManager && core->GetService(IID_IInfoProvider) != nullptr;
}

// Marked as possibly unused because the NoInit kind compiles out SNV_PluginInit, which holds the
// calls.
[[maybe_unused]] bool RegisterGroup(ICore* core)
{
    IBase* actions = core != nullptr ? core->GetService(IID_IActionManager) : nullptr;
    IBase* face = actions != nullptr ? actions->QueryInterface(IID_IActionManager) : nullptr;
    if (face == nullptr)
        return false;
    static_cast<IActionManager*>(face)->RegisterActionGroup(&gGroup);
    return true;
}

}  // namespace

#if TEST_PLUGIN_KIND != 1  // NoInfo
int SNV_PluginInfo(IPlugin* info)
{
    Note("info");
    // Returns before the record is touched, so this kind journals "info" alone and sets no name.
    if (kKind == WrongVersion)
        return 3;
    const bool record = info != nullptr && info->GetInterfaceId() == IID_IPlugin &&
                        info->QueryInterface(IID_IInfo) == info && info->QueryInterface(IID_IPlugin) == info;
    Note(record ? "info record ok" : "info record wrong");
    info->SetName(kNames[kKind]);
    info->SetDescription("A plug-in of the tests");
    info->SetFurtherText("2.0.0.0");
    return 0;
}
#endif

#if TEST_PLUGIN_KIND != 5  // NoInit
int SNV_PluginInit(ICore* core)
{
    Note("init");
    switch (kKind) {
    case FailingInit:
        return 1;
    case ThrowingInit:
        // "init" is already in the journal when the exception leaves the library.
        throw std::runtime_error("cannot start");
    case GroupThenFail:
        // Fails with the group still registered, leaving the program to deal with it.
        RegisterGroup(core);
        return 1;
    case Good: {
        // The outcome goes to the journal only. A wrong core doesn't change the return value, so a
        // test has to read the line.
        Note(CoreLooksRight(core) ? "core ok" : "core wrong");
        RegisterGroup(core);
        IBase* status = core->GetService(IID_IStatusManager);
        static_cast<IStatusManager*>(status->QueryInterface(IID_IStatusManager))->PushStatus("Good Plug-in started");
        return 0;
    }
    default:
        return 0;
    }
}
#endif

// Built for every kind, so the journal also shows whether a plug-in that failed to start was
// closed.
void SNV_PluginClose()
{
    Note("close");
}
