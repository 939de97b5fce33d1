/*
 * Groups database writes into transactions. Add collects functions and calls Flush once enough are
 * held; Flush runs them through RunUnit, one savepoint to a unit, so a bad unit can be undone
 * without losing its neighbours. IsDatabaseFailure decides which SQLite errors stay with their
 * unit and which end the whole batch.
 */
#include "ImportBatch.h"

#include "CppSQLite3Exception.h"
#include "Library.h"

#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <sqlite3.h>

namespace Sonvia::Services
{

namespace
{

void LogUnitFailure(const std::wstring& what, const std::wstring& reason)
{
    Helpers::CoreLog::LogError(L"Import: " + Helpers::LogQuoted(what) + L" was not imported: " + reason);
}

} // namespace

ImportBatch::ImportBatch(API::ILibrary* library, std::size_t maxUnits)
    : mLibrary(library), mTransactions(dynamic_cast<Library*>(library)), mMaxUnits(maxUnits > 0 ? maxUnits : 1)
{
}

ImportBatch::~ImportBatch()
{
    // Destructors are noexcept by default, so an escaping exception would end the program.
    // Whatever the held functions refer to must still exist here.
    try
    {
        Flush();
    }
    catch (const Exception& failure)
    {
        Helpers::CoreLog::LogError(L"Import: the last files were not written: " + failure.GetMessage());
    }
    catch (...)
    {
        Helpers::CoreLog::LogError(L"Import: the last files were not written.");
    }
}

bool ImportBatch::IsDatabaseFailure(int sqliteCode)
{
    // The low byte is SQLite's primary code, so extended codes match too: SQLITE_IOERR_READ, 266,
    // becomes 10, SQLITE_IOERR. A constraint error takes the default and costs just its own unit.
    switch (sqliteCode & 0xff)
    {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_MISUSE:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

void ImportBatch::Add(const std::wstring& what, std::function<void()> write)
{
    mUnits.push_back(Unit{what, std::move(write)});
    if (mUnits.size() >= mMaxUnits)
        Flush();
}

bool ImportBatch::RunUnit(Unit& unit)
{
    try
    {
        unit.write();
        return true;
    }
    catch (const CppSQLite3Exception& failure)
    {
        if (IsDatabaseFailure(failure.errorCode()))
            throw;
        LogUnitFailure(unit.what, failure.GetMessage());
    }
    catch (const Exception& failure)
    {
        LogUnitFailure(unit.what, failure.GetMessage());
    }
    return false;
}

void ImportBatch::Flush()
{
    if (mUnits.empty())
        return;
    std::vector<Unit> units;
    // Emptying mUnits first means a failed flush is not repeated by the next one or by the
    // destructor.
    units.swap(mUnits);

    if (mTransactions == nullptr)
    {
        for (Unit& unit : units)
            RunUnit(unit);
        return;
    }

    std::size_t written = 0;
    try
    {
        mTransactions->BeginTransaction();
        for (Unit& unit : units)
        {
            mTransactions->SetSavepoint();
            if (RunUnit(unit))
                mTransactions->ReleaseSavepoint();
            else
                mTransactions->RollbackToSavepoint();
            // A unit that was left out counts as dealt with. If the 41st of 100 meets a database
            // failure, this stands at 40 and the log reports 60.
            ++written;
        }
        mTransactions->CommitTransaction();
    }
    catch (...)
    {
        // Keep the whole units before the failure when the database still lets
        // us; never a part of one.
        bool kept = false;
        try
        {
            if (mTransactions->IsInTransaction())
            {
                // Undoes the interrupted unit, whose savepoint is still set because RunUnit threw
                // before it was released or rolled back.
                mTransactions->RollbackToSavepoint();
                mTransactions->CommitTransaction();
                kept = true;
            }
        }
        catch (const CppSQLite3Exception&)
        {
        }
        if (!kept)
        {
            // The full rollback also takes back the units already released, hence the zero.
            mTransactions->RollbackTransaction();
            written = 0;
        }
        Helpers::CoreLog::LogError(L"Import: the database failed; " + std::to_wstring(units.size() - written) +
                                   L" of " + std::to_wstring(units.size()) + L" files were not written.");
        throw;
    }
}

} // namespace Sonvia::Services
