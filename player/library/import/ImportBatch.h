#pragma once

#include "ILibrary.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Sonvia::Services
{

class Library;

// The writes of an import, grouped. Each unit (one file's song, names and
// entries) is written whole or not at all; units are held back and written
// together, at most MaxUnits in one transaction, so the GUI's connection waits
// for one short burst of writes at a time: neither for every statement nor
// for a whole import. No transaction stays open between two calls, so the
// importer may wait for the GUI thread (status texts, events) in between.
//
// A unit that fails on its own data is logged and left out; a failure of the
// database itself (busy, locked, full, unreadable) commits the units before
// it and is thrown, which ends the import.
class ImportBatch
{
public:
    static constexpr std::size_t MaxUnits = 100;

    // Units run inside transactions when the library is a Library, else one
    // by one as they come.
    explicit ImportBatch(API::ILibrary* library, std::size_t maxUnits = MaxUnits);
    // Writes what is held; a failure is logged, never thrown.
    ~ImportBatch();
    ImportBatch(const ImportBatch&) = delete;
    ImportBatch& operator=(const ImportBatch&) = delete;

    // Holds one unit; what names it in the log. Writes the batch when full.
    void Add(const std::wstring& what, std::function<void()> write);
    // Writes the units held so far and commits them.
    void Flush();
    std::size_t GetPendingCount() const { return mUnits.size(); }

    // True when the error concerns the database as a whole rather than the
    // unit that met it.
    static bool IsDatabaseFailure(int sqliteCode);

private:
    struct Unit
    {
        std::wstring what;
        std::function<void()> write;
    };

    void Begin();
    // Runs one unit; false after a failure of its own.
    bool RunUnit(Unit& unit);

    API::ILibrary* mLibrary;
    Library* mTransactions;
    std::size_t mMaxUnits;
    std::vector<Unit> mUnits;
};

} // namespace Sonvia::Services
