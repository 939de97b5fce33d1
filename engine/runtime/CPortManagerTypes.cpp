// Port types: the built-in table and port-library types.
#include "CLibraryProxy.h"
#include "CPortLibrary.h"
#include "CPortManager.h"
#include "KovaLog.h"
#include "PortBufferFactories.h"
#include "PortLogText.h"
#include "PortTypes.h"

#include <initializer_list>
#include <iterator>

namespace {

// One row of the built-in table. makeFactory is a function pointer rather than a finished factory,
// so every pass over the table builds fresh ones. The list in compatible does not own its numbers:
// a row must not outlive the table it was written in.
struct BuiltInType {
    int number;
    const wchar_t* name;
    std::unique_ptr<IPortFactory> (*makeFactory)();
    std::initializer_list<int> compatible;
    bool global;
};

// Gives the different factory classes one common signature, so that a row can hold any of them as
// a plain function pointer.
template <typename Factory>
std::unique_ptr<IPortFactory> make()
{
    return std::make_unique<Factory>();
}

}  // namespace

int CPortManager::Refresh()
{
    return FindPortDefinitions();
}

// Enters the built-in types under their numbers and returns the number of table rows, 9, not the
// size of the map. A repeated call replaces those entries with new objects, so a pointer from
// GetPortFactory should not be kept across a Refresh. Entries under other numbers stay.
int CPortManager::FindPortDefinitions()
{
    kova::log::Debug(L"Finding Ports...");
    const BuiltInType types[] = {
        {PORT_TYPE_SOURCE_POSITION, L"SourcePosition", make<CSingleBufferFactory>, {8}, false},
        {PORT_TYPE_SINGLE_BUFFER, L"SingleBuffer", make<CSingleBufferFactory>, {10, 20}, false},
        {PORT_TYPE_RING_BUFFER, L"RingBuffer", make<CRingBufferFactory>, {20, 10}, false},
        {PORT_TYPE_ISENSE_HT, L"ISenseHT", make<CISenseHTBufferFactory>, {30}, false},
        {PORT_TYPE_SAMPLE_RATE_GLOBAL, L"SampleRateGLOBAL", make<CGlobalBufferFactory>, {1}, true},
        {PORT_TYPE_RQD_MIC_CONFIG_GLOBAL, L"RQDMicConfigGLOBAL", make<CGlobalBufferFactory>, {2}, true},
        {PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"DynRoomGainAdjGLOBAL", make<CGlobalBufferFactory>, {3}, true},
        {PORT_TYPE_SOURCE_GAIN_GLOBAL, L"SourceGainGLOBAL", make<CGlobalBufferFactory>, {4}, true},
        {PORT_TYPE_HEAD_TRACK_GLOBAL, L"HeadTrackGLOBAL", make<CGlobalBufferFactory>, {5}, true},
    };
    for (const BuiltInType& row : types) {
        auto type = std::make_shared<CPortFactory>(row.number, row.name, row.makeFactory());
        for (int compatible : row.compatible)
            type->AddCompatiblePort(compatible);
        type->SetGlobal(row.global);
        mPortFactories[row.number] = std::move(type);
    }
    return static_cast<int>(std::size(types));
}

CPortFactory* CPortManager::GetPortFactory(int portNumber) const
{
    const auto it = mPortFactories.find(portNumber);
    return it != mPortFactories.end() ? it->second.get() : nullptr;
}

// Opens the library only to look up its CreatePort export; the proxy is closed again whatever the
// result.
bool CPortManager::VerifyLibrary(CLibraryProxy* library)
{
    if (!library->Open()) {
        kova::log::Error(PortLogText(L"Could not open the port library: %s.", library->GetFullLibraryName().c_str()));
        library->Close();
        return false;
    }
    const bool found = library->GetFunction("CreatePort") != nullptr;
    if (!found)
        kova::log::Error(PortLogText(L"Could not locate the CheckPort() function for library=%s",
                                     library->GetFullLibraryName().c_str()));
    library->Close();
    return found;
}

// Adds a type backed by a library file. The map owns the new type and the caller gets a plain
// pointer; on nullptr the map is unchanged.
CPortFactory* CPortManager::CreatePortFactory(const std::wstring& libraryFileName, int portNumber,
                                              const std::wstring& portName)
{
    const std::wstring path = mPortFolder() + libraryFileName;
    if (mPortFactories.count(portNumber) != 0) {
        kova::log::Error(PortLogText(L"The port number is already in use, port number=%d", portNumber));
        return nullptr;
    }
    // Types from the same file share one CPortLibrary. The match is an exact string comparison, so
    // the same file under another spelling counts as a second library.
    std::shared_ptr<CPortLibrary> library;
    for (const auto& entry : mPortFactories) {
        const auto& registered = entry.second->GetLibrary();
        if (registered && registered->Proxy().GetFullLibraryName() == path) {
            library = registered;
            break;
        }
    }
    if (!library) {
        auto proxy = std::make_unique<CLibraryProxy>(path);
        if (!VerifyLibrary(proxy.get()))
            return nullptr;
        library = std::make_shared<CPortLibrary>(std::move(proxy));
    }
    auto type = std::make_shared<CPortFactory>(portNumber, portName, std::move(library));
    // Taken before the move below, which leaves type empty.
    CPortFactory* result = type.get();
    mPortFactories[portNumber] = std::move(type);
    return result;
}
