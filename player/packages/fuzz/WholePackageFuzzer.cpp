// libFuzzer entry: any bytes as the archive of an Echoverse package,
// enciphered as a download brings it, checked and loaded by the Echoverse
// manager: what the check passes loads whole, what it refuses leaves nothing.
#include "FuzzOneWholePackage.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

Sonvia::IO::Fuzz::WholePackageTarget& Target()
{
    // Never destroyed: the folder is removed at exit, after the target is gone.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-whole-package-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    static Sonvia::IO::Fuzz::WholePackageTarget target(*folder);
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target().Run(data, size);
    return 0;
}
