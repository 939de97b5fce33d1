// libFuzzer entry: any bytes as an address or a text command for the command
// service, with groups and a command host that only count what reaches them.
// Whatever the bytes, parsing and dispatching must neither crash nor hang.
#include "api/ICommandGroup.h"
#include "core/ICommandHost.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "services/CommandManager.h"
#include "services/LogManager.h"

#include <cstdint>
#include <string>

namespace {

// Feeds arbitrary bytes to address parsing, address execution, text commands and URI splitting.
// The first byte picks the text form and one of four routes, and the rest is the input. The
// command service and the counting group and host behind it are built on the first run and reused,
// so state carries over between inputs.
class CountingGroup : public Sonvia::Services::ICommandGroup {
public:
    bool ExecuteCommand(const std::wstring&, const std::vector<std::wstring>& arguments) override
    {
        calls += arguments.size();
        return true;
    }
    bool ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>& parameters) override
    {
        calls += parameters.size();
        // Written into the caller's map after counting, so the count covers only what came in.
        parameters[L"returnValue"] = L"done";
        return true;
    }
    size_t calls = 0;
    SONVIA_RESERVED_SLOTS
};

class CountingHost : public Sonvia::Services::ICommandHost {
public:
    bool IsPlaying() override { return false; }
    void PlayCurrentEntry() override { ++calls; }
    void PlayFile(const std::wstring& location) override { calls += location.size(); }
    int GetActivePlaylistId() override { return -2; }
    // Three locations give 2, and an empty list gives -1.
    int AddLocations(int, const std::vector<std::wstring>& locations) override { return static_cast<int>(locations.size()) - 1; }
    void PlayEntry(int, int) override { ++calls; }
    void LoadSkin(const std::wstring& path) override { calls += path.size(); }
    std::wstring OpenSkinFile(const std::wstring& path) override { return path; }
    void InstallPackageFile(const std::wstring&) override {}
    size_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        Sonvia::Services::LogManager::SetLogLevel(0);
        return true;
    }();
    (void)quiet;
    static CountingGroup group;
    static CountingHost host;
    static Sonvia::Services::CommandManager commands;
    static bool wired = [] {
        // One group serves all four prefixes, so whichever is named, the call ends in the same
        // counter.
        for (const char* prefix : {"ae", "ev", "qm", "pm"})
            commands.RegisterCommandGroup(prefix, &group);
        commands.SetCommandHost(&host);
        return true;
    }();
    (void)wired;
    // Without this check data[0] would be read from empty input and size - 1 would wrap round to a
    // huge length.
    if (size == 0)
        return 0;

    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // As UTF-8 (with replacements), and byte by byte as code points.
    const std::wstring text = Sonvia::Helpers::FromUtf8(bytes);
    const std::wstring widened(bytes.begin(), bytes.end());
    const std::wstring& input = (data[0] & 1) != 0 ? widened : text;

    // Bit 0 chose the text form and the next two bits choose the route: a first byte of 5 (binary
    // 101) takes the widened text to case 2.
    switch ((data[0] >> 1) % 4) {
    case 0:
        Sonvia::Services::CommandManager::ParseUrl(input);
        break;
    case 1: {
        int flag = 0;
        commands.ExecuteUrl(input, &flag);
        // The same text is tried bare and behind the scheme, so the fuzzer need not discover the
        // prefix by itself.
        commands.ExecuteUrl(L"sns://" + input, &flag);
        break;
    }
    case 2: {
        // The first line is the command and the rest its argument. Without a newline the whole
        // input is the command; npos + 1 would wrap to 0 and pass it again as the argument.
        const size_t newline = input.find(L'\n');
        commands.ExecuteCommand(input.substr(0, newline), newline == std::wstring::npos ? L"" : input.substr(newline + 1));
        break;
    }
    default: {
        // Works on the raw bytes, so bit 0 makes no difference on this route.
        const Sonvia::Helpers::UriParts parts = Sonvia::Helpers::UriParts::Parse(bytes);
        Sonvia::Helpers::PercentDecode(parts.query);
        break;
    }
    }
    return 0;
}
