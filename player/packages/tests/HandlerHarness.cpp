/*
 * Takes a handler through the calls for writing or reading a real package file, and gives tests
 * direct access to the entries beneath it. Reading walks the entries in order until an empty name
 * marks the end, so no entry can be handed on twice. A handler's exception passes straight to the
 * test.
 */
#include "HandlerHarness.h"

#include <wx/stream.h>

using Sonvia::IO::ZipContainer;

void WriteWithHandler(Sonvia::API::IStreamHandler& handler, const std::wstring& path)
{
    ZipContainer container;
    container.Create(path);
    // The folder must be set before Write: a folder handler's entries become "motion/...", those
    // of a single-entry handler stay at the root.
    container.SetEntryFolder(handler.IsSingleEntry() ? L"" : handler.GetName());
    handler.Write(container);
    container.Save();
}

// The pointers come back as the handler gave them, so the caller must know their type and take
// over what they own.
std::vector<void*> ReadWithHandler(Sonvia::API::IStreamHandler& handler, const std::wstring& path)
{
    std::vector<void*> results;
    ZipContainer container;
    container.Open(path);
    handler.BeginRead();
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        const std::size_t separator = name.find(L'/');
        // Without a slash the separator is npos and the key is the whole name;
        // "motion/listrotate.htbin" gives the key "motion" and passes on "listrotate.htbin".
        const std::wstring key = name.substr(0, separator);
        if (key != handler.GetName())
            continue;
        if (handler.IsSingleEntry())
            results.push_back(handler.Read(name, container));
        else if (separator != std::wstring::npos)
            results.push_back(handler.Read(name.substr(separator + 1), container));
    }
    handler.EndRead();
    return results;
}

std::vector<PackageEntry> ReadPackage(const std::wstring& path)
{
    std::vector<PackageEntry> entries;
    ZipContainer container;
    container.Open(path);
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        std::string data;
        char buffer[4096];
        wxInputStream* in = container.GetInputStream();
        while (!container.Eof()) {
            in->Read(buffer, sizeof buffer);
            // The last block is mostly shorter than the buffer, so only the bytes really read are
            // added.
            data.append(buffer, in->LastRead());
        }
        entries.push_back({name, data});
    }
    return entries;
}

void WritePackage(const std::wstring& path, const std::vector<PackageEntry>& entries)
{
    ZipContainer container;
    container.Create(path);
    for (const PackageEntry& entry : entries)
        container.PutNextEntry(entry.name)->Write(entry.data.data(), entry.data.size());
    container.Save();
}
