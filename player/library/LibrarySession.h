#pragma once

#include "ILibrary.h"

namespace Sonvia::Services
{

// Keeps the library's prepared statements compiled for its lifetime. Guards
// nest; the statements go when the outermost one ends. It locks nothing: a
// library and its sessions belong to one thread.
class LibrarySession
{
public:
    explicit LibrarySession(API::ILibrary& library) : m_library(library) { m_library.BeginSession(); }
    ~LibrarySession() { m_library.EndSession(); }
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

private:
    API::ILibrary& m_library;
};

} // namespace Sonvia::Services
