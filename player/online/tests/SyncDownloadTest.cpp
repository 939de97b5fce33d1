/*
 * Drives SyncManager against a local fake service and checks what it leaves behind: files in the
 * skins, visual and temp folders, library rows, events fired, log lines and the requests the
 * service counted. Synchronous downloads run on the test's own thread and give their result as the
 * return value. Fetches transfer on another thread and hand their result to a callback once the
 * test pumps its queue, so those tests have to wait before they look. Both sorts work on one
 * SyncManager made by the fixture, and the later tests add event uploads and cookie reading.
 */
#include "FileSystemPath.h"
#include "helpers/Guid.h"
#include "helpers/LogText.h"
#include "helpers/ThreadReaper.h"
#include "SyncTestSupport.h"

#include <algorithm>
#include <map>
#include <thread>

namespace Sonvia::Testing {
namespace {

using sonvia::test::FakeOnlineService;
using Services::SyncManager;

// The synchronous downloads transfer on the caller's thread: this test's
// thread is no GUI thread here (see SyncFetchTest).
class SyncDownloadTest : public SyncFixture {
protected:
    // The listeners are subscribed after Initialize, so the two logs start empty and hold just
    // what the test itself causes.
    SyncDownloadTest() : sync(host)
    {
        sync.Initialize();
        sync.SkinDownloaded.Subscribe(&downloaded);
        sync.OnPreview.Subscribe(&previewed);
    }
    // The logs are declared after sync and so are destroyed before it. They must be unsubscribed
    // here, or sync would be left for a while with pointers to listeners that are gone.
    ~SyncDownloadTest() override
    {
        sync.SkinDownloaded.Unsubscribe(&downloaded);
        sync.OnPreview.Unsubscribe(&previewed);
        sync.Close();
    }

    fs::path SkinsFolder() const { return folder.Path() / "skins"; }

    // Declared ahead of the logs that listen to it. The destructor relies on this order, so keep
    // the three together when adding members.
    SyncManager sync;
    SyncEventLog downloaded;
    SyncEventLog previewed;
};

TEST_F(SyncDownloadTest, APackageIsDownloadedRecordedWithItsAddressAsReferrerAndShared)
{
    // MakePackage both writes the package to this path and returns its bytes. The file lies
    // outside the skins folder, so it cannot be taken for one already downloaded.
    const fs::path made = folder.Path() / "0b5c1d2e-aaaa-bbbb-cccc-001122334455.sns";
    const std::string bytes = MakePackage(made);
    const std::string path = "/data/alice/0b5c1d2e-aaaa-bbbb-cccc-001122334455.sns";
    service.addFile(path, bytes);

    const std::wstring target = sync.DownloadSkin(Url(path), L"");
    const fs::path expected = SkinsFolder() / "0b5c1d2e-aaaa-bbbb-cccc-001122334455.sns";
    ASSERT_EQ(Wide(expected.string()), target);
    EXPECT_EQ(bytes, ReadBytes(expected));
    {
        // The session ends with this block, before the next download starts.
        Services::LibrarySession session(*library);
        EXPECT_NE(-1, library->FindSkinId(target));
        EXPECT_EQ(Url(path), library->GetSkinReferrer(target));
        EXPECT_TRUE(library->IsSkinShared(target));
    }
    EXPECT_EQ(std::vector<std::wstring>{target}, downloaded.texts);

    // Lying in the skins folder already: no transfer, no event.
    EXPECT_EQ(target, sync.DownloadSkin(Url(path), L"http://elsewhere.test/"));
    // Still one request after two calls: the first fetched the file, the second found it by name
    // in the skins folder.
    EXPECT_EQ(1u, service.requestCount(path));
    EXPECT_EQ(1u, downloaded.texts.size());
}

TEST_F(SyncDownloadTest, AGivenReferrerIsKept)
{
    const fs::path made = folder.Path() / "given.sns";
    service.addFile("/data/bob/given.sns", MakePackage(made));
    const std::wstring target = sync.DownloadSkin(Url("/data/bob/given.sns"), L"http://pages.test/bob");
    Services::LibrarySession session(*library);
    EXPECT_EQ(L"http://pages.test/bob", library->GetSkinReferrer(target));
}

// The lines of the log that tell of the address's failed download or refused answer.
int FailureLines(const std::wstring& log, const std::wstring& address)
{
    // The address is sought in the quoted form the log writes, so the count depends on LogQuoted
    // and the log agreeing on that form.
    const std::wstring quoted = Helpers::LogQuoted(address);
    int lines = 0;
    for (size_t start = 0; start < log.size();) {
        // A last line without a line feed makes find return npos, which min cuts to the log's
        // size. With "a\nb" the lines end at 1 and 3, start then becomes 4 and the loop ends.
        const size_t end = std::min(log.find(L'\n', start), log.size());
        const std::wstring line = log.substr(start, end - start);
        // A line counts once even if it holds both phrases, and lines that name the address for
        // another reason are left out.
        if (line.find(quoted) != std::wstring::npos &&
            (line.find(L" could not be fetched: ") != std::wstring::npos ||
             line.find(L" that can be read: ") != std::wstring::npos))
            ++lines;
        start = end + 1;
    }
    return lines;
}

TEST_F(SyncDownloadTest, FailedDownloadsGiveNotFoundForHttpErrorsAndEmptyOtherwise)
{
    service.addStatus("/data/a/missing.sns", 404);
    service.addStatus("/data/a/broken.sns", 500);
    service.addEmpty("/data/a/empty.sns");
    // Sends 3000 bytes but announces 90000, so the connection ends before the answer is whole.
    service.addCutOff("/data/a/cut.sns", std::string(3000, 'x'), 90000);
    // A whole answer of 5000 bytes under a package's name: the transfer succeeds and the refusal
    // comes from looking at the content.
    service.addFile("/data/a/junk.sna", std::string(5000, 'j'));
    const std::string refused = "http://127.0.0.1:" + std::to_string(sonvia::test::closedPort()) + "/data/a/gone.sns";
    // An answer with an error status gives NOT FOUND, for 500 as well as 404. Everything else that
    // goes wrong, be it an empty, cut or unreadable answer or no connection, gives an empty
    // string.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {Url("/data/a/missing.sns"), L"NOT FOUND"},
        {Url("/data/a/broken.sns"), L"NOT FOUND"},
        {Url("/data/a/empty.sns"), L""},
        {Url("/data/a/cut.sns"), L""},
        {Url("/data/a/junk.sna"), L""},
        {Wide(refused), L""},
    };
    for (const auto& [url, result] : cases) {
        SCOPED_TRACE(Narrow(url));
        EXPECT_EQ(result, sync.DownloadSkin(url, L""));
        // The name a success would have used. Neither it nor its .part file may remain: a file
        // left under that name would be taken for the package by the next download.
        const fs::path target = SkinsFolder() / Narrow(Net::WebClient::GetFileName(url));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(target.string() + ".part"));
    }
    EXPECT_TRUE(fs::is_empty(folder.Path() / "temp"));
    EXPECT_TRUE(downloaded.texts.empty());
    // One line for each download that failed, with its address and why.
    const std::wstring log = LogLines::All();
    for (const auto& [url, result] : cases)
        EXPECT_EQ(1, FailureLines(log, url)) << "told once: " << Narrow(log);
    EXPECT_NE(std::wstring::npos, log.find(L"the Echoverse " + Helpers::LogQuoted(Url("/data/a/missing.sns")) +
                                           L" could not be fetched: the server answered with an error (HTTP 404)."))
        << Narrow(log);
    EXPECT_NE(std::wstring::npos, log.find(L"what came from " + Helpers::LogQuoted(Url("/data/a/junk.sna")) +
                                           L" is no package that can be read: its first bytes are not those "
                                           L"of a package."))
        << Narrow(log);
    EXPECT_TRUE(host.Copy(host.engineLog).empty()) << "and not again through the host";

    // A later try of a cut-off package, or of one whose answer was none,
    // fetches it whole.
    for (const char* name : {"cut.sns", "junk.sna"}) {
        // The same names that failed above. That the new bytes arrive shows that no leftover of
        // the first try was given back or continued.
        const std::string bytes = MakePackage(folder.Path() / name);
        service.addFile(std::string("/data/a/") + name, bytes);
        EXPECT_EQ(Wide((SkinsFolder() / name).string()), sync.DownloadSkin(Url(std::string("/data/a/") + name), L""));
        EXPECT_EQ(bytes, ReadBytes(SkinsFolder() / name));
    }
}

TEST_F(SyncDownloadTest, WithTheServiceUnreachableEverythingGivesUpAtTheConnectionTimeOut)
{
    // Connections to this port get no answer, so each call below ends by the connection limit set
    // here. IsOnline goes by HomeUrl, while the two downloads go by the address they are given.
    sonvia::test::UnansweredPort unanswered;
    const std::string site = "http://127.0.0.1:" + std::to_string(unanswered.port());
    settings.Set(L"ConnectionTimeout", L"1");
    settings.Set(L"HomeUrl", Wide(site + "/sonvia/home"));
    EXPECT_FALSE(sync.IsOnline());
    EXPECT_EQ(L"", sync.DownloadSkin(Wide(site + "/data/a/far.sns"), L""));
    EXPECT_EQ(L"", sync.DownloadVisualFile(Wide(site + "/pictures/far.jpg")));
    EXPECT_TRUE(fs::is_empty(SkinsFolder()));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "visual"));
}

TEST_F(SyncDownloadTest, OnlyOneSafePackageFileNameIsDownloaded)
{
    service.addFile("/data/a/notes.txt", "text");
    // In order: an extension that is no package's, an address with no file name, backslashes that
    // would climb out of the folder if read as separators, a name starting with two dots, a
    // control character, and a file address.
    const std::wstring cases[] = {
        Url("/data/a/notes.txt"),
        Url("/data/a/"),
        Url("/data/a/x\\..\\..\\y.sns"),
        Url("/data/a/..sns"),
        L"http://127.0.0.1/a/\x01.sns",
        L"file:///etc/passwd.sns",
    };
    for (const std::wstring& url : cases)
        EXPECT_EQ(L"", sync.DownloadSkin(url, L"")) << Narrow(url);
    // The text file is the one address here that the service could have answered. No request for
    // it means the name was refused before any transfer.
    EXPECT_EQ(0u, service.requestCount("/data/a/notes.txt"));
    EXPECT_TRUE(fs::is_empty(SkinsFolder()));
    EXPECT_TRUE(downloaded.texts.empty());
}

TEST_F(SyncDownloadTest, ALocalPackageIsCopiedOnlyWhenTheProgramsOwnInterfaceAsks)
{
    const fs::path local = folder.Path() / "local.sna";
    const std::string bytes = MakePackage(local);
    // An unusual mode, so that the check on the copy below shows the permissions came along from
    // the source.
    fs::permissions(local, fs::perms(0640));
    // Without the LocalSource argument a local path is refused, so a caller has to ask for the
    // copy in so many words.
    EXPECT_EQ(L"", sync.DownloadSkin(Wide(local.string()), L""));
    EXPECT_FALSE(fs::exists(SkinsFolder() / "local.sna"));
    // A browser's download of that name under way there: not the copy's to take.
    fs::create_directories(SkinsFolder());
    WriteBytes(SkinsFolder() / "local.sna.part", "a browser's");

    const std::wstring target = sync.DownloadSkin(Wide(local.string()), L"", SyncManager::LocalSource::Allowed);
    EXPECT_EQ(Wide((SkinsFolder() / "local.sna").string()), target);
    EXPECT_EQ(bytes, ReadBytes(SkinsFolder() / "local.sna"));
    EXPECT_EQ(fs::perms(0640), fs::status(SkinsFolder() / "local.sna").permissions());
    EXPECT_EQ("a browser's", ReadBytes(SkinsFolder() / "local.sna.part"));
    // The two are the copied package and the .part file that lay there before, so the copy left no
    // working file of its own.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(SkinsFolder()), fs::directory_iterator())) << "nothing else";
    EXPECT_EQ(std::vector<std::wstring>{target}, host.Copy(host.copied));
    EXPECT_EQ(std::vector<std::wstring>{target}, downloaded.texts);
}

TEST_F(SyncDownloadTest, ThePackageTheUserOpensIsTheOneGivenAndAnotherOfItsNameStaysAsItIs)
{
    const fs::path skins = SkinsFolder();
    // The last two arguments set the Echoverse's uuid and a thumbnail byte. Changing the byte
    // alone gives other bytes for the same Echoverse, which the cases below need.
    const std::string kept = MakePackage(skins / "party.sns", "uuid-one", 'a');
    const fs::path downloads = folder.Path() / "downloads";
    fs::create_directories(downloads);

    // A row uses either bytesOf or the uuid with its thumbnail: when bytesOf is set, the other two
    // are not read. Later rows count on the files earlier rows left, so their order matters.
    struct Case {
        const char* what;
        const char* bytesOf;  // a file in the skins folder the user's file is a copy of, or
        std::string uuid;     // else the Echoverse a new package names
        char thumbnail;
        const char* given;  // the file in the skins folder the open gives
        bool copied;
    };
    // In order, each with the skins folder the ones before left.
    const Case cases[] = {
        {"the same bytes", "party.sns", "", 0, "party.sns", false},
        {"the same Echoverse, other bytes", nullptr, "uuid-one", 'b', "party.sns", false},
        {"another Echoverse", nullptr, "uuid-two", 'a', "party (2).sns", true},
        {"that one again", nullptr, "uuid-two", 'c', "party (2).sns", false},
        {"a third one: the name is taken twice", nullptr, "uuid-three", 'a', "party (3).sns", true},
        {"one that names no Echoverse", nullptr, "", 'a', "party (4).sns", true},
        {"that one's bytes again", "party (4).sns", "", 0, "party (4).sns", false},
    };
    // What the skins folder should hold, by path and bytes. It starts with one package and grows
    // by one in each row marked copied, to four at the end, and is compared whole after every row.
    std::map<fs::path, std::string> inSkins = {{skins / "party.sns", kept}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path theirs = downloads / "party.sns";
        // Every row's file has the same name, so the one from the row before goes first.
        fs::remove(theirs);
        std::string bytes;
        if (c.bytesOf != nullptr) {
            bytes = ReadBytes(skins / c.bytesOf);
            WriteBytes(theirs, bytes);
        } else {
            bytes = MakePackage(theirs, c.uuid, c.thumbnail);
        }
        // The logs run on through all rows, so each row is judged by what it adds: one copy and
        // one event if copied, otherwise none.
        const size_t copiedBefore = host.Copy(host.copied).size();
        const size_t firedBefore = downloaded.texts.size();

        const std::wstring given = sync.DownloadSkin(Wide(theirs.string()), L"", SyncManager::LocalSource::Allowed);
        EXPECT_EQ(Wide((skins / c.given).string()), given);
        if (c.copied) {
            EXPECT_EQ(bytes, ReadBytes(skins / c.given)) << "the user's package is the one given";
            inSkins[skins / c.given] = bytes;
        }
        EXPECT_EQ(copiedBefore + (c.copied ? 1 : 0), host.Copy(host.copied).size());
        EXPECT_EQ(firedBefore + (c.copied ? 1 : 0), downloaded.texts.size());
        EXPECT_EQ(bytes, ReadBytes(theirs)) << "the user's file stays as it is";
        std::map<fs::path, std::string> now;
        for (const fs::directory_entry& entry : fs::directory_iterator(skins))
            now[entry.path()] = ReadBytes(entry.path());
        EXPECT_EQ(inSkins, now) << "nothing else is written, nothing there changes";
    }

    // The file in the Echoverses folder itself is the one given.
    const std::wstring inFolder = Wide((skins / "party (2).sns").string());
    // Here source and target are the same file. It must be given back as it is, not copied to a
    // numbered name beside itself.
    EXPECT_EQ(inFolder, sync.DownloadSkin(inFolder, L"", SyncManager::LocalSource::Allowed));
    const auto count = std::distance(fs::directory_iterator(skins), fs::directory_iterator());
    EXPECT_EQ(inSkins.size(), static_cast<size_t>(count)) << "nothing is copied";

    // A web address of that name still gives the package lying there, unfetched.
    service.addFile("/data/a/party.sns", MakePackage(folder.Path() / "party.sns", "uuid-web"));
    // A web address is matched by file name alone: party.sns is given although the served package
    // names another uuid. Opening a local file, as above, looks at bytes and uuid instead.
    EXPECT_EQ(Wide((skins / "party.sns").string()), sync.DownloadSkin(Url("/data/a/party.sns"), L""));
    EXPECT_EQ(0u, service.requestCount("/data/a/party.sns"));
}

TEST_F(SyncDownloadTest, TheSameEchoverseListedUnderAnotherNameIsTheOneGivenAndNotCopied)
{
    // Rows name the uuid the file name gives (as the fixture's library reads
    // packages); a package's manifest may say otherwise.
    const fs::path skins = SkinsFolder();
    const fs::path downloads = folder.Path() / "downloads";
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directories(skins);
    fs::create_directories(downloads);
    fs::create_directories(elsewhere);
    // File name and manifest agree here, so the row's uuid and the package's are both "listed".
    const std::string listed = MakePackage(skins / "listed.sns", "listed");
    AddRow(skins / "listed.sns");
    // Row and package disagree here: the row says "stale" from the file name, the manifest says
    // "changed since". Trusting the row alone would give the user the wrong Echoverse.
    MakePackage(skins / "stale.sns", "changed since");
    AddRow(skins / "stale.sns");
    MakePackage(elsewhere / "outside.sns", "outside");
    AddRow(elsewhere / "outside.sns");

    struct Case {
        const char* what;
        std::string uuid;  // the Echoverse the user's "theirs.sns" names
        // Where the open should lead: an existing file when the Echoverse is found, otherwise the
        // place of the new copy.
        fs::path given;
    };
    // The rows build on each other. The second copies to theirs.sns as that name is still free;
    // the third brings another Echoverse, finds the name taken and becomes "theirs (2).sns".
    const Case cases[] = {
        {"listed in the Echoverses folder under another name", "listed", skins / "listed.sns"},
        {"a row whose package names another Echoverse now", "stale", skins / "theirs.sns"},
        {"a row outside the Echoverses folder", "outside", skins / "theirs (2).sns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path theirs = downloads / "theirs.sns";
        fs::remove(theirs);
        const std::string bytes = MakePackage(theirs, c.uuid, 'b');
        const size_t copiedBefore = host.Copy(host.copied).size();

        EXPECT_EQ(Wide(c.given.string()),
                  sync.DownloadSkin(Wide(theirs.string()), L"", SyncManager::LocalSource::Allowed));
        // A copy keeps the user's name, perhaps with a number, so a stem that begins with "theirs"
        // marks one: "theirs (2)" does, "listed" does not. Calling rfind with position 0 tests
        // just the beginning.
        const bool copied = c.given.parent_path() == skins && c.given.stem().string().rfind("theirs", 0) == 0;
        EXPECT_EQ(copiedBefore + (copied ? 1 : 0), host.Copy(host.copied).size());
        if (copied) {
            EXPECT_EQ(bytes, ReadBytes(c.given));
        }
    }
    EXPECT_EQ(listed, ReadBytes(skins / "listed.sns")) << "the one there stays as it is";
}

// The first bytes of pictures, as the scene tells them.
const std::string JpegBytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00 jpeg bytes", 21);
// The length is passed because the bytes hold zeros, at which a plain C string would end: 16 bytes
// before the text and 10 of text make 26.
const std::string PngBytes("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR png bytes", 26);

TEST_F(SyncDownloadTest, AVisualFileGetsAGuidNameAndATakenNameANumber)
{
    service.addFile("/pictures/pic.jpg", JpegBytes, "image/jpeg");
    const std::wstring path = sync.DownloadVisualFile(Url("/pictures/pic.jpg"));
    ASSERT_FALSE(path.empty());
    const fs::path file(Narrow(path));
    EXPECT_EQ(folder.Path() / "visual", file.parent_path());
    EXPECT_EQ(".jpg", file.extension().string());
    // A GUID written without braces has 32 hex digits and 4 hyphens, 36 characters. The parse
    // below shows that they form one.
    EXPECT_EQ(36u, file.stem().string().size());
    Guid guid;
    EXPECT_TRUE(guid.Parse(sonvia::FromPath(file.stem()).c_str()));
    EXPECT_EQ(JpegBytes, ReadBytes(file));
    // The preview event carries the file name alone, where the package event carries the whole
    // path.
    EXPECT_EQ(std::vector<std::wstring>{sonvia::FromPath(file.filename())}, previewed.texts);

    const std::string guidName = "6f1e2d3c-1111-2222-3333-444455556666.png";
    service.addFile("/pictures/" + guidName, PngBytes, "image/png");
    // A name that is already a GUID is kept, so it can clash. With this file there the first
    // download becomes _1, and with both there the second becomes _2. Unlike a package, a picture
    // already there is not given back but fetched again.
    WriteBytes(folder.Path() / "visual" / guidName, "taken");
    const std::wstring first = sync.DownloadVisualFile(Url("/pictures/" + guidName));
    const std::wstring second = sync.DownloadVisualFile(Url("/pictures/" + guidName));
    EXPECT_EQ(Wide((folder.Path() / "visual" / "6f1e2d3c-1111-2222-3333-444455556666_1.png").string()), first);
    EXPECT_EQ(Wide((folder.Path() / "visual" / "6f1e2d3c-1111-2222-3333-444455556666_2.png").string()), second);
    EXPECT_EQ(PngBytes, ReadBytes(Narrow(second)));

    service.addStatus("/pictures/none.jpg", 404);
    EXPECT_EQ(L"", sync.DownloadVisualFile(Url("/pictures/none.jpg")));
    // One event for the jpg and one for each of the two png downloads; the failed one adds none.
    EXPECT_EQ(3u, previewed.texts.size());
}

// The fetches: this test's thread plays the GUI thread, where what a fetch
// brings is put in place once it is pumped; a transfer started on it ends the
// test binary, as in the program's window tests.
class SyncFetchTest : public SyncDownloadTest {
protected:
    // Runs after the base fixture has initialised sync, so that part is not yet held to the GUI
    // thread's rules.
    SyncFetchTest()
    {
        Net::WebClient::SetGuiThread(std::this_thread::get_id());
        Net::WebClient::SetGuiThreadTransfersFatal(true);
    }
    // These settings are static and outlast the test. Left on, they would make a later synchronous
    // download on this thread end the test binary. A default thread id stands for no thread, and
    // this body runs before the base fixture closes sync.
    ~SyncFetchTest() override
    {
        Net::WebClient::SetGuiThreadTransfersFatal(false);
        Net::WebClient::SetGuiThread(std::thread::id());
    }

    fs::path TempFolder() const { return folder.Path() / "temp"; }
    // The callback appends to results without a lock, so it has to run on the test's thread, as it
    // does when pumped or when a fetch is answered at once. It holds this fixture by pointer.
    Helpers::FetchDone Keep()
    {
        return [this](const Helpers::FetchedFile& fetched) { results.push_back(fetched); };
    }
    // The count is of all results since the list was last cleared, not of new ones. Pump lets the
    // queued work run during the wait, without which no result would arrive. Waiting for
    // IsFetching as well means the folders are looked at after the work is over.
    bool WaitForResults(size_t count)
    {
        return host.WaitFor([&] { return results.size() >= count && !sync.IsFetching(); }, Pump());
    }

    std::vector<Helpers::FetchedFile> results;
};

TEST_F(SyncFetchTest, AFetchedPackageComesInPlaceRecordedAndItsCopyGoes)
{
    const std::string bytes = MakePackage(folder.Path() / "fetched.sns");
    service.addFile("/data/a/fetched.sns", bytes);
    const fs::path expected = SkinsFolder() / "fetched.sns";
    const std::wstring target = sync.FetchSkin(Url("/data/a/fetched.sns"), L"http://pages.test/a", Keep());
    EXPECT_EQ(Wide(expected.string()), target) << "the answer is where it will be";
    EXPECT_TRUE(sync.IsFetching());
    ASSERT_TRUE(WaitForResults(1));
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(target, results[0].path);
    EXPECT_EQ(L"", results[0].failure);
    EXPECT_EQ(bytes, ReadBytes(expected));
    EXPECT_TRUE(IsShared(expected));
    {
        Services::LibrarySession session(*library);
        EXPECT_EQ(L"http://pages.test/a", library->GetSkinReferrer(target));
    }
    EXPECT_EQ(std::vector<std::wstring>{target}, downloaded.texts);
    EXPECT_TRUE(fs::is_empty(TempFolder()));

    // There already: answered at once, without a transfer.
    EXPECT_EQ(target, sync.FetchSkin(Url("/data/a/fetched.sns"), L"", Keep()));
    // Nothing was pumped since the call, so this second result was added inside FetchSkin itself.
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(target, results[1].path);
    EXPECT_FALSE(sync.IsFetching());
    EXPECT_EQ(1u, service.requestCount("/data/a/fetched.sns"));

    // A picture: under a new name in the visual folder, shown, while wanted.
    service.addFile("/pictures/a.png", PngBytes, "image/png");
    sync.FetchVisualFile(Url("/pictures/a.png"), [] { return true; }, Keep());
    ASSERT_TRUE(WaitForResults(3));
    EXPECT_EQ(PngBytes, ReadBytes(Narrow(results[2].path)));
    EXPECT_EQ(std::vector<std::wstring>{sonvia::FromPath(fs::path(Narrow(results[2].path)).filename())}, previewed.texts);
    sync.FetchVisualFile(Url("/pictures/a.png"), [] { return false; }, Keep());
    // Waits for the end of the fetch alone: no fourth result comes, so waiting for one would run
    // until the time limit.
    EXPECT_TRUE(host.WaitFor([&] { return !sync.IsFetching(); }, Pump()));
    EXPECT_EQ(3u, results.size()) << "one no longer wanted is not told";
    EXPECT_EQ(1u, previewed.texts.size());
    // The one file is from the wanted fetch; the unwanted picture was not put in place.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.Path() / "visual"), fs::directory_iterator()));
    EXPECT_TRUE(fs::is_empty(TempFolder()));
}

TEST_F(SyncFetchTest, AFailedFetchIsToldWithTheAddressWithoutItsPasswordAndWhyAndLeavesNoFile)
{
    // A short overall limit, which only the stalled answer reaches.
    settings.Set(L"TotalTimeout", L"2");
    service.addStatus("/data/a/missing.sns", 404);
    // Lengths announced beyond each kind's limit: refused before their bytes.
    service.addCutOff("/data/a/huge.sns", "x", SyncManager::MaxEchoverseBytes + 1);
    // One byte over is enough to be refused, and the limit goes by kind: 256 MB for .sns, 1024 MB
    // for .sna and 64 MB for pictures. Just one byte is really sent, so the refusal must rest on
    // the announced length.
    service.addCutOff("/data/a/huge.sna", "x", SyncManager::MaxAddOnPackageBytes + 1);
    service.addCutOff("/pictures/huge.png", "x", SyncManager::MaxVisualFileBytes + 1);
    // Part of the answer came: a time-out and a cut connection are told apart.
    service.addStalled("/data/a/stalled.sna", std::string(200000, 's'), 1000000);
    // The announced length is well below the limit for its kind, so the failure told must be the
    // break and not the size.
    service.addCutOff("/data/a/cut.sns", std::string(200000, 'c'), 1000000);
    // Whole answers that are no package of their kind.
    service.addFile("/data/a/junk.sns", std::string(200000, 'j'));
    service.addFile("/data/a/junk.sna", std::string(200000, 'j'));
    // Whole answers under pictures' names that are none.
    std::string noise;
    // A fixed start makes the noise the same in every run, and unsigned arithmetic may wrap
    // without harm. Each byte is bits 16 to 23 of n: the first is 0 and the second, from
    // 1103527590, is 198.
    for (unsigned n = 1; noise.size() < 20000; n = n * 1103515245u + 12345u)
        noise += static_cast<char>(n >> 16);
    service.addFile("/pictures/noise.png", noise, "image/png");
    service.addFile("/pictures/page.jpg", "<html><body>Moved</body></html>", "text/html");
    service.addFile("/pictures/empty.gif", "", "image/gif");
    // The query belongs to the address, both for the service to find the answer and in the message
    // expected below.
    service.addFile("/pictures/signed.swf?sig=a", "<html></html>", "text/html");
    const std::string site = "127.0.0.1:" + std::to_string(service.port());
    const std::string refused = "127.0.0.1:" + std::to_string(sonvia::test::closedPort());
    const std::wstring notAPackage = L"its first bytes are not those of a package";
    const std::wstring notAPicture = L"its first bytes are not those of a picture or movie";
    // The field came picks the wording: true for an answer that arrived whole but is not of its
    // kind, false for one that could not be fetched. Rows that leave it out get false.
    struct Case {
        std::string authority;
        std::string path;
        bool visual;
        std::wstring why;
        bool httpError;
        bool came = false;  // what came whole is no package
    };
    const Case cases[] = {
        {site, "/data/a/missing.sns", false, L"the server answered with an error (HTTP 404)", true},
        {site, "/data/a/huge.sns", false, L"it is larger than 256 MB, which no Echoverse is", false},
        {site, "/data/a/huge.sna", false, L"it is larger than 1024 MB, which no package is", false},
        {site, "/pictures/huge.png", true, L"it is larger than 64 MB, which no picture or movie is", false},
        {refused, "/data/a/gone.sns", false, L"the server could not be reached", false},
        {site, "/data/a/stalled.sna", false, L"the transfer timed out", false},
        {site, "/data/a/cut.sns", false, L"the transfer broke off before its end", false},
        {site, "/data/a/junk.sns", false, notAPackage, false, true},
        {site, "/data/a/junk.sna", false, notAPackage, false, true},
        {site, "/pictures/noise.png", true, notAPicture, false, true},
        {site, "/pictures/page.jpg", true, notAPicture, false, true},
        {site, "/pictures/empty.gif", true, L"the server sent nothing", false},
        {site, "/pictures/signed.swf?sig=a", true, notAPicture, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        results.clear();
        // The address asked for carries a name and password. The messages are compared with the
        // same address without either.
        const std::wstring address = Wide("http://bob:PKGSECRET1@" + c.authority + c.path);
        if (c.visual)
            sync.FetchVisualFile(address, nullptr, Keep());
        else
            sync.FetchSkin(address, L"", Keep());
        ASSERT_TRUE(WaitForResults(1));
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(L"", results[0].path);
        // Tells .sna from .sns by the last letter. The address ending in "sig=a" matches too,
        // which does not matter because visual is looked at first below.
        const bool addOn = c.path.back() == 'a';
        const std::wstring shown = Wide("http://" + c.authority + c.path);
        if (c.came) {
            const std::wstring whole = c.visual ? L"picture or movie" : addOn ? L"package" : L"Echoverse";
            EXPECT_EQ(L"What came from \"" + shown + L"\" is no " + whole + L" that can be read: " + c.why + L".",
                      results[0].failure);
        } else {
            const std::wstring noun = c.visual ? L"picture" : addOn ? L"package" : L"Echoverse";
            EXPECT_EQ(L"The " + noun + L" \"" + shown + L"\" could not be fetched: " + c.why + L".",
                      results[0].failure);
        }
        EXPECT_EQ(c.httpError, results[0].httpError);
        // The log tells it with the address, once.
        EXPECT_EQ(1, FailureLines(LogLines::All(), shown)) << Narrow(LogLines::All());
        EXPECT_TRUE(host.Copy(host.engineLog).empty()) << "and not again through the host";
    }
    EXPECT_TRUE(fs::is_empty(SkinsFolder()));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "visual"));
    EXPECT_TRUE(fs::is_empty(TempFolder()));
    EXPECT_TRUE(downloaded.texts.empty());
    EXPECT_TRUE(previewed.texts.empty());
    // Searches the log of all cases together, so a password told by any one of the failures above
    // would show.
    EXPECT_EQ(std::wstring::npos, LogLines::All().find(L"PKGSECRET1")) << Narrow(LogLines::All());
}

TEST_F(SyncFetchTest, ACloseEndsAFetchUntoldWithoutWaitingForItAndItsCopyGoes)
{
    // No time limit: only the close can end it.
    settings.Set(L"TotalTimeout", L"0");
    service.addHanging("/data/a/silent.sns");
    sync.FetchSkin(Url("/data/a/silent.sns"), L"", Keep());
    // The request must have reached the service first, so that Close meets a transfer under way
    // and not one yet to start.
    ASSERT_TRUE(host.WaitFor([&] { return service.requestCount("/data/a/silent.sns") == 1; }));
    // The fixture's destructor calls Close again after this, so a second call has to be harmless.
    sync.Close();
    // Let go, the fetch ends soon after.
    ASSERT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty());
    // Runs whatever the ended fetch may have queued. Without this, an empty result list would
    // prove nothing, as a result might still be waiting.
    marshaller.RunPending();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(fs::is_empty(SkinsFolder()));
    EXPECT_TRUE(fs::is_empty(TempFolder()));

    // Closed: nothing more is fetched.
    sync.FetchSkin(Url("/data/a/silent.sns"), L"", Keep());
    // The one request is the first fetch's, made before the close.
    EXPECT_EQ(1u, service.requestCount("/data/a/silent.sns"));
}

TEST_F(SyncDownloadTest, AnEventDocumentGoesOnlyToTheServiceAndAnEmptyOneIsNotSent)
{
    // Having nothing to send counts as success, so the caller is told true although no request is
    // made.
    EXPECT_TRUE(sync.UploadEvents(L""));
    EXPECT_EQ(0u, service.requestCount(FakeOnlineService::EventPath));

    EXPECT_TRUE(sync.UploadEvents(L"<sonvia-api-request/>"));
    const auto posts = service.posts(FakeOnlineService::EventPath);
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(std::vector<std::string>{"xr"}, posts[0].names());

    // Personal data never goes out in the clear to another host.
    settings.Set(L"EventUrl", L"http://events.example.test/sonvia/events.svc");
    // A second manager, set up after EventUrl was changed to a host that is not the home
    // address's. The upload is refused although the document is the same one that was accepted
    // above.
    SyncManager other(host);
    other.Initialize();
    EXPECT_FALSE(other.UploadEvents(L"<sonvia-api-request/>"));

    service.acceptPosts(FakeOnlineService::EventPath, 500);
    EXPECT_FALSE(sync.UploadEvents(L"<sonvia-api-request/>"));
}

TEST_F(SyncDownloadTest, TheCookieReadersAskForTheHomeAddressCookies)
{
    // Asked before any cookie exists, and again below on the same manager. The answers change in
    // between, so a first empty answer must not be kept.
    EXPECT_EQ(L"", sync.GetLoginUserName());
    EXPECT_FALSE(sync.HasSslCookie());
    cookies.LogIn(L"alice", L"pw");
    cookies.Set(Net::LoginCookies::DownloadEmailCookie(), L"alice@example.test");
    cookies.Set(L"1.0.0.127.ssl", L"1");
    EXPECT_EQ(L"alice", sync.GetLoginUserName());
    EXPECT_EQ(L"alice@example.test", sync.GetDownloadEmail());
    EXPECT_TRUE(sync.HasSslCookie());
    EXPECT_TRUE(sync.IsOnline());
}

}  // namespace
}  // namespace Sonvia::Testing
