// The options dialog's Echoverse page with the program's services: the
// unmatched-songs choice handed over on OK only, and the default Echoverse
// with its picture, name and author after "Use Current" and "Reset".
#include "FileSystemPath.h"
#include "ScenePanelSupport.h"

#include "SkinOptions.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "IStreamContainer.h"
#include "IStreamHandler.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "ThumbnailStreamHandler.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"

#include <wx/datstrm.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::Panels::SkinOptions;

// "thumbnail.jpg" with bytes that are no picture.
class DamagedThumbnail : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    void* Read(const std::wstring&, API::IStreamContainer&) override { return nullptr; }
    void Write(API::IStreamContainer& container) override
    {
        // Ten is the length of the text without its closing zero, so the entry exists and has
        // content, but not a picture.
        container.PutNextDataEntry(GetName())->Write8(reinterpret_cast<const wxUint8*>("not a jpeg"), 10);
    }
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void*) override {}
    SONVIA_RESERVED_SLOTS
};

// Each test starts with the default Echoverse installed and a page shown in the frame. Page and
// tests work on the same skin manager, so what a button did is read back through Skins().
class SkinOptionsTest : public PanelTest {
protected:
    SkinOptionsTest()
    {
        PublishScene();
        // The default has to be installed before the page builds its controls: the tests expect
        // its name and picture there without calling ShowDefaultSkin first.
        Skins().InstallDefaultSkin();
        page = new SkinOptions(frame);
        page->CreateControls();
        ShowInFrame(page);
    }

    // Runs the page's handler before it returns. SafelyProcessEvent catches what the handler
    // throws and passes it to the application, so a failure shows up in TakeMainLoopExceptions and
    // not here.
    void Press(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        page->GetEventHandler()->SafelyProcessEvent(click);
    }
    std::string Label() const { return page->GetDefaultLabel()->GetLabelText().ToStdString(); }
    // Packages saved from the current Echoverse, thumbnails drawn from the frame.
    std::wstring SaveWithThumbnail(const std::wstring& name, wxWindow* source)
    {
        auto* thumbnail = dynamic_cast<IO::ThumbnailStreamHandler*>(Skins().GetHandler(L"thumbnail.jpg"));
        // The source is set for this one save and cleared after it, so that a later save draws no
        // window unasked. A null source gives a package without a thumbnail.
        thumbnail->SetSourceWindow(source);
        const std::wstring path = SavePackage(name, [](IO::SkinManifest& m) { m.properties[L"author"] = L"Sonvia"; });
        thumbnail->SetSourceWindow(nullptr);
        return path;
    }

    SkinOptions* page;
};

TEST_F(SkinOptionsTest, TheChoiceReachesTheManagerOnlyOnOkAndStaysChosenAfterCancel)
{
    // Set before CreateControls, which takes the selection from the manager. The mode equals the
    // button's index: 2 selects the third button, 0 is "Random Echoverse".
    Skins().SetUnmatchedSongsMode(2);
    SkinOptions reopened(frame);
    reopened.CreateControls();
    EXPECT_EQ(2, reopened.GetChoice()->GetSelection()) << "&Current Echoverse";
    EXPECT_EQ(wxString("Random Echoverse"), reopened.GetChoice()->GetString(0));
    EXPECT_EQ(wxString("Echoverse"), reopened.GetTitle());
    EXPECT_TRUE(reopened.GetIcon().IsOk());

    reopened.GetChoice()->SetSelection(0);
    reopened.OnOK(false);
    EXPECT_EQ(0, Skins().GetUnmatchedSongsMode());
    CoreImp::Get().GetConfiguration()->SaveOptions();
    const std::string options = ReadWholeFile(sonvia::PathBytes(CoreImp::Get().GetPathManager()->GetOptionsFile()));
    EXPECT_NE(std::string::npos, options.find("UnmatchedSongs")) << options;
    EXPECT_NE(std::string::npos, options.find("\"0\"")) << options;

    // The manager still holds 0 from the OK above, so a 1 there would mean that Cancel had passed
    // the choice on.
    reopened.GetChoice()->SetSelection(1);
    reopened.OnCancel(true);
    EXPECT_EQ(0, Skins().GetUnmatchedSongsMode());
    EXPECT_EQ(1, reopened.GetChoice()->GetSelection()) << "the page keeps the choice for the next time it shows";
}

TEST_F(SkinOptionsTest, UseCurrentAndResetChangeTheDefaultAtOnce)
{
    EXPECT_EQ("Default Echoverse\nby Sonvia", Label());
    // Asserted, because the next check asks the bitmap for its width, which needs a valid one.
    ASSERT_TRUE(page->GetPicture()->GetBitmap().IsOk()) << "the built-in package has a thumbnail";
    EXPECT_EQ(SkinOptions::PictureSize, page->GetPicture()->GetBitmap().GetWidth());

    // The current Echoverse from its package, with a picture of the frame.
    const std::wstring mine = SaveWithThumbnail(L"Default of mine", frame);
    Press(SkinOptions::ID_USE_CURRENT);
    EXPECT_EQ(mine, Skins().GetDefaultSkin());
    EXPECT_EQ("Default of mine\nby Sonvia", Label());
    EXPECT_TRUE(page->GetPicture()->GetBitmap().IsOk());

    // Without a package file the default stays.
    Skins().ClearSkin();
    Press(SkinOptions::ID_USE_CURRENT);
    EXPECT_EQ(mine, Skins().GetDefaultSkin());

    // Reset puts the built-in package back in place of what has its name.
    const fs::path installed = SceneServices::Get().SkinsFolder() / "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";
    // A file of the right name is already there but spoiled, so a Reset that only looked whether
    // it exists would fail the comparison of the bytes below.
    WriteWholeFile(installed, "damaged");
    Press(SkinOptions::ID_RESET);
    EXPECT_EQ(sonvia::FromPath(installed), Skins().GetDefaultSkin());
    EXPECT_EQ(ReadWholeFile(SceneServices::Get().AppData() / installed.filename()), ReadWholeFile(installed));
    EXPECT_EQ("Default Echoverse\nby Sonvia", Label());
    EXPECT_TRUE(TakeMainLoopExceptions().empty());
}

TEST_F(SkinOptionsTest, APictureIsShownOnlyFromAThumbnailThatIsAPicture)
{
    LoadEchoverse(Skins().GetDefaultSkin());
    // The check below that the picture stays means something only if one is shown now.
    ASSERT_TRUE(page->GetPicture()->GetBitmap().IsOk());

    // No thumbnail at all: the picture stays, the text changes.
    const std::wstring bare = SaveWithThumbnail(L"Bare", nullptr);
    Skins().SetDefaultSkin(bare);
    // The default was changed through the manager and not by a button, so the page has to be told
    // to read it again.
    page->ShowDefaultSkin();
    EXPECT_EQ("Bare\nby Sonvia", Label());
    EXPECT_TRUE(page->GetPicture()->GetBitmap().IsOk());

    // A thumbnail that is no JPEG: no picture.
    DamagedThumbnail damaged;
    API::IStreamHandler* original = Skins().GetHandler(L"thumbnail.jpg");
    // The name is freed before the other handler takes it. The damaged one lives on this test's
    // stack, so the original must be back before the test ends, or a dead pointer would stay
    // registered.
    Skins().UnregisterHandler(L"thumbnail.jpg");
    Skins().RegisterHandler(L"thumbnail.jpg", &damaged);
    const std::wstring broken = SavePackage(L"Broken", [](IO::SkinManifest& m) { m.properties[L"author"] = L"Sonvia"; });
    Skins().UnregisterHandler(L"thumbnail.jpg");
    Skins().RegisterHandler(L"thumbnail.jpg", original);
    Skins().SetDefaultSkin(broken);
    page->ShowDefaultSkin();
    EXPECT_EQ("Broken\nby Sonvia", Label());
    // Unlike the package without a thumbnail, this one clears the picture shown before.
    EXPECT_FALSE(page->GetPicture()->GetBitmap().IsOk());

    // No row for the default: an empty name and author.
    Skins().SetDefaultSkin(sonvia::FromPath(SceneServices::Get().AppData()) + L"/58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns");
    page->ShowDefaultSkin();
    // The label is the name, a line break with "by ", then the author; with both empty only the
    // middle is left.
    EXPECT_EQ("\nby ", Label());
}

TEST_F(SkinOptionsTest, ResetWithoutTheBuiltInPackageIsReportedAndChangesNothing)
{
    const fs::path builtIn = SceneServices::Get().AppData() / "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";
    const fs::path away = SceneServices::Get().Files() / "default.away";
    // With the source file moved away Reset has nothing to copy. It goes back right after the
    // click, before the checks.
    fs::rename(builtIn, away);
    const std::wstring before = Skins().GetDefaultSkin();
    Press(SkinOptions::ID_RESET);
    fs::rename(away, builtIn);
    EXPECT_EQ((std::vector<std::string>{"Default Echoverse not found"}), TakeMainLoopExceptions());
    EXPECT_EQ(before, Skins().GetDefaultSkin());
    EXPECT_EQ("Default Echoverse\nby Sonvia", Label());
}

}  // namespace
}  // namespace Sonvia::Testing
