// libFuzzer entry: any bytes as the archive of an add-on package, through
// the playlist manager's check and install; what the check passes installs
// whole, what it refuses leaves nothing.
#include "FuzzOneAddOnInstall.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

Sonvia::Testing::AddOnInstallTarget& Target()
{
    // Never destroyed: the folder is removed at exit, after the target is gone.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-addon-install-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    static Sonvia::Testing::AddOnInstallTarget target(*folder);
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target().Run(data, size);
    return 0;
}
