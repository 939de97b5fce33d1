// Through variables, concatenation, a member, the file's own functions and
// a header's.
#include "NarrowName.h"
#include "helpers/Utf8Text.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Bytes(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

std::string RightBytes(const std::wstring& text)
{
    return sonvia::PathBytes(text);
}

// The bytes arrive already converted, so the marks stand at the callers, not here.
bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

class Download {
public:
    explicit Download(const std::wstring& folder) : mFolder(Helpers::ToUtf8(folder)) {}
    // The unnamed int only selects this overload; mTemporary is filled by assignment in the body,
    // and mFolder stays empty.
    Download(const std::wstring& folder, int) { mTemporary = Helpers::ToUtf8(folder) + "/part"; }
    void Drop() { ::unlink(mTemporary.c_str()); }  // caught
    bool Seen() const { return Exists(mFolder); }  // caught

private:
    std::string mFolder;
    std::string mTemporary;
};

int Temporary(const std::wstring& folder)
{
    std::string pattern = Helpers::ToUtf8(folder);
    pattern += "/entry-XXXXXX";
    // mkstemp overwrites the six trailing X's in place, so pattern must be writable and end with
    // them.
    const int made = ::mkstemp(pattern.data());  // caught
    const std::string other = Bytes(folder) + "/other";
    ::unlink(other.c_str());  // caught
    ::unlink(NarrowName(folder).c_str());  // caught
    ::unlink(RightBytes(folder).c_str());
    // The mark is owed to Bytes; RightBytes goes through PathBytes, as in the unmarked unlink
    // above.
    return made + (Exists(Bytes(folder)) ? 1 : 0) + (Exists(RightBytes(folder)) ? 1 : 0);  // caught
}
