#include "engine/SourceEventArgs.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Services {

SourceEventArgs::SourceEventArgs(int source, const std::wstring& path)
    : mSource(source), mName(Helpers::ToUtf8(path))
{
}

SourceEventArgs::~SourceEventArgs() = default;

const char* SourceEventArgs::GetSourceName()
{
    return mName.c_str();
}

}  // namespace Sonvia::Services
