// A load refused at its last step, as its visual files would take the visual
// folder's place (one that may not be changed too) or as the library would
// record it, leaves everything as it was: the engine's motion and room, the
// visual folder, the current Echoverse; a save of the current one then
// writes its own motion.
#include "FileSystemPath.h"
#include "ModesHold.h"
#include "SkinManagerTestSupport.h"
#include "SystemCallFault.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// Every file below the folder (a link in its place followed) with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    // The keys are paths relative to the folder, such as "deep/b.png", so two of these maps are
    // equal only when the same files exist with the same bytes.
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesBelow(folder))
        files[name] = ReadWholeFile(folder / name);
    return files;
}

// Runs its work when the case is over.
class Undo {
public:
    // The work has to be callable: the destructor calls it unasked, and an exception leaving a
    // destructor ends the program.
    explicit Undo(std::function<void()> work) : mWork(std::move(work)) {}
    ~Undo() { mWork(); }
    // A copy would run the work a second time, for instance renaming back a folder that is already
    // back.
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    // The lambdas given here capture locals of the test by reference, so an Undo must be gone
    // before those locals are.
    std::function<void()> mWork;
};

// Runs one statement on a connection of its own to the library's file.
void RunSql(const fs::path& database, const std::string& statement)
{
    sqlite3* connection = nullptr;
    // A fatal assertion leaves just this helper; the test that called it goes on.
    ASSERT_EQ(SQLITE_OK, sqlite3_open(database.c_str(), &connection));
    char* error = nullptr;
    // Not fatal on purpose of the two lines below: after a failed statement the message still has
    // to be freed and the connection closed.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(connection, statement.c_str(), nullptr, nullptr, &error))
        << (error != nullptr ? error : "");
    // SQLite allocates the message, so SQLite must free it, and not before it has been streamed
    // above. Freeing a null pointer does nothing.
    sqlite3_free(error);
    sqlite3_close(connection);
}

}  // namespace

// One current Echoverse is loaded, then each case puts one obstacle in the way of a second load,
// checks that nothing moved, takes the obstacle away and saves. The rounds share the current
// Echoverse, so a case that changed it would also fail the rounds after it.
TEST_F(SkinManagerTest, ALoadRefusedAtItsLastStepLeavesTheEngineTheFilesAndTheCurrentEchoverse)
{
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    const Services::PathManager& paths = *CoreImp::Get().GetPathManager();
    const fs::path visual = sonvia::ToPath(paths.GetVisualFolder());
    const fs::path database = sonvia::ToPath(paths.GetMediaDatabaseFile());
    // This file comes from no package. It must outlive refused loads and, at the end, a successful
    // one that replaces the other visual files.
    WriteWholeFile(visual / "SONVIA.html", "the program's page");
    std::wstring path = MakePackage("current.sns", {{L"manifest.xml", ManifestText{L"Current", L"u-current", "1.0.8.6", 3, 2}.Xml()},
                                                    {L"motion/listrotate.htbin", RotationEntry(3, 1.0f)},
                                                    {L"visual/a.png", "a"},
                                                    {L"visual/deep/b.png", "b"}});
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    // Three samples counting up from 1.0 give 1, 2, 3; the package refused below holds -7, -6, so
    // the two cannot be mistaken for each other.
    const std::vector<float> motion = RotationHeld();
    ASSERT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f}), motion);
    const std::map<std::string, std::string> files = Contents(visual);
    // The page written above, a.png and deep/b.png.
    ASSERT_EQ(3u, files.size());

    // The next one has motion, a room and visual files of its own; or, where
    // the stage's folder is to be made only as it takes the visual folder's
    // place, a time line and a scene text only.
    const std::wstring next = MakePackage("next.sns", {{L"manifest.xml", ManifestText{L"Next", L"u-next", "1.0.8.6", 1, 3}.Xml()},
                                                       {L"motion/listrotate.htbin", RotationEntry(2, -7.0f)},
                                                       {L"visual/x.png", "x"},
                                                       {L"visual/deep/y.png", "y"}});
    const std::wstring texts = MakePackage(
        "texts.sns", {{L"manifest.xml", ManifestText{L"Texts", L"u-texts", "1.0.8.6", 1, 3}.Xml()},
                      {L"motion/listrotate.htbin", RotationEntry(2, -7.0f)},
                      {L"visual/movies.xml", "<MovieKeys><MovieKey><FileName>scene.xml</FileName><Time>0</Time>"
                                             "</MovieKey></MovieKeys>"},
                      {L"visual/scene.xml", "<scene/>"}});
    const fs::path real = visual.parent_path() / "visual-real";
    // For a visual folder named "visual" this is "visual.loading-". It is handed to the faults as
    // the path to fail on, and searched for later among the names beside the folder.
    const std::string stagePart = visual.filename().string() + ".loading-";
    // The trigger stops inserts alone, so the library can still be read while a new row is
    // refused. RAISE(ABORT) ends the statement with SQLITE_CONSTRAINT and this text, which the
    // message told must carry.
    const std::string refusedByLibrary = "CREATE TRIGGER refuse BEFORE INSERT ON SKIN BEGIN "
                                         "SELECT RAISE(ABORT, 'no room for the row'); END;";
    struct Case {
        const char* what;
        // A reference, so the package paths must outlive the table of cases.
        const std::wstring& package;
        // A shared_ptr<void> remembers how to destroy what it was made with, so an Undo and a
        // SystemCallFault can be returned alike and each still runs its own destructor.
        std::function<std::shared_ptr<void>()> arrange;  // what it holds lasts for the load
        const wchar_t* told;
    };
    const Case cases[] = {
        {"the visual folder's place is a link", next,
         [&]() -> std::shared_ptr<void> {
             // The folder has to leave its name before a link can take it. The link's target is a
             // bare name, resolved from the folder the link lies in.
             fs::rename(visual, real);
             fs::create_directory_symlink(real.filename(), visual);
             return std::make_shared<Undo>([&] {
                 // This removes the link and not the folder it points to. It has to go first,
                 // since a folder cannot be renamed onto a link.
                 fs::remove(visual);
                 fs::rename(real, visual);
             });
         },
         L"could not take its files (Not a directory)"},
        {"no room for the stage", texts,
         [&] { return std::make_shared<SystemCallFault>(SystemCallFault::Call::MakeTemporaryFolder, stagePart, ENOSPC); },
         L"could not take its files (No space left on device)"},
        {"a read-only disk", texts,
         [&] { return std::make_shared<SystemCallFault>(SystemCallFault::Call::MakeTemporaryFolder, stagePart, EROFS); },
         L"could not take its files (Read-only file system)"},
        {"a visual folder that may not be changed", next,
         [&]() -> std::shared_ptr<void> {
             // Read before the change, and captured by value below because this local is gone when
             // the undo runs.
             const fs::perms mode = fs::status(visual).permissions();
             fs::permissions(visual, fs::perms(0555));
             auto hold = std::make_shared<ModesHold>();
             // The hold is released before the old mode is put back. The lambda is mutable because
             // reset() changes its captured pointer, and the pointer is shared because
             // std::function needs work that can be copied.
             return std::make_shared<Undo>([&visual, mode, hold]() mutable {
                 hold.reset();
                 fs::permissions(visual, mode);
             });
         },
         L"could not take its files (Permission denied)"},
        {"a rename that fails", next,
         [&] { return std::make_shared<SystemCallFault>(SystemCallFault::Call::RenameTwo, stagePart, EIO); },
         L"could not take its files (Input/output error)"},
        {"the library cannot record it", next,
         [&]() -> std::shared_ptr<void> {
             RunSql(database, refusedByLibrary);
             return std::make_shared<Undo>([&] { RunSql(database, "DROP TRIGGER refuse;"); });
         },
         L"cannot be recorded in the library (SQLITE_CONSTRAINT[19]: no room for the row)"},
        {"the library cannot record it where two folders cannot be swapped in one step", next,
         [&]() -> std::shared_ptr<void> {
             RunSql(database, refusedByLibrary);
             // The undo captures the fault by value, which keeps it in force until the load is
             // over. The message expected is the library's: the failed swap must not end the load,
             // which has to get as far as recording.
             auto fault = std::make_shared<SystemCallFault>(SystemCallFault::Call::RenameTwo, stagePart, EINVAL);
             return std::make_shared<Undo>([&, fault] { RunSql(database, "DROP TRIGGER refuse;"); });
         },
         L"cannot be recorded in the library (SQLITE_CONSTRAINT[19]: no room for the row)"},
    };
    int saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring before = skins->GetCurrentLocation();
        SkinEventLog events(*skins);
        StatusLog status;
        {
            // Held to the end of this block, so the checks below see the folder with the obstacle
            // still there, while the save further down runs after it was undone.
            const std::shared_ptr<void> arranged = c.arrange();
            std::wstring asked = c.package;
            // Empty until the callback runs, which tells "never called" from "called with false".
            std::optional<bool> loaded;
            EXPECT_FALSE(skins->LoadSkin(asked, false, false, [&](bool done) { loaded = done; }));
            EXPECT_EQ(std::optional<bool>(false), loaded);
            const std::vector<std::wstring> told = status.Messages();
            // Fatal, because front() on an empty list is undefined.
            ASSERT_EQ(1u, told.size());
            EXPECT_EQ(0u, told.front().find(L"Error loading Echoverse: " + c.package)) << Helpers::ToUtf8(told.front());
            EXPECT_NE(std::wstring::npos, told.front().find(c.told)) << Helpers::ToUtf8(told.front());

            EXPECT_EQ(motion, RotationHeld()) << "the engine plays the current one's motion";
            EXPECT_EQ(3, engine.GetRoomEnvironment());
            EXPECT_EQ(2, engine.GetRoomIntensity());
            EXPECT_EQ(files, Contents(visual)) << "the visual folder as it was, the program's page too";
            for (const std::string& name : Beside(visual))
                EXPECT_EQ(std::string::npos, name.find(stagePart)) << "a stage left: " << name;
            EXPECT_EQ(before, skins->GetCurrentLocation());
            EXPECT_EQ(L"Current", skins->GetCurrentName());
            // The refusal comes before subscribers hear of a new Echoverse, so they have nothing
            // to take back.
            EXPECT_TRUE(events.Of(L"PreLoad").empty());
            EXPECT_TRUE(events.Of(L"Loaded").empty());
        }
        EXPECT_EQ(-1, SkinId(c.package));
        EXPECT_TRUE(fs::exists(sonvia::ToPath(c.package))) << "the package stays where it is";

        // Saved now, the current one keeps its own motion and files.
        std::wstring saved = Skins("saved" + std::to_string(++saves) + ".sns");
        ASSERT_EQ(saved, skins->SaveSkin(saved, false));
        // An entry missing from the saved package reads as an empty string here and fails its
        // comparison. The foreign file is looked up with count(), which adds nothing to the map.
        std::map<std::wstring, std::string> written;
        for (const PackageEntry& entry : ReadPackage(saved))
            written[entry.name] = entry.data;
        EXPECT_EQ(RotationEntry(3, 1.0f), written[L"motion/listrotate.htbin"]);
        EXPECT_EQ("a", written[L"visual/a.png"]);
        EXPECT_EQ("b", written[L"visual/deep/b.png"]);
        EXPECT_EQ(0u, written.count(L"visual/x.png"));
    }

    // Nothing of the refusals stays in the way: the next one loads whole.
    std::wstring asked = next;
    ASSERT_TRUE(skins->LoadSkin(asked, false, false));
    EXPECT_EQ((std::vector<float>{-7.0f, -6.0f}), RotationHeld());
    EXPECT_EQ(1, engine.GetRoomEnvironment());
    EXPECT_EQ(3, engine.GetRoomIntensity());
    // The old a.png and deep/b.png went with the old Echoverse; the page that belongs to no
    // package was carried over.
    EXPECT_EQ((std::set<std::string>{"SONVIA.html", "x.png", "deep/y.png"}), FilesBelow(visual));
    EXPECT_TRUE(Beside(visual).empty());
}

}  // namespace Sonvia::Testing
