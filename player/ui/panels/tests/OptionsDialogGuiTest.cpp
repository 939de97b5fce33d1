// The options dialog and its pages on the program's services: the real
// engine on the "Null" device, the real import manager and library, the
// plug-in manager with a test plug-in, and the options file in the private
// home.
#include "FileSystemPath.h"
#include "LibraryViewsFixture.h"

#include "AudioOptions.h"
#include "CustomToolBar.h"
#include "ImportOptions.h"
#include "OptionsDlg.h"
#include "PluginOptions.h"
#include "SkinOptions.h"
#include "logic/AacDecoderInstaller.h"
#include "support/LocalHttpServer.h"

#include "ImportManager.h"
#include "Library.h"
#include "LibrarySession.h"
#include "PluginManager.h"
#include "SonviaAPI.h"
#include "engine/Engine.h"
#include "events/StatusEventArgs.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"
#include "RecordingBrowserTask.h"
#include "core/IAppUpgrader.h"
#include "helpers/Utf8Text.h"
#include "helpers/Version.h"
#include "settings/PropertyMap.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::Panels::AudioOptions;
using UI::Panels::ImportOptions;
using UI::Panels::PluginOptions;

// Reads in binary, so two results can be compared byte for byte. A file that cannot be opened
// gives an empty string, which is why a test that compares contents first makes sure the file
// exists.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring HexDigestOf(const fs::path& path)
{
    // The file must be readable: the digest is used below without a test for a missing one.
    const auto digest = UI::Panels::AacDecoderInstaller::FileSha256(sonvia::FromPath(path));
    std::wstring text;
    const wchar_t* digits = L"0123456789abcdef";
    for (unsigned char byte : *digest) {
        // High half first, then the low half, so the byte 0xAF becomes "af". The 32 bytes of a
        // SHA-256 give the 64 digits that the setting asks for.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

fs::path OptionsFile()
{
    return sonvia::ToPath(CoreImp::Get().GetPathManager()->GetOptionsFile());
}

bool RoomModelOn()
{
    // Starts as false, so the answer is defined even if the call sets nothing.
    bool on = false;
    SNV_GetRoomModel(&on);
    return on;
}

// The engine takes the switch on its own thread.
void SwitchRoomModelOff()
{
    // Called before a dialog is closed, since "the room model came on" says something only if it
    // was off before. The wait makes sure the engine has really taken the switch. A failed ASSERT
    // leaves this helper alone; the calling test runs on with the failure recorded.
    SNV_SetRoomModel(false);
    ASSERT_TRUE(RunUntil([] { return !RoomModelOn(); }, 10000));
}

// Keeps looking until the engine has followed, and gives false when that has not happened within
// the limit.
bool RoomModelComesOn()
{
    return RunUntil([] { return RoomModelOn(); }, 10000);
}

// Hands the command straight to the window's handlers, so it has been dealt with on return, unless
// the handler itself starts something that goes on later. The real button takes no part: this
// works for a page that is not shown and for a button that is hidden or disabled.
void Press(wxWindow* window, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

// What the status manager was asked to show; questions answered `answer`.
class StatusLog : public API::IEventHandler {
public:
    // Listens for as long as the object lives. The destructor has to unsubscribe, or the status
    // manager would go on calling an object that is gone.
    StatusLog() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~StatusLog() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        // Plain status texts are left out, so the log holds the messages and questions that a user
        // would have to deal with. Arguments of another type give a null cast and are passed over.
        if (status == nullptr || status->Kind == StatusEventArgs::StatusText)
            return 0;
        shown.push_back(status->Text);
        // The answer travels back in the event's arguments: 1 for yes, 0 for no. It has to be set
        // before Invoke returns.
        if (status->Kind == StatusEventArgs::Question)
            status->Result = answer ? 1 : 0;
        if (status->Kind == StatusEventArgs::Question && status->NoByDefault)
            noByDefault.push_back(status->Text);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> shown;
    // The questions asked with No as their default button.
    std::vector<std::wstring> noByDefault;
    // May be changed between two presses, which is how a test says no first and yes afterwards.
    bool answer = true;
};

// The dialog is a single instance that outlives a test: ShowOptions brings it up, GetInstance
// finds it, and TearDown merely hides it. Edits left in its controls, and settings left in the
// services, would reach the next test, so SetUp loads the pages again and tests put back what they
// change in the services.
class OptionsDialog : public LibraryViews {
protected:
    void SetUp() override
    {
        LibraryViews::SetUp();
        OptionsDlg::ShowOptions(World().Frame(), OptionsDlg::ImportPage);
        ProcessEvents();
        ASSERT_NE(nullptr, Dialog());
        // Every test starts from what the services hold.
        for (int key = 0; key < Dialog()->GetPageCount(); ++key)
            Dialog()->GetPage(key)->LoadOptions();
        // A test may have pointed the page at a folder without the decoder; this brings back the
        // program's own folder.
        ImportPage()->SetApplicationFolder(CoreImp::Get().GetPathManager()->GetExecutableFolder());
        // Writes the file from what the services hold now, so a test can take its contents as the
        // state before and compare against them.
        CoreImp::Get().GetConfiguration()->SaveOptions();
    }
    void TearDown() override
    {
        // Hiding sends no close event, so the handling of Cancel does not run here.
        if (Dialog() != nullptr && Dialog()->IsShown())
            Dialog()->Hide();
        ProcessEvents();
    }

    static OptionsDlg* Dialog() { return OptionsDlg::GetInstance(); }
    // The numbers are the page keys ShowOptions takes, with 0 for the remaining page. A page of
    // another type would give null.
    static AudioOptions* AudioPage() { return dynamic_cast<AudioOptions*>(Dialog()->GetPage(1)); }
    static ImportOptions* ImportPage() { return dynamic_cast<ImportOptions*>(Dialog()->GetPage(2)); }
    static PluginOptions* PluginPage() { return dynamic_cast<PluginOptions*>(Dialog()->GetPage(3)); }

    static void Track(int step)
    {
        // Setting a slider's value from code sends no event, so the tracking event that a moving
        // thumb would cause is made by hand after it.
        wxSlider* slider = AudioPage()->GetBufferSizeSlider();
        slider->SetValue(step);
        wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, AudioOptions::ID_BUFFER_SIZE, step, wxHORIZONTAL);
        track.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(track);
    }
    static void AddFolder(const std::wstring& path)
    {
        // The path is queued before the press because the chooser opens and is answered while the
        // press is being handled. A press with nothing queued counts as a cancelled chooser.
        DialogScript::Get().QueuePaths({path});
        Press(ImportPage(), ImportOptions::ID_ADD);
    }
    static std::vector<std::wstring> Folders()
    {
        std::vector<std::wstring> folders;
        for (const wxString& folder : ImportPage()->GetFolderList()->GetStrings())
            folders.push_back(folder.ToStdWstring());
        return folders;
    }
    static std::vector<std::wstring> Captions()
    {
        // Gives the message boxes as "caption: text". They add up until ModalAnswers is cleared,
        // so a test clears them before the next part it wants to look at alone.
        std::vector<std::wstring> captions;
        for (const ModalAnswers::Shown& shown : ModalAnswers::Get().GetShown())
            captions.push_back((shown.caption + ": " + shown.text).ToStdWstring());
        return captions;
    }
};

TEST_F(OptionsDialog, OneDialogOpensOnTheAskedPageAndIsLargeEnoughForEveryPage)
{
    OptionsDlg* dialog = Dialog();
    EXPECT_EQ(OptionsDlg::DialogId, dialog->GetId());
    EXPECT_EQ("Options", dialog->GetTitle());
    EXPECT_TRUE(dialog->IsShown());
    // Modeless, so ShowOptions returns at once and the test can work on the dialog while it is
    // open.
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(2, dialog->GetCurrentPage());
    EXPECT_TRUE(ImportPage()->IsShown());
    ASSERT_EQ(4, dialog->GetPageCount());
    EXPECT_NE(nullptr, dynamic_cast<UI::Panels::SkinOptions*>(dialog->GetPage(0)));
    const char* titles[] = {"Echoverse", "Audio", "Import", "Plugins"};
    for (int key = 0; key < 4; ++key) {
        EXPECT_EQ(titles[key], dialog->GetPage(key)->GetTitle());
        EXPECT_NE(nullptr, dialog->GetPageBar()->GetTool(key)) << key;
    }
    const wxSize size = dialog->GetSize();
    EXPECT_GE(size.x, OptionsDlg::MinimumWidth);
    EXPECT_GE(size.y, OptionsDlg::MinimumHeight);
    for (int key = 0; key < 4; ++key) {
        // Pages that are hidden at the moment are measured as well: switching pages must not call
        // for a larger dialog.
        const wxSize best = dialog->GetPage(key)->GetBestSize();
        EXPECT_GE(size.x, best.x) << key;
        EXPECT_GE(size.y, best.y) << key;
    }
    SaveScreenshot(dialog, "options-import.png");

    // Again: the same dialog, on the other page; a key that is no page opens the first.
    OptionsDlg::ShowOptions(World().Frame(), OptionsDlg::PluginPage);
    ProcessEvents();
    // The same pointer as before shows that the dialog was used again and not created a second
    // time.
    EXPECT_EQ(dialog, Dialog());
    EXPECT_EQ(3, dialog->GetCurrentPage());
    EXPECT_TRUE(PluginPage()->IsShown());
    EXPECT_FALSE(ImportPage()->IsShown());
    EXPECT_EQ(3, dialog->GetPageBar()->GetSelectedTool());
    SaveScreenshot(dialog, "options-plugins.png");
    OptionsDlg::ShowOptions(World().Frame(), 7);
    ProcessEvents();
    EXPECT_EQ(0, dialog->GetCurrentPage());
    SaveScreenshot(dialog, "options-echoverse.png");

    // A page button's command switches; a command of another id is not a page.
    wxCommandEvent audio(wxEVT_MENU, OptionsDlg::AudioPage);
    dialog->GetEventHandler()->ProcessEvent(audio);
    EXPECT_EQ(1, dialog->GetCurrentPage());
    SaveScreenshot(dialog, "options-audio.png");
    wxCommandEvent other(wxEVT_MENU, 4711);
    dialog->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(1, dialog->GetCurrentPage());
    EXPECT_TRUE(AudioPage()->IsShown());
}

// Makes unsaved edits on two pages and then leaves the dialog in three ways, one after another.
// After each the engine's step and the bytes of the options file must be unchanged, no question
// may have been asked, and the room model must be on again.
TEST_F(OptionsDialog, CancelEscapeAndTheCloseBoxSaveNothingAndSwitchTheRoomModelOn)
{
    const fs::path options = OptionsFile();
    ASSERT_TRUE(fs::exists(options));
    const std::string before = ReadWhole(options);
    const int step = CoreImp::Get().GetEngine()->GetOutputBufferSize();
    const std::vector<std::function<void()>> ways = {
        [] { Press(Dialog(), wxID_CANCEL); },
        [] {
            // wxWidgets offers a key to the dialog as a char hook before the focused control gets
            // it. Sending that event tests Escape without depending on the focus.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(Dialog());
            Dialog()->GetEventHandler()->ProcessEvent(escape);
        },
        [] { Dialog()->Close(); },
    };
    int way = 0;
    for (const auto& cancel : ways) {
        SCOPED_TRACE(way++);
        // The way tried before has hidden the dialog, so it is shown again for each one.
        OptionsDlg::ShowOptions(World().Frame(), OptionsDlg::ImportPage);
        ProcessEvents();
        SwitchRoomModelOff();
        // Picks the step the engine does not have: 2 if it is at 3, otherwise 3. A cancel that
        // applied the slider would then be seen.
        Track(step == 3 ? 2 : 3);
        ImportPage()->GetFolderCheck()->SetValue(!ImportPage()->GetFolderCheck()->GetValue());
        AddFolder(L"/music/cancelled");
        cancel();
        ProcessEvents();
        EXPECT_FALSE(Dialog()->IsShown());
        EXPECT_TRUE(RoomModelComesOn());
        EXPECT_EQ(step, CoreImp::Get().GetEngine()->GetOutputBufferSize());
        EXPECT_TRUE(ModalAnswers::Get().GetShown().empty()) << "no question on cancel";
        EXPECT_EQ(before, ReadWhole(options));
        // The controls may still hold the cancelled edits. Loading them again gives the next way
        // the same start.
        for (int key = 0; key < Dialog()->GetPageCount(); ++key)
            Dialog()->GetPage(key)->LoadOptions();
    }
}

// One OK has to reach several services: the buffer step goes to the engine, the importer's switch
// and folders to the import manager, and all of it into the options file. The earlier values are
// taken first because the services are shared with the other tests.
TEST_F(OptionsDialog, OkHandsEveryPageToItsServiceAndWritesTheOptionsFile)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    Services::ImportManager* imports = CoreImp::Get().GetImportManager();
    const bool folderImport = imports->IsImporterEnabled(L"files");
    std::vector<std::wstring> paths;
    imports->GetImportPaths(L"files", paths);

    // Another page is shown: the import page applies without asking.
    Dialog()->SelectPage(OptionsDlg::AudioPage);
    SwitchRoomModelOff();
    Track(3);
    EXPECT_EQ("large", AudioPage()->GetBufferSizeLabel()->GetLabel());
    ImportPage()->GetFolderCheck()->SetValue(true);
    ImportPage()->GetFolderList()->Clear();
    AddFolder(L"/music/kept");
    Press(Dialog(), wxID_OK);
    ProcessEvents();
    EXPECT_FALSE(Dialog()->IsShown());
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_TRUE(RoomModelComesOn());
    EXPECT_EQ(3, engine->GetOutputBufferSize());
    EXPECT_TRUE(imports->IsImporterEnabled(L"files"));
    std::vector<std::wstring> stored;
    imports->GetImportPaths(L"files", stored);
    EXPECT_EQ(std::vector<std::wstring>{L"/music/kept"}, stored);
    const std::string written = ReadWhole(OptionsFile());
    EXPECT_NE(std::string::npos, written.find("OutputBufferSize")) << written;
    // Looks for the value with its quotation marks, so a 3 inside some longer number does not
    // count.
    EXPECT_NE(std::string::npos, written.find("\"3\"")) << written;
    EXPECT_NE(std::string::npos, written.find("FileImport")) << written;
    EXPECT_NE(std::string::npos, written.find("/music/kept")) << written;
    EXPECT_NE(std::string::npos, written.find("PathCount")) << written;

    // Back as it was for the other tests.
    engine->SetOutputBufferSize(2);
    imports->SetImporterEnabled(L"files", folderImport);
    // Cleared first, since adding alone would leave "/music/kept" in front of the earlier folders.
    imports->ClearImportPaths(L"files");
    for (const std::wstring& path : paths)
        imports->AddImportPath(L"files", path);
    // The OK has written the test's values to the file, so the restored ones are written over
    // them.
    CoreImp::Get().GetConfiguration()->SaveOptions();
}

TEST_F(OptionsDialog, TheAudioPageListsTheEnginesDevicesAndNamesTheBufferStep)
{
    wxComboBox* devices = AudioPage()->GetDeviceChoice();
    std::vector<std::wstring> names;
    CoreImp::Get().GetEngine()->GetOutputDeviceNames(names);
    ASSERT_EQ(names.size(), devices->GetCount());
    EXPECT_NE(wxNOT_FOUND, devices->FindString("Null"));
    EXPECT_EQ(CoreImp::Get().GetEngine()->GetOutputDevice(), devices->GetSelection());
    int low = 0;
    int high = 0;
    low = AudioPage()->GetBufferSizeSlider()->GetMin();
    high = AudioPage()->GetBufferSizeSlider()->GetMax();
    // The slider offers two steps, 2 and 3, although names can be asked for outside that range.
    EXPECT_EQ(2, low);
    EXPECT_EQ(3, high);
    // Steps 1 and 3 have names of their own; the others tried here, 0 and 4 among them, come out
    // as "medium" like step 2.
    const std::pair<int, const char*> names_[] = {{0, "medium"}, {1, "small"}, {2, "medium"}, {3, "large"},
                                                  {4, "medium"}};
    for (const auto& [step, name] : names_)
        EXPECT_EQ(name, AudioOptions::BufferSizeName(step)) << step;
    Track(3);
    EXPECT_EQ("large", AudioPage()->GetBufferSizeLabel()->GetLabel());
    Track(2);
    EXPECT_EQ("medium", AudioPage()->GetBufferSizeLabel()->GetLabel());

    // OK with the controls as they are leaves device and step as they were.
    const std::wstring device = CoreImp::Get().GetEngine()->GetOutputDeviceName();
    // Called on the page itself, so the dialog stays open. The argument says whether this page is
    // the one being shown.
    AudioPage()->OnOK(true);
    EXPECT_EQ(device, CoreImp::Get().GetEngine()->GetOutputDeviceName());
    EXPECT_EQ(2, CoreImp::Get().GetEngine()->GetOutputBufferSize());
}

TEST_F(OptionsDialog, TheImportPageKeepsItsFolderListAsTheUserEditsIt)
{
    ImportOptions* page = ImportPage();
    page->GetFolderList()->Clear();
    // "Remove" starts enabled; with nothing selected it removes nothing and turns off.
    page->GetRemoveButton()->Enable();
    // Folders are compared with regard to case: "/music/one" is taken beside "/music/One", and
    // only the exact repeat is refused with a box.
    AddFolder(L"/music/One");
    AddFolder(L"/music/one");
    AddFolder(L"/music/One");
    EXPECT_EQ((std::vector<std::wstring>{L"/music/One", L"/music/one"}), Folders());
    EXPECT_EQ(std::vector<std::wstring>{L"Duplicate Folder: Folder is already being monitored."}, Captions());
    ModalAnswers::Get().Clear();
    // The chooser cancelled: nothing.
    Press(page, ImportOptions::ID_ADD);
    EXPECT_EQ(2u, Folders().size());
    ASSERT_FALSE(DialogScript::Get().GetSeen().empty());
    EXPECT_EQ("folder", DialogScript::Get().GetSeen().back().kind);
    EXPECT_EQ("Choose a music folder", DialogScript::Get().GetSeen().back().message);

    Press(page, ImportOptions::ID_REMOVE);
    EXPECT_EQ(2u, Folders().size());
    EXPECT_FALSE(page->GetRemoveButton()->IsEnabled());
    EXPECT_EQ("No Folder Selected", page->GetSelectedFolderText()->GetLabel());

    // Selecting from code sends no event, so the list box event is made by hand to let the button
    // and the text follow.
    page->GetFolderList()->SetSelection(0);
    wxCommandEvent selected(wxEVT_LISTBOX, ImportOptions::ID_FOLDERS);
    selected.SetInt(0);
    page->GetEventHandler()->ProcessEvent(selected);
    EXPECT_TRUE(page->GetRemoveButton()->IsEnabled());
    EXPECT_EQ("/music/One", page->GetSelectedFolderText()->GetLabel());
    Press(page, ImportOptions::ID_REMOVE);
    EXPECT_EQ(std::vector<std::wstring>{L"/music/one"}, Folders());
    // The folder that moves up into the freed place becomes the selected one, so Remove can be
    // pressed again at once. After the last folder nothing is selected and the button turns off.
    EXPECT_EQ(0, page->GetFolderList()->GetSelection());
    EXPECT_EQ("/music/one", page->GetSelectedFolderText()->GetLabel());
    Press(page, ImportOptions::ID_REMOVE);
    EXPECT_TRUE(Folders().empty());
    EXPECT_FALSE(page->GetRemoveButton()->IsEnabled());
    EXPECT_EQ("No Folder Selected", page->GetSelectedFolderText()->GetLabel());
}

// Three conditions are tried one at a time: an importer is on, the page is the one shown, and no
// import was started from it already. OK asks only when they hold together.
TEST_F(OptionsDialog, OkOnTheImportPageOffersAnImportOnlyWhenOneMakesSense)
{
    ImportOptions* page = ImportPage();
    Services::ImportManager* imports = CoreImp::Get().GetImportManager();
    // With this importer off, the folder importer alone decides the first three cases.
    page->GetItunesCheck()->SetValue(false);
    page->GetFolderCheck()->SetValue(false);
    page->GetFolderList()->Clear();
    page->OnOK(true);
    EXPECT_TRUE(Captions().empty()) << "both importers off";
    page->GetFolderCheck()->SetValue(true);
    page->OnOK(false);
    EXPECT_TRUE(Captions().empty()) << "another page shown";
    page->OnOK(true);
    EXPECT_EQ(std::vector<std::wstring>{L"Import Music: Do you want to import your music now?"}, Captions());
    ModalAnswers::Get().Clear();

    // "Import My Music!" imports a folder of songs into the library for real.
    const fs::path folder = World().Home() / "import-page-songs";
    fs::create_directories(folder);
    for (const char* name : {"first.wav", "second.wav"})
        fs::copy_file(sonvia::ToPath(World().WriteWav(name, 1.0)), folder / name, fs::copy_options::overwrite_existing);
    AddFolder(sonvia::FromPath(folder));
    // Counting starts before the press, so an import that finishes quickly is not missed.
    EventCounter done(imports->ImportDone);
    Press(page, ImportOptions::ID_IMPORT_NOW);
    EXPECT_TRUE(page->WasImportStarted());
    // The import goes on after the press has returned; events are handled while waiting for its
    // end.
    ASSERT_TRUE(RunUntil([&] { return done.count > 0; }, 60000));
    const std::wstring first = sonvia::FromPath(folder / "first.wav");
    {
        // The session is held in a block of its own, so it has ended before the page is used
        // again. An id above 0 means that the song is in the library.
        Services::LibrarySession session(World().TheLibrary());
        EXPECT_GT(World().TheLibrary().FindSongId(first, false), 0) << "imported";
    }
    // Started from the page: OK asks nothing until the page is shown anew.
    page->OnOK(true);
    EXPECT_TRUE(Captions().empty());
    page->OnPageShown();
    EXPECT_FALSE(page->WasImportStarted());

    // The import manager outlives the test, so the importer and the folder used here are taken out
    // again.
    imports->SetImporterEnabled(L"files", false);
    imports->ClearImportPaths(L"files");
}

// SetUp has pointed the page at the program's folder, where the decoder is found. An existing but
// empty folder then shows the other state: the check box is off and the install button and its
// note are offered.
TEST_F(OptionsDialog, WithoutTheDecoderTheItunesImportWaitsForItsInstallation)
{
    ImportOptions* page = ImportPage();
    EXPECT_TRUE(page->GetItunesCheck()->IsEnabled()) << "the build's folder holds the add-on";
    EXPECT_TRUE(page->GetItunesInfoText()->IsShown());
    EXPECT_FALSE(page->GetInstallButton()->IsShown());

    const fs::path bare = World().Home() / "bare-application";
    fs::create_directories(bare);
    page->SetApplicationFolder(sonvia::FromPath(bare));
    EXPECT_FALSE(page->GetItunesCheck()->IsEnabled());
    EXPECT_FALSE(page->GetItunesInfoText()->IsShown());
    EXPECT_TRUE(page->GetInstallButton()->IsShown());
    EXPECT_TRUE(page->GetDecoderNoteText()->IsShown());
}

TEST_F(OptionsDialog, AFailedDecoderInstallIsReportedAndLeavesThePageAsItWas)
{
    sonvia::test::LocalHttpServer server;
    std::atomic<int> requests{0};
    // Answers with success but the wrong bytes, so the failure comes from the checksum and not
    // from the HTTP status.
    server.route("/broken/libbass_aac.so", [&](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        ++requests;
        reply.sendResponse(200, "not the add-on", "application/octet-stream");
    });
    PropertyMap* settings = CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    const std::wstring oldUrl = settings->Get(L"DecoderDownloadUrl");
    // The setting is the base address; the library's file name is added to it, which gives the
    // path routed above.
    settings->Set(L"DecoderDownloadUrl", Helpers::FromUtf8(server.url("/broken")));
    settings->Set(L"AacDecoderSha256", std::wstring(64, L'a'));
    // Where a download is put. A file already here that matches the checksum is used without
    // asking the server again.
    const fs::path kept = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder()) / "libbass_aac.so";
    const fs::path application = World().Home() / "decoder-application";
    fs::create_directories(application);
    ImportOptions* page = ImportPage();
    StatusLog status;

    // One way to fail: arrange prepares it just before the press, boxes are the message boxes
    // expected, messages what the status manager is asked to show, and downloads the requests this
    // case alone may cause.
    struct Case {
        const char* name;
        fs::path folder;
        std::function<void()> arrange;
        std::vector<std::wstring> boxes;
        std::vector<std::wstring> messages;
        bool keptAfterwards;
        int downloads;
    };
    // The cases run in this order and the settings carry over, so a case that depends on the
    // checksum sets its own. The copy failure stands last because it leaves a file and a folder
    // behind.
    const Case cases[] = {
        {"folder not writable", World().Home() / "no-such-folder", [] {}, {},
         {L"You do not have sufficient permissions to install the AAC Decoder."}, false, 0},
        {"no checksum configured", application, [&] { settings->Set(L"AacDecoderSha256", L""); },
         {L"Checksum Error: No checksum is configured for the decoder (\"AacDecoderSha256\"), so nothing was "
          L"downloaded."},
         {}, false, 0},
        {"checksum malformed", application, [&] { settings->Set(L"AacDecoderSha256", L"abc"); },
         {L"Checksum Error: The decoder's checksum (\"AacDecoderSha256\") must be 64 hexadecimal digits, so "
          L"nothing was downloaded."},
         {}, false, 0},
        {"download fails the check", application, [&] { settings->Set(L"AacDecoderSha256", std::wstring(64, L'a')); },
         {L"Download Error: Failed to download the AAC decoder"}, {}, false, 1},
        {"copy fails", application,
         [&] {
             // A folder that is not empty lies where the library should go, so no file can take
             // its place and the copy has to fail.
             fs::create_directories(application / "libbass_aac.so" / "busy");
             // The temporary stream is closed at the end of this statement, so the next line reads
             // the complete file. Its digest becomes the expected checksum, which gets the install
             // as far as the copy without a download.
             std::ofstream(kept) << "kept";
             settings->Set(L"AacDecoderSha256", HexDigestOf(kept));
         },
         {L"Copy Error: Failed to copy the file to the application folder."}, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswers::Get().Clear();
        status.shown.clear();
        c.arrange();
        page->SetApplicationFolder(sonvia::FromPath(c.folder));
        // The server counts over all cases, so the number before the press is subtracted: 1 - 0
        // for the download case, 1 - 1 for the copy case.
        const int before = requests.load();
        Press(page, ImportOptions::ID_INSTALL_DECODER);
        // The install may go on after the press has returned; its results are looked at once the
        // page says it is over.
        ASSERT_TRUE(RunUntil([&] { return !page->IsInstallingDecoder(); }));
        EXPECT_EQ(c.downloads, requests.load() - before);
        EXPECT_EQ(c.boxes, Captions());
        EXPECT_EQ(c.messages, status.shown);
        EXPECT_EQ(c.keptAfterwards, fs::exists(kept));
        EXPECT_FALSE(page->GetItunesCheck()->IsEnabled());
        EXPECT_TRUE(page->GetInstallButton()->IsShown());
    }
    // Left here, the file could be taken by a later install in place of a download.
    fs::remove(kept);
    settings->Set(L"DecoderDownloadUrl", oldUrl);
    settings->Set(L"AacDecoderSha256", L"");
}

// One long course whose parts build on each other: the columns, a plug-in listed and started,
// disabled and enabled, uninstalled, upgraded, and at last the catalogue link. The index found for
// the plug-in is used to the end, both for the manager and for the row.
TEST_F(OptionsDialog, ThePluginPageListsThePluginsAndActsOnTheSelectedOne)
{
    Services::PluginManager* plugins = CoreImp::Get().GetPluginManager();
    PluginOptions* page = PluginPage();
    UI::Controls::ListViewControl* list = page->GetList();
    ASSERT_EQ(5, list->GetColumnCount());
    const char* headers[] = {"", "Name", "Status", "Description", "Version"};
    for (int column = 0; column < 5; ++column) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, header);
        EXPECT_EQ(headers[column], header.GetText()) << column;
    }
    // A list event starts out as allowed, so a refusal shows that the page has vetoed it: column
    // widths are not for the user to drag.
    wxListEvent drag(wxEVT_LIST_COL_BEGIN_DRAG, PluginOptions::ID_LIST);
    drag.SetEventObject(list);
    page->GetEventHandler()->ProcessEvent(drag);
    EXPECT_FALSE(drag.IsAllowed());

    // Only the description follows the page's width.
    std::vector<int> widths;
    for (int column = 0; column < 5; ++column)
        widths.push_back(list->GetColumnWidth(column));
    // The new size is in the event alone and the page keeps its real one. The description column
    // must take up the whole 100 pixels.
    wxSizeEvent wider(page->GetSize() + wxSize(100, 0));
    wider.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(wider);
    for (int column = 0; column < 5; ++column) {
        if (column == PluginOptions::DescriptionColumn)
            EXPECT_EQ(widths[column] + 100, list->GetColumnWidth(column));
        else
            EXPECT_EQ(widths[column], list->GetColumnWidth(column)) << column;
    }

    // Holds only if no plug-in has been loaded so far; the manager is shared with other tests.
    if (plugins->GetPlugins().empty()) {
        page->RefreshList();
        EXPECT_EQ(0, list->GetItemCount());
        for (wxButton* button : {page->GetEnableButton(), page->GetSettingsButton(), page->GetUninstallButton(),
                                 page->GetUpgradeButton()})
            EXPECT_FALSE(button->IsEnabled());
    }

    // A plug-in of the tests, listed and started.
    const fs::path folder = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetPluginFolder());
    fs::create_directories(folder);
    // Sets the mode outright, whatever the umask gave: all rights for the owner, no writing for
    // group and others.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path library = folder / "good.so";
    // The library is copied and read in once. If the file is there already, the manager is
    // expected to know the plug-in, and the search by name below finds it.
    if (!fs::exists(library)) {
        fs::copy_file(fs::path(SONVIA_TEST_PLUGIN_DIR) / "good.so", library);
        ASSERT_GE(plugins->LoadPluginInfo(sonvia::FromPath(library)), 0);
    }
    const int index = plugins->FindPlugin(L"Good Plug-in");
    ASSERT_GE(index, 0);
    // Starting a plug-in raises an event that fills the list again, hence the events handled
    // before the rows are counted.
    ASSERT_TRUE(plugins->InitializePlugin(index));
    ProcessEvents();
    ASSERT_EQ(static_cast<int>(plugins->GetPlugins().size()), list->GetItemCount()) << "refreshed on the event";
    EXPECT_EQ("Good Plug-in", list->GetItemText(index, 1));
    EXPECT_EQ("Enabled", list->GetItemText(index, 2));
    EXPECT_EQ("A plug-in of the tests", list->GetItemText(index, 3));
    EXPECT_EQ("2.0.0.0", list->GetItemText(index, 4));
    // No row is selected after the list was filled, so there is nothing for the button to act on.
    EXPECT_FALSE(page->GetEnableButton()->IsEnabled());

    StatusLog status;
    list->SelectItem(index);
    ProcessEvents();
    page->UpdateButtons(index);
    EXPECT_EQ("Disable", page->GetEnableButton()->GetLabel());
    EXPECT_TRUE(page->GetUninstallButton()->IsEnabled());
    EXPECT_FALSE(page->GetUpgradeButton()->IsEnabled()) << "nothing newer is offered";

    Press(page, PluginOptions::ID_ENABLE);
    // In this test status 0 goes with the text "Enabled", 3 with "Disabled", and -1 is what an
    // uninstall leaves.
    EXPECT_EQ(3, plugins->GetPlugins()[index]->GetStatus());
    EXPECT_EQ("Disabled", list->GetItemText(index, 2));
    EXPECT_EQ("Enable", page->GetEnableButton()->GetLabel());
    EXPECT_EQ(std::vector<std::wstring>{L"For changes to take effect, you need to restart SONVIA"}, status.shown);

    // Enabling starts it at once; the list is filled again and the buttons follow the row.
    status.shown.clear();
    Press(page, PluginOptions::ID_ENABLE);
    EXPECT_EQ(0, plugins->GetPlugins()[index]->GetStatus());
    EXPECT_EQ("Enabled", list->GetItemText(index, 2));
    EXPECT_EQ("Disable", page->GetEnableButton()->GetLabel());
    EXPECT_TRUE(status.shown.empty());

    // Uninstall: asked first; "no" keeps it.
    list->SelectItem(index);
    status.answer = false;
    Press(page, PluginOptions::ID_UNINSTALL);
    EXPECT_EQ(0, plugins->GetPlugins()[index]->GetStatus());
    status.answer = true;
    status.shown.clear();
    Press(page, PluginOptions::ID_UNINSTALL);
    EXPECT_EQ((std::vector<std::wstring>{L"Do you really want to uninstall this plugin?",
                                         L"For changes to take effect, you need to restart SONVIA"}),
              status.shown);
    EXPECT_EQ(-1, plugins->GetPlugins()[index]->GetStatus());
    // Two entries, because shown is cleared between the presses and noByDefault is not: the
    // question answered with no and the one answered with yes.
    EXPECT_EQ((std::vector<std::wstring>{L"Do you really want to uninstall this plugin?",
                                         L"Do you really want to uninstall this plugin?"}),
              status.noByDefault)
        << "Return keeps the plug-in";
    EXPECT_EQ("Enabled", list->GetItemText(index, 2)) << "the row keeps its text";
    for (wxButton* button : {page->GetEnableButton(), page->GetSettingsButton(), page->GetUninstallButton(),
                             page->GetUpgradeButton()})
        EXPECT_FALSE(button->IsEnabled());
    // Brings the plug-in back from the uninstalled state, which the upgrade part below needs.
    plugins->GetPlugins()[index]->SetStatus(0);

    // Upgrade: only online and for a newer version; the program's own
    // version check comes first and may stop it.
    sonvia::test::LocalHttpServer home;
    // The program counts as online when its home address answers; this route gives that answer
    // once HomeUrl points to it.
    home.route("/home", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "home");
    });
    std::atomic<int> downloads{0};
    home.route("/plugins/good.so", [&downloads](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        ++downloads;
        reply.sendResponse(404, "none");
    });
    const std::wstring upgradeUrl = Helpers::FromUtf8(home.url("/plugins/good.so"));
    plugins->SetPluginUpdateInfo(index, upgradeUrl, L"3.0.0.0", L"1.0.0.0");
    page->UpdateButtons(index);
    EXPECT_FALSE(page->GetUpgradeButton()->IsEnabled()) << "offline";
    PropertyMap* settings = CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    const std::wstring oldHome = settings->Get(L"HomeUrl");
    settings->Set(L"HomeUrl", Helpers::FromUtf8(home.url("/home")));
    page->UpdateButtons(index);
    // The service's answer is checked aside; the page follows it once it is in.
    EXPECT_TRUE(RunUntil([&] { return page->GetUpgradeButton()->IsEnabled(); }));
    // The same version as the installed one: equal is not newer.
    plugins->SetPluginUpdateInfo(index, upgradeUrl, L"2.0.0.0", L"1.0.0.0");
    page->UpdateButtons(index);
    EXPECT_FALSE(page->GetUpgradeButton()->IsEnabled()) << "not newer";
    plugins->SetPluginUpdateInfo(index, upgradeUrl, L"3.0.0.0", L"9.0.0.0");

    // Stands in for the program's upgrader and notes which version was asked for. True from
    // CheckVersion means that the program itself must be upgraded first, which stops the plug-in's
    // upgrade; false lets it go on.
    struct Upgrader : IAppUpgrader {
        bool CheckVersion(const Version& required, bool, bool) override
        {
            asked.push_back(required.ToString());
            return offer;
        }
        void ShowUpgradePrompt() override {}
        std::vector<std::wstring> asked;
        bool offer = true;
    } upgrader;
    IAppUpgrader* const oldUpgrader = CoreImp::Get().GetAppUpgrader();
    CoreImp::Get().SetAppUpgrader(&upgrader);
    list->SelectItem(index);
    status.shown.clear();
    Press(page, PluginOptions::ID_UPGRADE);
    EXPECT_EQ(std::vector<std::wstring>{L"9.0.0.0"}, upgrader.asked);
    EXPECT_TRUE(status.shown.empty()) << "the program must be upgraded first";
    // Then the plug-in manager downloads it (here it refuses: the tests
    // configure no key to check plug-ins with).
    upgrader.offer = false;
    Press(page, PluginOptions::ID_UPGRADE);
    EXPECT_EQ(2u, upgrader.asked.size());
    EXPECT_EQ(std::vector<std::wstring>{L"Failed to download the requested plugin."}, status.shown);
    // The refusal comes before any request is sent; the server has seen none.
    EXPECT_EQ(0, downloads.load());
    CoreImp::Get().SetAppUpgrader(oldUpgrader);
    settings->Set(L"HomeUrl", oldHome);
    plugins->SetPluginUpdateInfo(index, L"", L"", L"");

    // The catalogue link shows it in the home task and closes the dialog
    // the way Cancel does.
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    // Static because the clean-up runs after this test has returned and uses it without capturing
    // it. The task manager keeps the pointer, so the task is deleted at the world's end and not
    // here.
    static Sonvia::Testing::RecordingBrowserTask* homeTask = nullptr;
    if (tasks->FindTask(0) == nullptr) {
        homeTask = new Sonvia::Testing::RecordingBrowserTask(6);
        tasks->AddTask(homeTask);
        World().AtEnd([] {
            delete homeTask;
            homeTask = nullptr;
        });
    }
    // Nothing has to listen at this address: the task only records what it was asked to open.
    settings->Set(L"PluginsUrl", L"http://127.0.0.1:9/catalogue");
    OptionsDlg::ShowOptions(World().Frame(), OptionsDlg::PluginPage);
    ProcessEvents();
    // Switched off first, so that its coming on again proves the link went the way of Cancel.
    SwitchRoomModelOff();
    Press(page, PluginOptions::ID_MORE_PLUGINS);
    ProcessEvents();
    EXPECT_FALSE(Dialog()->IsShown());
    EXPECT_TRUE(RoomModelComesOn());
    EXPECT_EQ(1, tasks->IsTaskVisible(0));
    ASSERT_NE(nullptr, homeTask) << "the views' world has no home task of its own";
    EXPECT_EQ(std::vector<std::wstring>{L"http://127.0.0.1:9/catalogue"}, homeTask->addresses);
    // Puts the library task back in view for the tests that follow.
    tasks->SetTaskVisibleById(LibraryTask::TaskId, true, 0);
}

}  // namespace
}  // namespace Sonvia::Testing
