#pragma once

#include "IStreamHandler.h"
#include "ReadWatch.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "SkinPackageInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia {

namespace IO {
class ZipContainer;
}

namespace Services {

// One package read for a load: checked whole as CheckPackage checks it,
// then its manifest, what the library records of it, and every other entry
// read into the stage of its handler (API::IStreamStage). Made on the GUI
// thread with the names of the handlers and their stages; Read then runs on
// any one thread and touches nothing but what the load holds, and the
// Echoverse manager makes what it read current on the GUI thread, or drops
// it with the load.
class SkinLoad {
public:
    using Stages = std::map<std::wstring, std::unique_ptr<API::IStreamStage>>;
    // Told as the reading goes: "check", "read", then each entry read.
    using StepTold = std::function<void(const std::wstring& step)>;

    SkinLoad(std::wstring path, SkinManager::HandlerNames names, Stages stages);
    ~SkinLoad();
    SkinLoad(const SkinLoad&) = delete;
    SkinLoad& operator=(const SkinLoad&) = delete;

    // Opens the package, checks it and, when it is whole, reads it,
    // looking at `watch` all along; `sized` is told the bytes its entries
    // hold in all once it is open.
    void Read(const IO::ReadWatch& watch, const StepTold& step = nullptr,
              const std::function<void(std::uint64_t bytes)>& sized = nullptr);
    // Reads the entries of a package that was opened and found whole: the
    // manifest first, then the rest in archive order. Throws SkinException
    // (the failure's text) for an entry a stage cannot read.
    void ReadEntries(IO::ZipContainer& container, const StepTold& step = nullptr);

    const std::wstring& GetPath() const { return mPath; }
    // Why the package is not whole ("" when it is): nothing was read then.
    const std::wstring& GetWrong() const { return mWrong; }
    // Why an entry could not be read, as the user is told; "" when none.
    const std::wstring& GetFailure() const { return mFailure; }
    // The manifest read (null when none), for the load to take.
    std::unique_ptr<IO::SkinManifest> TakeManifest() { return std::move(mManifest); }
    const SkinPackageInfo& GetInfo() const { return mInfo; }
    // The stage of the handler; null when it has none (it reads on the GUI thread).
    API::IStreamStage* FindStage(const std::wstring& handler) const;

    // "Error loading Echoverse: <path> cannot be read (<message>). ...".
    static std::wstring FailureText(const std::wstring& path, const std::wstring& message);
    // The raw bytes of the current entry, or nothing when there are more than `limit`.
    static bool ReadEntryBytes(IO::ZipContainer& container, std::size_t limit, std::vector<unsigned char>& bytes);

private:
    const std::wstring mPath;
    const SkinManager::HandlerNames mNames;
    Stages mStages;
    std::wstring mWrong;
    std::wstring mFailure;
    std::unique_ptr<IO::SkinManifest> mManifest;
    SkinPackageInfo mInfo;
};

}  // namespace Services
}  // namespace Sonvia
