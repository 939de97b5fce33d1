// The Save Echoverse dialog with the program's services: what it starts
// with for the song that plays, the login and the movie's answer, the
// package a save writes, the replace decision, the upload, and every way out.
#include "FileSystemPath.h"
#include "ScenePanelSupport.h"

#include "SkinDialog.h"
#include "SkinSaveRules.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "IStreamHandler.h"
#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"
#include "model/PlaylistItem.h"
#include "services/ConfigurationManagerImpl.h"
#include "settings/PropertyMap.h"
#include "support/LocalHttpServer.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::SkinDialog;

// Package file name of the built-in Echoverse. Its stem is the uuid that a save made from it
// carries as originalUuid, and the file must still be in the skins folder after such a save.
constexpr const wchar_t* DefaultFile = L"8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";

std::wstring Wide(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

// A package handler whose every write fails.
class FailingWrite : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return false; }
    void BeginRead() override {}
    void EndRead() override {}
    void* Read(const std::wstring&, API::IStreamContainer&) override { return nullptr; }
    // Throws in the middle of a save, after the dialog has accepted the click, so the failure path
    // runs with the dialog still modal.
    void Write(API::IStreamContainer&) override { throw Exception(L"the disk is full"); }
    std::wstring GetName() override { return L"zzz"; }
    // Read gives out nullptr, so there is nothing to free here.
    void DeleteReadResult(void*) override {}
    SONVIA_RESERVED_SLOTS
};

// Fixture that gives each test a logged-in user, a local server that accepts uploads and the
// built-in Echoverse as the current one. Tests then change only the part they are about.
class SkinDialogTest : public PanelTest {
protected:
    SkinDialogTest()
    {
        PublishScene();
        // The built-in Echoverse counts as this user's own, so the dialog offers its name. With
        // another user such as "ann" the name field starts empty.
        login.user = L"Sonvia";
        server.route("/upload", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
            reply.sendResponse(200, "OK");
        });
        // The server belongs to the fixture, so its address is entered anew for every test before
        // a dialog is made.
        AppSettings().Set(L"UploadUrl", Wide(server.url("/upload")));
        LoadDefault();
    }
    // The setting lives in the CoreImp singleton and outlasts the fixture. It is reset here,
    // before the members and with them the server are destroyed.
    ~SkinDialogTest() override { AppSettings().Set(L"UploadUrl", L""); }

    static PropertyMap& AppSettings()
    {
        return *CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    }
    // A separate void function because ASSERT_TRUE returns from the function it stands in and
    // cannot be used in a constructor. On failure the constructor still runs to its end, but
    // GoogleTest then skips the test body.
    static void LoadDefault()
    {
        Skins().InstallDefaultSkin();
        ASSERT_TRUE(LoadEchoverse(Skins().GetDefaultSkin()));
    }
    // Runs the dialog modally; `inside` acts in its modal loop.
    static int Run(SkinDialog& dialog, const std::function<void(SkinDialog&)>& inside)
    {
        ModalAnswers::Get().Queue(wxID_NONE);
        // ShowModal blocks, so the action is posted beforehand and runs once the modal loop
        // handles pending events. `inside` has to end the dialog, otherwise ShowModal does not
        // return.
        dialog.CallAfter([&dialog, inside] { inside(dialog); });
        return dialog.ShowModal();
    }
    static void Click(SkinDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        // The event goes straight to the dialog with the button's id, so the button's own shown or
        // enabled state is not consulted. SafelyProcessEvent hands an exception that escapes the
        // handler to wxApp::OnExceptionInMainLoop instead of letting it unwind through the test.
        dialog.GetEventHandler()->SafelyProcessEvent(click);
    }
    // Reads the manifest back from the package at the current location, so after a save the checks
    // see what was written and not what the dialog held.
    static std::unique_ptr<IO::SkinManifest> Current()
    {
        return Skins().ReadPackageManifest(Skins().GetCurrentLocation());
    }

    FakeLogin login;
    sonvia::test::LocalHttpServer server;
};

TEST_F(SkinDialogTest, ALocalSongIsNotedFirstAndTheSaveWritesANewPackage)
{
    Services::Engine& engine = TheEngine();
    engine.LoadFile(Wide(WriteWav("local.wav", 2, 1.0)));
    engine.Stop();
    const fs::path visual = SceneServices::Get().VisualFolder();
    fs::create_directories(visual / "sub");
    WriteWholeFile(visual / "player.swf", "scene movie");
    WriteWholeFile(visual / "sub" / "player.swf", "an item");
    // The stem has 40 characters and the component expected below has 36, so this file covers the
    // cut of long names. The two player.swf files must give a single "player".
    WriteWholeFile(visual / "0123456789012345678901234567890123456789.jpg", "a picture");

    SkinDialog dialog(frame, 10000, "Save Echoverse");
    // The note is already there before ShowModal, so it is the constructor that shows it.
    const auto& shown = ModalAnswers::Get().GetShown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(wxString(UI::SkinSaveRules::NotAStreamMessage), shown[0].text);
    EXPECT_EQ(wxString("Save Echoverse"), shown[0].caption);
    EXPECT_EQ(wxString("Default Echoverse"), dialog.GetNameField()->GetValue());
    EXPECT_FALSE(dialog.GetStreamingBox()->GetValue());
    EXPECT_FALSE(dialog.GetStreamingBox()->IsEnabled());
    EXPECT_FALSE(dialog.IsLockRowShown());
    EXPECT_TRUE(dialog.GetSongMatchBox()->GetValue());
    EXPECT_TRUE(dialog.GetUploadBox()->GetValue());
    EXPECT_TRUE(dialog.GetSaveButton()->IsShown());
    EXPECT_FALSE(engine.GetAutoAdvance()) << "held while the dialog is up";

    EXPECT_EQ(wxID_YES, Run(dialog, [](SkinDialog& d) {
                  d.GetDescriptionField()->SetValue("Mine now");
                  Click(d, SkinDialog::ID_SAVE);
              }));
    // The dialog object still exists here, so auto advance must come back when the modal run ends
    // and not only on destruction.
    EXPECT_TRUE(engine.GetAutoAdvance());

    const fs::path saved = sonvia::ToPath(Skins().GetCurrentLocation());
    EXPECT_EQ(SceneServices::Get().SkinsFolder(), saved.parent_path());
    EXPECT_EQ(".sns", saved.extension());
    // A uuid as text has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(36u, saved.stem().string().size());
    const auto manifest = Current();
    ASSERT_NE(nullptr, manifest);
    EXPECT_EQ(Wide(saved.stem().string()), manifest->properties[L"uuid"]);
    // The new package gets its own uuid, while this property keeps the one of the Echoverse it was
    // made from.
    EXPECT_EQ(L"8846d764-d1f2-46f1-ba5d-cf3c670429b9", manifest->properties[L"originalUuid"]);
    EXPECT_EQ(L"Default Echoverse", manifest->properties[L"name"]);
    EXPECT_EQ(L"Mine now", manifest->properties[L"description"]);
    EXPECT_EQ(L"Sonvia", manifest->properties[L"author"]);
    // The song match box was checked, yet a local file must not be written into the package as a
    // song.
    EXPECT_EQ(0, manifest->GetSongCount());
    EXPECT_FALSE(manifest->audioLock);
    std::vector<std::wstring> components = manifest->GetComponents();
    std::sort(components.begin(), components.end());
    EXPECT_EQ((std::vector<std::wstring>{L"012345678901234567890123456789012345", L"player", L"room"}), components);
    EXPECT_TRUE(fs::exists(SceneServices::Get().SkinsFolder() / sonvia::ToPath(DefaultFile))) << "the built-in one is never replaced";

    // The upload goes out public.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
    // The wait above guarantees one request; without it at(0) could throw on an empty list.
    const sonvia::test::HttpRequest upload = server.requests().at(0);
    EXPECT_EQ("POST", upload.method);
    EXPECT_NE(std::string::npos, upload.body.find(saved.filename().string()));
    // A checked box would travel as a multipart field: the name, an empty line, then "on". Its
    // absence is what makes the upload public.
    EXPECT_EQ(std::string::npos, upload.body.find("name=\"isPrivate\"\r\n\r\non"));
}

TEST_F(SkinDialogTest, KeepingTheNameReplacesTheEchoverseAndANewNameKeepsIt)
{
    login.user.clear();  // nothing uploaded
    std::wstring first = SavePackage(L"Mine", [](IO::SkinManifest& m) { m.properties[L"author"] = L""; });
    // The rows build on each other. The first saves "Mine" over itself and its old file goes; the
    // second starts from that new package, saves it as "Yours" and must leave the file in place.
    const struct {
        const char* name;
        wxString newName;
        bool previousKept;
    } saves[] = {{"the same name", "", false}, {"another name", "Yours", true}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        const std::wstring previous = Skins().GetCurrentLocation();
        SkinDialog dialog(frame, 10000, "Save Echoverse");
        EXPECT_FALSE(dialog.GetUploadBox()->IsEnabled());
        const wxString name = save.newName;
        EXPECT_EQ(wxID_YES, Run(dialog, [name](SkinDialog& d) {
                      // An empty newName leaves the field alone, so the save uses the name the
                      // dialog offered.
                      if (!name.empty())
                          d.GetNameField()->SetValue(name);
                      Click(d, SkinDialog::ID_SAVE);
                  }));
        // Replacing also writes a new file and removes the old one, so the location changes in
        // both rows.
        EXPECT_NE(previous, Skins().GetCurrentLocation());
        EXPECT_EQ(save.previousKept, fs::exists(sonvia::PathBytes(previous)));
    }
    EXPECT_EQ(L"Yours", Current()->properties[L"name"]);
}

TEST_F(SkinDialogTest, SaveShowsOnceTheSceneHasDescribedItselfAndNeedsAName)
{
    Scene()->description = L"";
    // Asked once with an empty description before the dialog exists, so the dialog starts without
    // an answer. With a description already known, Save is visible right after construction, as
    // the first test expects.
    Scene()->RequestMovieDescription();
    SkinDialog dialog(frame, 10000, "Save Echoverse");
    EXPECT_FALSE(dialog.GetSaveButton()->IsShown());
    Scene()->RequestMovieDescription();
    EXPECT_FALSE(dialog.GetSaveButton()->IsShown()) << "an empty answer keeps it hidden";
    Scene()->description = L"room.png";
    Scene()->RequestMovieDescription();
    EXPECT_TRUE(dialog.GetSaveButton()->IsShown());
    EXPECT_TRUE(dialog.GetSaveButton()->IsEnabled());
    // wxTextCtrl::SetValue sends a text event, unlike ChangeValue, so the dialog reacts as it does
    // to typing.
    dialog.GetNameField()->SetValue("");
    EXPECT_FALSE(dialog.GetSaveButton()->IsEnabled());
    dialog.GetNameField()->SetValue("x");
    EXPECT_TRUE(dialog.GetSaveButton()->IsEnabled());

    // Another author's Echoverse is offered without its name, even with an answer.
    login.user = L"ann";
    SkinDialog other(frame, 10000, "Save Echoverse");
    EXPECT_EQ(wxString(""), other.GetNameField()->GetValue());
    // Visible and enabled are separate conditions: the scene's answer shows the button, a name
    // enables it.
    EXPECT_TRUE(other.GetSaveButton()->IsShown());
    EXPECT_FALSE(other.GetSaveButton()->IsEnabled());
}

TEST_F(SkinDialogTest, CancelEscapeAndTheCloseBoxEndWithCancelAndSaveNothing)
{
    const std::wstring before = Skins().GetCurrentLocation();
    const struct {
        const char* name;
        std::function<void(SkinDialog&)> leave;
    } exits[] = {{"Cancel", [](SkinDialog& d) { Click(d, SkinDialog::ID_CANCEL); }},
                 {"Escape",
                  [](SkinDialog& d) {
                      wxKeyEvent escape(wxEVT_CHAR_HOOK);
                      // wxKeyEvent has no setter for the key code, so the public field is filled
                      // directly.
                      escape.m_keyCode = WXK_ESCAPE;
                      escape.SetEventObject(&d);
                      d.GetEventHandler()->ProcessEvent(escape);
                  }},
                 {"the close box", [](SkinDialog& d) { d.Close(); }}};
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.name);
        SkinDialog dialog(frame, 10000, "Save Echoverse");
        // Also shows that the hold works again after the previous exit released it.
        EXPECT_FALSE(TheEngine().GetAutoAdvance());
        EXPECT_EQ(wxID_CANCEL, Run(dialog, exit.leave));
        EXPECT_TRUE(TheEngine().GetAutoAdvance());
        EXPECT_EQ(before, Skins().GetCurrentLocation());
    }
}

TEST_F(SkinDialogTest, AFailedSaveEndsWithCancelReportsTheErrorAndLetsThePlayerGoOn)
{
    FailingWrite failing;
    // Registered by plain pointer, so `failing` has to outlive the registration. The dialog's
    // inner scope ends before the handler is taken out again.
    Skins().RegisterHandler(L"zzz", &failing);
    const std::wstring before = Skins().GetCurrentLocation();
    int result = 0;
    {
        SkinDialog dialog(frame, 10000, "Save Echoverse");
        result = Run(dialog, [](SkinDialog& d) { Click(d, SkinDialog::ID_SAVE); });
    }
    Skins().UnregisterHandler(L"zzz");
    EXPECT_EQ(wxID_CANCEL, result);
    EXPECT_TRUE(TheEngine().GetAutoAdvance());
    EXPECT_EQ(before, Skins().GetCurrentLocation());
    // The reported text is the general one for the user, not the "the disk is full" that the
    // handler threw.
    EXPECT_EQ((std::vector<std::string>{"An error occurred while saving the Echoverse."}), TakeMainLoopExceptions());
}

// An internet stream from a playlist that allows streaming Echoverses.
TEST_F(SkinDialogTest, AStreamIsSavedWithTheEchoverseLockedAndPairedUnlessItIsAnotherAuthorsProtectedSong)
{
    const std::string wav = ReadWholeFile(WriteWav("live.wav", 2, 20.0));
    // The route captures the bytes by value because the server outlives this test's locals.
    server.route("/live.wav", [wav](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, wav, "audio/wav");
    });
    const std::wstring stream = Wide(server.url("/live.wav"));
    Services::Engine& engine = TheEngine();
    engine.LoadFile(stream);
    // Loading goes on while events are pumped; the dialog must not be made before the engine
    // really has the stream as its source.
    ASSERT_TRUE(Pump([&] { return engine.GetSourceName(0) == stream && !engine.IsLoading(); }));
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    const int list = playlists->NewPlaylist(L"Streams");
    API::MetaMap record;
    record.SetValue(API::LOCATION, Helpers::ToUtf8(stream).c_str());
    record.SetValue(API::NAME, "Live");
    ASSERT_EQ(0, playlists->AppendSong(list, record));
    playlists->SetActivePlaylist(list);
    playlists->SetCurrentIndex(0);
    login.user = L"ann";
    Skins().GetCurrentManifest()->properties[L"author"] = L"ann";

    // `ssl`, `protectedSong` and `author` are set up for the row; the fields after them are what
    // the dialog, the package and the playlist entry must show.
    struct Row {
        const char* name;
        bool ssl;
        bool protectedSong;
        std::wstring author;
        bool lockShown;
        bool streamingEnabled;
        bool songWritten;
        bool locked;
        bool paired;
    };
    // The user is "ann" throughout. Without the cookie only the lock is lost: the song is still
    // written and paired. In the last row the cookie is there, but bob's protected song rules out
    // lock, song and pairing alike.
    const Row rows[] = {
        {"with the ssl cookie", true, false, L"ann", true, true, true, true, true},
        {"without it", false, false, L"ann", false, true, true, false, true},
        {"another author's protected song", true, true, L"bob", false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        login.ssl = row.ssl;
        // Takes away the pairing the previous row left on the entry; otherwise the last row, which
        // expects none, would find the old one.
        playlists->SetEntrySkin(list, 0, 0);
        {
            Services::Library& library = *CoreImp::Get().GetLibrary();
            Services::LibrarySession session(library);
            library.SetSongProtected(library.FindSongId(stream, false), row.protectedSong ? 1 : 0);
        }
        // The protection flag was changed in the library, so the playlist is reloaded and its
        // current entry chosen again before the dialog looks at it.
        playlists->ReloadPlaylist(list);
        playlists->SetCurrentIndex(0);
        Skins().GetCurrentManifest()->properties[L"author"] = row.author;
        ModalAnswers::Get().Clear();

        SkinDialog dialog(frame, 10000, "Save Echoverse");
        EXPECT_TRUE(ModalAnswers::Get().GetShown().empty()) << "no note for a shareable stream";
        // Checked in the last row too, where it is disabled. The missing song there follows from
        // the song's protection, not from an unchecked box.
        EXPECT_TRUE(dialog.GetStreamingBox()->GetValue());
        EXPECT_EQ(row.streamingEnabled, dialog.GetStreamingBox()->IsEnabled());
        EXPECT_EQ(row.streamingEnabled, dialog.GetSongMatchBox()->IsEnabled());
        EXPECT_TRUE(dialog.GetSongMatchBox()->GetValue());
        EXPECT_EQ(row.lockShown, dialog.IsLockRowShown());
        if (row.lockShown) {
            EXPECT_TRUE(dialog.GetLockBox()->IsEnabled());
            dialog.GetStreamingBox()->SetValue(false);
            // wxCheckBox::SetValue sends no event, so the click is sent by hand. The same event
            // serves both directions, so the handler has to read the state from the box.
            wxCommandEvent clicked(wxEVT_CHECKBOX, SkinDialog::ID_STREAMING);
            dialog.GetEventHandler()->ProcessEvent(clicked);
            EXPECT_FALSE(dialog.GetLockBox()->IsEnabled());
            dialog.GetStreamingBox()->SetValue(true);
            dialog.GetEventHandler()->ProcessEvent(clicked);
            EXPECT_TRUE(dialog.GetLockBox()->IsEnabled());
        }
        // The last row needs this, since another author's Echoverse comes without a name and Save
        // requires one.
        dialog.GetNameField()->SetValue(row.name);
        dialog.GetUploadBox()->SetValue(false);
        EXPECT_EQ(wxID_YES, Run(dialog, [](SkinDialog& d) { Click(d, SkinDialog::ID_SAVE); }));

        const auto manifest = Current();
        ASSERT_NE(nullptr, manifest);
        // Ends the test on a wrong count, because GetSong(0) below needs a song to be there.
        ASSERT_EQ(row.songWritten ? 1 : 0, manifest->GetSongCount());
        if (row.songWritten) {
            EXPECT_EQ(stream, manifest->GetSong(0).values[L"fileName"]);
        }
        EXPECT_EQ(row.locked, manifest->audioLock);
        Services::PlaylistItem* entry = playlists->GetCurrentItem();
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(row.paired, entry->HasSkin());
    }
    // The server also records the requests for /live.wav, so only those to /upload are counted.
    const std::vector<sonvia::test::HttpRequest> requests = server.requests();
    EXPECT_EQ(0, std::count_if(requests.begin(), requests.end(),
                               [](const sonvia::test::HttpRequest& r) { return r.pathOnly() == "/upload"; }))
        << "nothing uploaded when unchecked";
    // Stops playback while the server that feeds the stream still exists.
    engine.Stop();
}

}  // namespace
}  // namespace Sonvia::Testing
