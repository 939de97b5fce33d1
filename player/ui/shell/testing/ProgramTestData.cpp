/*
 * Makes songs for a program to play and reads its library database back as plain text lines that a
 * test can compare.
 */
#include "ProgramTestData.h"

#include "CppSQLite3DB.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace Sonvia::Testing {

std::string WriteSong(const std::filesystem::path& path, double seconds, uint32_t seed)
{
    std::filesystem::create_directories(path.parent_path());
    // The fraction of a frame is cut off: 0.5 seconds gives 22050 frames.
    const auto frames = static_cast<int64_t>(seconds * 44100);
    // An empty text means success; a failure is recorded in the test, yet the path is still
    // returned.
    EXPECT_EQ("", sonvia::input::test::WriteWav(path.string(), sonvia::input::test::MakeSignal(frames, 2, seed), 2,
                                                 44100))
        << path;
    return path.string();
}

std::vector<std::string> Rows(const std::filesystem::path& database, const char* sql)
{
    CppSQLite3DB db;
    db.open(database.c_str());
    std::vector<std::string> rows;
    for (CppSQLite3Query query = db.execQuery(sql); !query.eof(); query.nextRow()) {
        std::string row;
        // A row of 3 and NULL becomes "3|(null)".
        for (int field = 0; field < query.numFields(); ++field)
            row += (field > 0 ? "|" : "") + std::string(query.getStringField(field, "(null)"));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace Sonvia::Testing
