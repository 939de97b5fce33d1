/*
 * Reads one package off disk into memory and handler stages. Read opens and checks it, and goes on
 * to ReadEntries only when nothing is wrong and no stop was asked for. ReadEntries passes over the
 * archive twice: once for the manifest, once to hand the other entries to their stages. What goes
 * wrong in reading is kept as text in mFailure, so the caller looks at GetWrong and GetFailure
 * after Read and then takes the results.
 */
#include "SkinLoad.h"

#include "ManifestStreamHandler.h"
#include "ZipContainer.h"

#include "errors/SkinException.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"

#include <wx/stream.h>

#include <exception>
#include <utility>

namespace Sonvia::Services {

using IO::SkinManifest;
using IO::ZipContainer;

SkinLoad::SkinLoad(std::wstring path, SkinManager::HandlerNames names, Stages stages)
    : mPath(std::move(path)), mNames(std::move(names)), mStages(std::move(stages))
{
}

// The stages go here, on the thread that lets the load go, with what they made.
SkinLoad::~SkinLoad() = default;

std::wstring SkinLoad::FailureText(const std::wstring& path, const std::wstring& message)
{
    return L"Error loading Echoverse: " + (path.empty() ? std::wstring(L"the package") : Helpers::LogLine(path)) +
           L" cannot be read (" + message + L").\nThe file was left as it is.";
}

bool SkinLoad::ReadEntryBytes(ZipContainer& container, std::size_t limit, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    wxInputStream* in = container.GetInputStream();
    unsigned char block[1024];
    for (;;) {
        in->Read(block, sizeof block);
        const size_t read = in->LastRead();
        if (read == 0)
            break;
        // Tested before the block is added, so `bytes` never grows past the limit; an entry of
        // exactly `limit` bytes is kept.
        if (bytes.size() + read > limit) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + read);
        // A short block alone does not end the loop, as a stream may hand out less than asked; it
        // must also be at its end.
        if (read < sizeof block && in->Eof())
            break;
    }
    return true;
}

API::IStreamStage* SkinLoad::FindStage(const std::wstring& handler) const
{
    const auto found = mStages.find(handler);
    return found != mStages.end() ? found->second.get() : nullptr;
}

void SkinLoad::Read(const IO::ReadWatch& watch, const StepTold& step,
                    const std::function<void(std::uint64_t bytes)>& sized)
{
    ZipContainer container;
    container.SetReadWatch(watch);
    if (step)
        step(L"check");
    mWrong = SkinManager::OpenForReading(container, [this](ZipContainer& opening) { opening.Open(mPath); });
    // An empty mWrong means all is well so far; each later step depends on it.
    if (mWrong.empty() && sized) {
        std::uint64_t entries = 0;
        std::uint64_t bytes = 0;
        container.GetDirectoryTotals(entries, bytes);
        sized(bytes);
    }
    if (mWrong.empty())
        mWrong = SkinManager::CheckOpenedPackage(container, mNames);
    // A stop seen here after a good check leaves both texts empty, so they alone do not tell a
    // stopped load from a finished one.
    if (!mWrong.empty() || watch.IsStopped())
        return;
    if (step)
        step(L"read");
    try {
        ReadEntries(container, step);
    } catch (const SkinException& error) {
        // This text is already the one for the user and is taken as it is; the other kinds are
        // wrapped with the path below.
        mFailure = error.GetMessage();
    } catch (const Exception& error) {
        mFailure = FailureText(mPath, error.GetMessage());
    } catch (const std::exception& error) {
        mFailure = FailureText(mPath, Helpers::FromUtf8(error.what()));
    }
}

void SkinLoad::ReadEntries(ZipContainer& container, const StepTold& step)
{
    // The manifest first, wherever it lies.
    container.Rewind();
    // An empty name ends the walk, at the end of the archive and after a stop alike.
    for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
        if (entry != SkinManager::ManifestHandlerName)
            continue;
        try {
            mManifest = IO::ManifestStreamHandler::ReadManifest(container);
        } catch (const Exception& error) {
            throw SkinException(FailureText(mPath, error.GetMessage()), 0);
        } catch (const std::exception& error) {
            throw SkinException(FailureText(mPath, Helpers::FromUtf8(error.what())), 0);
        }
        // The first manifest entry counts; the second pass skips every entry of that name.
        break;
    }
    // A package without a manifest passes: mManifest stays null and the entries are still read.
    if (mManifest && !SkinManager::IsReadableFormat(*mManifest))
        throw SkinException(L"Incompatible Skin Version", 0);
    // Numbers the engine has no room for never reach it, nor a later save.
    if (mManifest)
        mManifest->KeepRoomInRange();

    // Then every other entry, into the stage of the handler its first name part names.
    container.Rewind();
    for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
        // SplitEntryName cuts the handler's name off its argument, so it works on a copy:
        // "h/a/b.png" gives name "h" and rest "a/b.png". The whole name is still needed for the
        // refusal check and for `step`.
        std::wstring rest = entry;
        const std::wstring name = SkinManager::SplitEntryName(rest);
        if (mNames.count(name) == 0)
            throw SkinException(L"Echoverse handler not found for: " + name, 0);
        // What the check refuses is refused here too, never passed over.
        const std::wstring refused = SkinManager::EntryRefusal(entry, mNames);
        if (!refused.empty())
            throw SkinException(FailureText(mPath, refused), 0);
        if (name == SkinManager::ManifestHandlerName)
            continue;
        if (name == SkinManager::ThumbnailHandlerName) {
            // What the library shows; the load itself keeps no thumbnail.
            if (!ReadEntryBytes(container, SkinManager::MaxThumbnailBytes, mInfo.thumbnail))
                LogManager::GetInstance()->LogDebug(L"Echoverse Manager: the thumbnail of " + mPath +
                                                    L" is too large; it is left out.");
        } else if (API::IStreamStage* stage = FindStage(name)) {
            // Whatever a stage throws leaves as a SkinException that names the package, the one
            // type the header promises to callers of ReadEntries.
            try {
                stage->Read(rest, container);
            } catch (const Exception& error) {
                throw SkinException(FailureText(mPath, error.GetMessage()), 0);
            } catch (const std::exception& error) {
                throw SkinException(FailureText(mPath, Helpers::FromUtf8(error.what())), 0);
            }
        }
        // Also told for an entry that was not kept: one whose handler has no stage, or a thumbnail
        // over the limit.
        if (step)
            step(entry);
    }
    // Reached only when no entry failed; a throw above leaves these parts of mInfo unset.
    mInfo.hasManifest = mManifest != nullptr;
    if (mManifest)
        SkinManager::FillLibraryInfo(*mManifest, mInfo);
}

}  // namespace Sonvia::Services
