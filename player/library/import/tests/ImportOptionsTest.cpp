// The section "import" of the options: read when the options were loaded,
// written when they are about to be saved, through the options' change event.
#include "ImportTestSupport.h"

#include "settings/PropertyMap.h"

namespace Sonvia::Testing
{
namespace
{

using Strings = std::vector<std::wstring>;
using Entries = PropertyMap::Entries;

// Checks how the import manager and the options section "import" are kept in step, without running
// an import. A test fills the section or sets the importers' state, fires the options' change
// event, and looks at the other side: FireChanged(0) stands for options just loaded, which the
// manager reads, and FireChanged(1) for options about to be saved, which it writes.
class ImportOptionsTest : public ImportFixture
{
protected:
    ImportOptionsTest()
    {
        // Two expected paths rest on this folder: a stored "My Music" loads as the folder itself,
        // and the iTunes library is expected beneath it.
        musicFolder = L"/home/me/Music";
        MakeManager();
        manager->RegisterImporter(&itunes);
        manager->RegisterImporter(&files);
    }

    PropertyMap& Section() { return *options.GetSection(L"import"); }

    Strings Paths(const std::wstring& name)
    {
        // GetImportPaths appends, so each call needs a list of its own.
        Strings paths;
        manager->GetImportPaths(name, paths);
        return paths;
    }

    // Both importers start out enabled; the save test relies on it when it expects FileImport
    // "true" without having set it.
    RecordingImporter itunes{L"itunes", journal, journalLock};
    RecordingImporter files{L"files", journal, journalLock};
};

TEST_F(ImportOptionsTest, LoadingEnablesTheImportersAndStoresThePaths)
{
    struct Case
    {
        Entries section;
        bool itunesOn;
        bool filesOn;
        Strings filePaths;
    };
    // A switch is on for "true" in whatever case; "yes" and a missing key are off. In the damaged
    // count's case the section has two entries, so two paths are stored: "/a" and an empty one for
    // the missing Path1.
    const Case cases[] = {
        {{{L"iTunesImport", L"false"}, {L"FileImport", L"TRUE"}, {L"PathCount", L"2"}, {L"Path0", L"My Music"},
          {L"Path1", L"/data/songs"}},
         false, true, {L"/home/me/Music", L"/data/songs"}},
        {{{L"iTunesImport", L"True"}, {L"FileImport", L"yes"}}, true, false, {}},
        // A count is its leading digits; a key that is missing gives an empty path.
        {{{L"PathCount", L"2 folders"}, {L"Path0", L"/a"}, {L"Path2", L"/c"}}, false, false, {L"/a", L""}},
        {{{L"PathCount", L"x2"}, {L"Path0", L"/a"}}, false, false, {}},
        {{{L"PathCount", L"-1"}, {L"Path0", L"/a"}}, false, false, {}},
        // A damaged count stores no more paths than the section could hold.
        {{{L"PathCount", L"99999999999999999999"}, {L"Path0", L"/a"}}, false, false, {L"/a", L""}},
        {{}, false, false, {}},
    };
    for (const Case& test : cases)
    {
        // Paths and section are emptied so that nothing from the case before can pass for loaded.
        // The switches are not: "itunes" goes from on in the second case to off in the third
        // through the missing key alone.
        manager->ClearImportPaths(L"itunes");
        manager->ClearImportPaths(L"files");
        Section().Clear();
        for (const auto& [key, value] : test.section)
            Section().Set(key, value);
        options.FireChanged(0);
        const std::wstring label = Section().Get(L"PathCount") + L"/" + Section().Get(L"FileImport");
        EXPECT_EQ(test.itunesOn, itunes.IsEnabled()) << label;
        EXPECT_EQ(test.filesOn, files.IsEnabled()) << label;
        EXPECT_EQ(test.filePaths, Paths(L"files")) << label;
        // The iTunes path is never stored: it follows the Music folder.
        EXPECT_EQ((Strings{L"/home/me/Music/iTunes/iTunes Music Library.xml"}), Paths(L"itunes")) << label;
    }
}

TEST_F(ImportOptionsTest, SavingWritesExactlyTheImportersStateOnceAnOptionsFileExists)
{
    hasOptionsFile = true;
    // Neither key belongs to the state being saved. The comparison below covers the whole section,
    // so it fails if either is left behind.
    Section().Set(L"Path7", L"/stale");
    Section().Set(L"Other", L"x");
    itunes.SetEnabled(false);
    manager->AddImportPath(L"files", L"/home/me/Music");
    manager->AddImportPath(L"files", L"/data/songs");
    options.FireChanged(1);
    EXPECT_EQ((Entries{{L"FileImport", L"true"},
                       {L"Path0", L"/home/me/Music"},
                       {L"Path1", L"/data/songs"},
                       {L"PathCount", L"2"},
                       {L"iTunesImport", L"false"}}),
              Section().GetEntries());

    // Read back, the state is the same.
    manager->ClearImportPaths(L"files");
    manager->ClearImportPaths(L"itunes");
    // The lists were emptied just before, so the paths found now can only come from the section.
    options.FireChanged(0);
    EXPECT_EQ((Strings{L"/home/me/Music", L"/data/songs"}), Paths(L"files"));
    EXPECT_FALSE(itunes.IsEnabled());
    EXPECT_TRUE(files.IsEnabled());
}

TEST_F(ImportOptionsTest, TheFirstSaveWritesOnlyTheTwoDefaults)
{
    hasOptionsFile = false;
    Section().Set(L"Other", L"x");
    itunes.SetEnabled(false);
    manager->AddImportPath(L"files", L"/data/songs");
    options.FireChanged(1);
    // Without an options file the importers' real state is passed over: iTunesImport is "true"
    // although "itunes" is off, no path or count is written, and the unrelated key stays.
    EXPECT_EQ((Entries{{L"FileImport", L"true"}, {L"Other", L"x"}, {L"iTunesImport", L"true"}}),
              Section().GetEntries());
}

TEST_F(ImportOptionsTest, AnImporterThatIsNotRegisteredSavesFalseAndLoadsNothing)
{
    manager->UnregisterImporter(&itunes);
    // Switched off so that a load which still reached the unregistered importer would show, as the
    // section is about to say "true".
    itunes.SetEnabled(false);
    options.FireChanged(1);
    EXPECT_EQ(L"false", Section().Get(L"iTunesImport"));
    EXPECT_EQ(L"0", Section().Get(L"PathCount"));
    Section().Set(L"iTunesImport", L"true");
    options.FireChanged(0);
    EXPECT_TRUE(Paths(L"itunes").empty());
    EXPECT_FALSE(itunes.IsEnabled());
}

TEST_F(ImportOptionsTest, AClosedManagerNoLongerHearsTheOptions)
{
    manager->Close();
    Section().Set(L"FileImport", L"false");
    options.FireChanged(0);
    // The importer was enabled from the start and stays so, although the section now says "false".
    EXPECT_TRUE(files.IsEnabled());
}

} // namespace
} // namespace Sonvia::Testing
