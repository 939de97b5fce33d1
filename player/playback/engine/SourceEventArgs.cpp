/*
 * Converts the path to bytes once, at construction, so the pointer GetSourceName returns lives as
 * long as the object.
 */
#include "engine/SourceEventArgs.h"

#include "FileSystemPath.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::Services {

SourceEventArgs::SourceEventArgs(int source, const std::wstring& path)
    : mSource(source), mName(sonvia::PathBytes(path))
{
}

SourceEventArgs::~SourceEventArgs() = default;

const char* SourceEventArgs::GetSourceName()
{
    return mName.c_str();
}

}  // namespace Sonvia::Services
