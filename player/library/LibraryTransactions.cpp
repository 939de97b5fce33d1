// Transactions and savepoints, for writers that group their statements.
#include "Library.h"

#include "CppSQLite3Exception.h"

namespace Sonvia::Services
{

void Library::BeginTransaction()
{
    // IMMEDIATE: wait for the write lock here, under the busy time-out, rather
    // than fail at the first write when the other connection holds it.
    m_db.execDML("BEGIN IMMEDIATE;");
}

void Library::CommitTransaction()
{
    m_db.execDML("COMMIT;");
}

void Library::RollbackTransaction()
{
    if (!m_db.inTransaction())
        return;
    try
    {
        m_db.execDML("ROLLBACK;");
    }
    catch (const CppSQLite3Exception&)
    {
        // SQLite has already ended the transaction when ROLLBACK itself fails.
    }
}

bool Library::IsInTransaction() const
{
    return m_db.inTransaction();
}

void Library::SetSavepoint()
{
    m_db.execDML("SAVEPOINT library_unit;");
}

void Library::ReleaseSavepoint()
{
    m_db.execDML("RELEASE SAVEPOINT library_unit;");
}

void Library::RollbackToSavepoint()
{
    // ROLLBACK TO keeps the savepoint open; RELEASE ends it.
    m_db.execDML("ROLLBACK TO SAVEPOINT library_unit; RELEASE SAVEPOINT library_unit;");
}

} // namespace Sonvia::Services
