/*
 * Pins down how the CppSQLite3 classes behave at their edges: end of rows, NULL values, reuse of
 * statements, moves, and the code and text of each error. Each test gets a fresh database file
 * with the same four rows in table T. Expected errors go through messageOf, which turns an
 * exception into its text so that it can be compared like a value.
 */
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Catches the wrapper's own exception type alone; another type escapes and fails the test. If
// nothing is thrown, the fixed text differs from the expected message and shows up in the failure
// output.
std::string messageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CppSQLite3Exception& error)
    {
        return error.errorMessage();
    }
    return "(nothing thrown)";
}

class SQLiteWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(folder.file("test.db").c_str());
        // The ids run from 1 to 4 in this order. 'b' has a NULL number, and '12abc' and 'abc' are
        // there for reading text as an integer.
        db.execDML("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT UNIQUE, N INTEGER);"
                   "INSERT INTO T (NAME, N) VALUES ('a', 1);"
                   "INSERT INTO T (NAME, N) VALUES ('b', NULL);"
                   "INSERT INTO T (NAME, N) VALUES ('12abc', 3);"
                   "INSERT INTO T (NAME, N) VALUES ('abc', 4);");
    }

    // Declared before db, so it is destroyed after it: the connection closes first, then the
    // folder with the file is removed.
    TempFolder folder;
    CppSQLite3DB db;
};

TEST_F(SQLiteWrapperTest, QueryOverNoRowsIsAtItsEndAndKnowsItsColumns)
{
    // Column count and names come from the compiled statement, so they are known without a row.
    CppSQLite3Query query = db.execQuery("SELECT ID, NAME, N FROM T WHERE ID < 0");
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(3, query.numFields());
    EXPECT_STREQ("NAME", query.fieldName(1));
}

TEST_F(SQLiteWrapperTest, NextRowPastTheEndStaysAtTheEnd)
{
    CppSQLite3Query query = db.execQuery("SELECT NAME FROM T ORDER BY ID");
    int rows = 0;
    while (!query.eof())
    {
        ++rows;
        query.nextRow();
    }
    EXPECT_EQ(4, rows);
    // Stepping at the end is harmless, but after finalize() there is no statement left and the
    // same call throws. A default-constructed query is in that state from the start.
    EXPECT_NO_THROW(query.nextRow());
    EXPECT_TRUE(query.eof());

    query.finalize();
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", messageOf([&] { query.nextRow(); }));
    CppSQLite3Query empty;
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", messageOf([&] { empty.eof(); }));
}

TEST_F(SQLiteWrapperTest, StatementQueryLeavesTheStatementReusableAfterReset)
{
    // The first query lives in its own block: its end must not finalize the statement it came
    // from, which is bound and run again below.
    CppSQLite3Statement statement = db.compileStatement("SELECT NAME FROM T WHERE N = ?;");
    statement.bind(1, 3);
    {
        CppSQLite3Query query = statement.execQuery();
        ASSERT_FALSE(query.eof());
        EXPECT_STREQ("12abc", query.getStringField(0));
    }
    // SQLite refuses to bind values to a statement that has been stepped and not reset.
    statement.reset();
    statement.bind(1, 4);
    CppSQLite3Query query = statement.execQuery();
    ASSERT_FALSE(query.eof());
    EXPECT_STREQ("abc", query.fieldValue("NAME"));
    statement.reset();

    CppSQLite3Statement insert = db.compileStatement("INSERT INTO T (NAME) VALUES (?);");
    insert.bind(1, "z");
    EXPECT_EQ(1, insert.execDML());
    // No reset() is called between these runs, so execDML has to reset the statement itself, after
    // the constraint error too; otherwise the next bind would fail.
    insert.bind(1, "z");
    EXPECT_EQ("SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: T.NAME", messageOf([&] { insert.execDML(); }));
    insert.bind(1, "y");
    EXPECT_EQ(1, insert.execDML());
}

TEST_F(SQLiteWrapperTest, AssigningAQueryFinalizesTheTargetsStatement)
{
    CppSQLite3DB other;
    other.open(folder.file("test.db").c_str());
    // With no waiting time a locked file is reported at once.
    other.setBusyTimeout(0);

    // A query standing on a row keeps a read lock on the file.
    CppSQLite3Query reading = db.execQuery("SELECT * FROM T");
    ASSERT_FALSE(reading.eof());
    EXPECT_EQ("SQLITE_BUSY[5]: database is locked",
              messageOf([&] { other.execDML("INSERT INTO T (NAME) VALUES ('w');"); }));

    // This query has no rows and so holds no lock of its own. If the assignment merely overwrote
    // the target, the old statement would keep its read lock and the insert below would still end
    // in SQLITE_BUSY.
    CppSQLite3Query source = db.execQuery("SELECT * FROM T WHERE ID < 0");
    reading = std::move(source);
    EXPECT_TRUE(reading.eof());
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", messageOf([&] { source.eof(); }));
    EXPECT_EQ(1, other.execDML("INSERT INTO T (NAME) VALUES ('w');"));
}

TEST_F(SQLiteWrapperTest, NullValuesAndTextsReadAsIntegers)
{
    CppSQLite3Query query = db.execQuery("SELECT N FROM T WHERE NAME = 'b'");
    // The second argument is returned for a NULL field.
    EXPECT_EQ(7, query.getIntField(0, 7));
    EXPECT_EQ(7, query.getIntField("N", 7));
    // 5 is SQLite's type code for NULL.
    EXPECT_EQ(5, query.fieldDataType(0));

    CppSQLite3Table table = db.getTable("SELECT NAME, N FROM T ORDER BY ID");
    ASSERT_EQ(4, table.numRows());
    // Rows count from 0, so row 1 is 'b', row 2 '12abc' and row 3 'abc'.
    table.setRow(1);
    EXPECT_EQ(7, table.getIntField(1, 7));
    EXPECT_EQ(nullptr, table.fieldValue(1));
    table.setRow(2);
    EXPECT_EQ(12, table.getIntField(0, 7));
    table.setRow(3);
    // Text without leading digits gives 0, not the default 7, which stands in for NULL alone.
    EXPECT_EQ(0, table.getIntField(0, 7));
}

// SQL itself ignores the case of column names; the lookup by name in a query or table does not.
TEST_F(SQLiteWrapperTest, FieldNamesAreCaseSensitive)
{
    CppSQLite3Query query = db.execQuery("SELECT NAME FROM T");
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", messageOf([&] { query.fieldValue("name"); }));
    CppSQLite3Table table = db.getTable("SELECT NAME FROM T ORDER BY ID");
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", messageOf([&] { table.fieldValue("name"); }));
    EXPECT_STREQ("a", table.fieldValue("NAME"));
}

TEST_F(SQLiteWrapperTest, ErrorsCarryTheirCodeAndText)
{
    struct Case
    {
        const char* what;
        std::function<void()> action;
        int code;
        const char* message;
    };
    // Never opened, unlike emptyTable and the others, which lack a result or a statement.
    CppSQLite3DB closed;
    CppSQLite3Table table = db.getTable("SELECT NAME FROM T");
    CppSQLite3Table emptyTable;
    CppSQLite3Query query = db.execQuery("SELECT NAME FROM T");
    // The index cases sit just outside the valid range: column 1 of a one-column result, row 4 of
    // rows 0 to 3, and parameter 2 where there is one.
    const Case cases[] = {
        {"closed connection", [&] { closed.execDML("SELECT 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open"},
        {"closed compile", [&] { closed.compileStatement("SELECT 1"); }, 1000,
         "CPPSQLITE_ERROR[1000]: Database not open"},
        {"syntax error", [&] { db.compileStatement("SELEC 1"); }, 1, "SQLITE_ERROR[1]: "},
        {"syntax error in a query", [&] { db.execQuery("SELECT FROM"); }, 1, "SQLITE_ERROR[1]: "},
        {"exec error", [&] { db.execDML("INSERT INTO NOWHERE VALUES (1)"); }, 1,
         "SQLITE_ERROR[1]: no such table: NOWHERE"},
        {"table error", [&] { db.getTable("SELECT * FROM NOWHERE"); }, 1, "SQLITE_ERROR[1]: no such table: NOWHERE"},
        {"column index", [&] { query.fieldValue(1); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {"table column index", [&] { table.fieldValue(-1); }, 1000,
         "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {"table row index", [&] { table.setRow(4); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested"},
        {"empty table", [&] { emptyTable.numRows(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Results pointer"},
        {"unbound statement", [&] { CppSQLite3Statement().execDML(); }, 1000,
         "CPPSQLITE_ERROR[1000]: Database not open"},
        {"bind out of range", [&] { db.compileStatement("SELECT ?").bind(2, 1); }, 25,
         "SQLITE_RANGE[25]: Error binding int param"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            c.action();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const CppSQLite3Exception& error)
        {
            EXPECT_EQ(c.code, error.errorCode());
            EXPECT_EQ(c.message, error.errorMessage());
        }
    }
    // A code the wrapper has no name for gives this text instead of a null pointer.
    EXPECT_STREQ("UNKNOWN_ERROR", CppSQLite3Exception::errorCodeAsString(26));
    EXPECT_STREQ("SQLITE_DONE", CppSQLite3Exception::errorCodeAsString(101));
}

TEST_F(SQLiteWrapperTest, BlobsRoundTrip)
{
    db.execDML("CREATE TABLE B (DATA BLOB);");
    // The zero bytes at both ends would be lost if the value were handled as a C string; the
    // length has to come from the column.
    const unsigned char bytes[] = {0, 1, 2, 0xff, 0};
    CppSQLite3Statement insert = db.compileStatement("INSERT INTO B VALUES (?);");
    insert.bind(1, bytes, sizeof bytes);
    insert.execDML();
    CppSQLite3Query query = db.execQuery("SELECT DATA FROM B");
    int length = 0;
    const unsigned char* data = query.getBlobField(0, length);
    ASSERT_EQ(5, length);
    EXPECT_EQ(0, memcmp(bytes, data, sizeof bytes));
}

// Moves and destruction in any order release each resource exactly once (the
// sanitizer build checks for leaks and double frees).
TEST_F(SQLiteWrapperTest, MovesAndDestructionInAnyOrderReleaseEverythingOnce)
{
    // Held by pointer so that it can be destroyed before the statements, queries and tables made
    // from it.
    auto connection = std::make_unique<CppSQLite3DB>();
    connection->open(folder.file("test.db").c_str());
    CppSQLite3Statement statement = connection->compileStatement("SELECT NAME FROM T");
    CppSQLite3Statement second = connection->compileStatement("SELECT N FROM T");
    statement = std::move(second);
    // Moving onto itself must keep the statement alive, since the next line runs it.
    statement = std::move(statement);
    CppSQLite3Query shared = statement.execQuery();
    CppSQLite3Query owned = connection->execQuery("SELECT * FROM T");
    CppSQLite3Query other = connection->execQuery("SELECT ID FROM T");
    owned = std::move(other);
    // The target came from a statement that it does not own, while the source owns its own, so the
    // assignment has to carry the ownership along.
    shared = std::move(owned);
    CppSQLite3Table table = connection->getTable("SELECT * FROM T");
    CppSQLite3Table table2 = connection->getTable("SELECT ID FROM T");
    table = std::move(table2);
    CppSQLite3Table moved(std::move(table));
    EXPECT_EQ(4, moved.numRows());
    // The connection goes first; the statements it made still end cleanly.
    connection.reset();
    // Even a move after the connection has gone must leave one owner.
    CppSQLite3Statement statementMoved(std::move(statement));
}

} // namespace
