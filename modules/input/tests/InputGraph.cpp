/*
 * Sets up the engine graph for the input tests and turns its editor and stream calls into short
 * helpers. Construction chooses the libraries, empties the callback record, makes the media folder
 * and then watches the parameter that signals a song's end. Callbacks go into one list shared by
 * the whole program and guarded by a mutex, so its counts belong to the graph made last.
 */
#include "InputGraph.h"

#include <filesystem>
#include <mutex>
#include <utility>

namespace {

constexpr int kLoadFile = 9;
constexpr int kRuntimeError = 13;
constexpr int kSourceFullName = 101;

std::mutex gCallbacksMutex;
std::vector<std::pair<int, int>> gCallbacks;

// Registered with a null context, so it has no graph to write to and uses the shared list. The
// lock keeps CallbacksFor from reading the list while it grows.
void RecordCallback(int id, int index, void*)
{
    std::lock_guard<std::mutex> lock(gCallbacksMutex);
    gCallbacks.emplace_back(id, index);
}

GraphLibraries InputLibraries(bool withAddOns, const std::string& appFolder)
{
    GraphLibraries libraries;
    libraries.real = {"libPennat.so"};
    if (withAddOns)
        libraries.addOns = {"libbassflac.so", "libbass_aac.so"};
    libraries.appFolder = appFolder;
    return libraries;
}

}  // namespace

InputGraph::InputGraph(bool withAddOns, const std::string& appFolder)
    : CompiledGraph(InputLibraries(withAddOns, appFolder))
{
    {
        // Must come before Watch below: an entry left from an earlier graph would let
        // WaitForSongEnd return at once.
        std::lock_guard<std::mutex> lock(gCallbacksMutex);
        gCallbacks.clear();
    }
    std::filesystem::create_directories(Folders().Root() + "/media");
    // WaitForSongEnd counts only what this registration records.
    if (Ready())
        Watch(kLoadFile);
}

std::string InputGraph::Media(const std::string& name) const
{
    return Folders().Root() + "/media/" + name;
}

void InputGraph::CopyAddOn(const std::string& fileName) const
{
    std::filesystem::copy_file(EngineFolders::ExecutableFolder() + "/" + fileName, App() + "/" + fileName,
                               std::filesystem::copy_options::overwrite_existing);
}

int InputGraph::Load(int index, const std::string& path)
{
    return LoadName(index, Wide(path));
}

int InputGraph::LoadName(int index, const std::wstring& name)
{
    return Editor().SetParameterStringAndWait(kSourceFullName, name.c_str(), index, false);
}

int InputGraph::Set(int id, float value, int item)
{
    return Editor().SetParameterValueAndWait(id, value, item, true);
}

std::wstring InputGraph::Text(int id, int item)
{
    // Stays null if the call supplies no text, which then reads as an empty string.
    const wchar_t* text = nullptr;
    Editor().GetParameterString(id, text, item);
    return text != nullptr ? text : L"";
}

std::vector<std::wstring> InputGraph::Texts(int id, int item)
{
    const std::vector<std::wstring>* texts = nullptr;
    Editor().GetParameterStringVector(id, texts, item);
    return texts != nullptr ? *texts : std::vector<std::wstring>();
}

int InputGraph::ItemCount(int id)
{
    IInfoIterator<IParameterInfo*>* listed = Editor().GetParameters(-1);
    for (listed->First(); !listed->IsDone(); listed->Next())
        if (listed->GetCurrent()->GetParameterID() == id)
            return listed->GetCurrent()->GetParameterItemCount();
    // Tells a parameter that is not listed from one with no items.
    return -1;
}

float InputGraph::WaitForRuntimeError()
{
    WaitFor([&] { return Value(kRuntimeError) != 0.0f; });
    // Read again after the wait, so a wait that gives up returns 0 and a caller expecting 1 fails.
    return Value(kRuntimeError);
}

bool InputGraph::WaitForPlayTime(int milliseconds)
{
    return WaitFor([&] { return Stream().GetCurrentPlayTime() >= milliseconds; });
}

bool InputGraph::WaitForSongEnd(int times)
{
    // Only item 0 counts, from the moment the constructor emptied the list.
    return WaitFor([&] { return CallbacksFor(kLoadFile, 0) >= times; });
}

void InputGraph::Watch(int id)
{
    Editor().RegisterParameterCallback(id, RecordCallback, nullptr);
}

int InputGraph::CallbacksFor(int id, int item)
{
    std::lock_guard<std::mutex> lock(gCallbacksMutex);
    int count = 0;
    for (const auto& [seenId, seenItem] : gCallbacks)
        count += seenId == id && seenItem == item;
    return count;
}
