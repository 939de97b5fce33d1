// The now-playing line on the program's services: the current entry of the
// active playlist and the loaded Echoverse.
#include "LibraryViewsFixture.h"

#include "InfoPanel.h"
#include "TrackControl.h"

#include "SkinManager.h"
#include "engine/Engine.h"
#include "engine/SourceEventArgs.h"

namespace Sonvia::Testing {
namespace {

using UI::Panels::InfoPanel;

class NowPlaying : public LibraryViews {
protected:
    void SetUp() override
    {
        LibraryViews::SetUp();
        panel = new InfoPanel(World().Frame());
        panel->SetSize(700, 47);
        panel->Initialize();
    }
    void TearDown() override
    {
        panel->Close();
        panel->Destroy();
    }
    wxString Song() const { return panel->GetTrack()->GetSongText(); }
    wxString Echoverse() const { return panel->GetTrack()->GetEchoverseText(); }

    InfoPanel* panel = nullptr;
};

TEST_F(NowPlaying, TheSongLineNamesTheCurrentEntryBeforeTheEngineReportsIt)
{
    EXPECT_EQ("", Song());
    Services::Engine* engine = CoreImp::Get().GetEngine();
    Playlists().PlayEntry(-2, EntryOfSong(-2, World().IntroByBand()), false);
    EXPECT_EQ("Intro - Band", Song());
    ASSERT_TRUE(RunUntil([&] { return engine->IsPlaying(); }));

    // The queue moves on: the line follows at once.
    Playlists().SetCurrentIndex(EntryOfSong(-2, World().IntroAlone()));
    EXPECT_EQ("Intro", Song());

    // Nothing current: events leave the line as it was.
    Playlists().SetCurrentIndex(-1);
    EXPECT_EQ("Intro", Song());
    panel->UpdateSongLine();
    EXPECT_EQ("Intro", Song());

    // Only the main source going clears it.
    Services::SourceEventArgs other(1, L"/other.wav");
    engine->SourceRemoved.Fire(&other, false);
    EXPECT_EQ("Intro", Song());
    Services::SourceEventArgs main(0, L"/main.wav");
    engine->SourceRemoved.Fire(&main, false);
    EXPECT_EQ("", Song());
}

TEST_F(NowPlaying, TheEchoverseLineFollowsLoadsSavesAndClears)
{
    EXPECT_EQ("Add Echoverse", Echoverse());
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    std::wstring path = World().DefaultEchoverse();
    ASSERT_TRUE(LoadEchoverse(path));
    ASSERT_FALSE(skins->GetCurrentName().empty());
    EXPECT_EQ(wxString(skins->GetCurrentName()), Echoverse());
    skins->GetCurrentManifest()->properties[L"name"] = L"Saved Under Another Name";
    std::wstring file = L"another";
    skins->SaveSkin(file, false);
    EXPECT_EQ("Saved Under Another Name", Echoverse());
    skins->ClearSkin();
    EXPECT_EQ("Add Echoverse", Echoverse());
}

}  // namespace
}  // namespace Sonvia::Testing
