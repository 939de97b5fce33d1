/*
 * Drives the upload queue of a SyncManager against a fake service on the loopback address.
 * Packages and playlists are queued from the test's thread, an upload thread posts them, and the
 * results are read from the received posts, the host's recorded messages and the library's shared
 * marks. The test's thread also plays the GUI thread, so waiting for the queue to empty has to run
 * the calls handed over to it. Where an upload must be caught midway, the service is told to hold
 * its post before anything is queued.
 */
#include "SyncTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Sonvia::Testing {
namespace {

using sonvia::test::FakeOnlineService;
using Services::SyncManager;

// The manager is a member here, so it is gone before the base destructor drains the marshaller,
// waits for threads let go and closes the library.
class SyncUploadTest : public SyncFixture {
protected:
    SyncUploadTest() : sync(host)
    {
        sync.Initialize();
        // The cookie header expected in the form test is built from this name and password.
        cookies.LogIn(L"alice", L"pw");
    }
    // A test may have closed the manager already, so Close has to bear a second call.
    ~SyncUploadTest() override { sync.Close(); }

    // The library row gives an upload something to mark as shared, and supplies its title:
    // "mine.sns" is shown as "Package mine".
    fs::path Package(const std::string& name)
    {
        const fs::path path = folder.Path() / "skins" / name;
        MakePackage(path);
        AddRow(path);
        return path;
    }

    // Waits until the upload thread has worked its queue off.
    bool WaitUntilIdle() { return host.WaitFor([&] { return !sync.IsUploading(); }, Pump()); }

    SyncManager sync;
};

// The refusal lasts as long as the package is queued or being sent, and holding its post keeps
// that state steady while both queueings are tried.
TEST_F(SyncUploadTest, APackageQueuedTwiceIsRefusedWhileADifferentOneQueuesAtOnce)
{
    service.hangPosts(FakeOnlineService::UploadPath);
    const fs::path first = Package("first.sns");
    const fs::path second = Package("second.sns");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(first.string()), false));
    // From here the first package is on its way, so the refusal below covers more than entries
    // still waiting.
    ASSERT_TRUE(service.waitForHeldPost(FakeOnlineService::UploadPath, std::chrono::seconds(30)));
    EXPECT_FALSE(sync.QueueSkinUpload(Wide(first.string()), false));
    EXPECT_TRUE(sync.QueueSkinUpload(Wide(second.string()), true));
    service.releaseHanging();
    ASSERT_TRUE(WaitUntilIdle());
    const auto posts = service.posts(FakeOnlineService::UploadPath);
    // Three queueings but two posts: the refused one left nothing behind in the queue.
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("first.sns", posts[0].part("uploadFile")->fileName);
    EXPECT_EQ("second.sns", posts[1].part("uploadFile")->fileName);
    // Tried once, it may be queued again.
    EXPECT_TRUE(sync.QueueSkinUpload(Wide(first.string()), false));
    ASSERT_TRUE(WaitUntilIdle());
}

TEST_F(SyncUploadTest, AnUploadSendsTheFormFieldsInNameOrderAndMarksOnlyAPublicPackageShared)
{
    struct Case {
        bool isPrivate;
        std::vector<std::string> names;
        bool shared;
    };
    // A public upload leaves the isPrivate field out altogether instead of sending it with another
    // value.
    const Case cases[] = {
        {true, {"formids", "isPrivate", "submitmode", "submitname", "uploadFile"}, false},
        {false, {"formids", "submitmode", "submitname", "uploadFile"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isPrivate ? "private" : "public");
        const fs::path path = Package(c.isPrivate ? "mine.sns" : "ours.sns");
        const std::string bytes = ReadBytes(path);
        ASSERT_TRUE(sync.QueueSkinUpload(Wide(path.string()), c.isPrivate));
        ASSERT_TRUE(WaitUntilIdle());
        const auto posts = service.posts(FakeOnlineService::UploadPath);
        // Posts add up over the loop: one after the private round, two after the public one, so
        // the last is this round's.
        ASSERT_EQ(c.isPrivate ? 1u : 2u, posts.size());
        const sonvia::test::ReceivedPost& post = posts.back();
        EXPECT_EQ(c.names, post.names());
        // This list names isPrivate in both rounds, even when that field is not sent.
        EXPECT_EQ("uploadFile,isPrivate", post.part("formids")->data);
        EXPECT_EQ("submit", post.part("submitmode")->data);
        EXPECT_EQ("", post.part("submitname")->data);
        if (c.isPrivate) {
            EXPECT_EQ("on", post.part("isPrivate")->data);
        }
        EXPECT_EQ("application/octet-stream", post.part("uploadFile")->contentType);
        EXPECT_EQ(path.filename().string(), post.part("uploadFile")->fileName);
        EXPECT_EQ(bytes, post.part("uploadFile")->data);
        EXPECT_EQ("1.0.0.127.Login.username=alice; 1.0.0.127.pw=pw;", post.cookie);
        EXPECT_EQ(c.shared, IsShared(path));
    }
    EXPECT_TRUE(host.Copy(host.messages).empty());
    const auto statuses = host.Copy(host.statuses);
    ASSERT_EQ(2u, statuses.size());
    EXPECT_EQ(L"Uploading Package mine", statuses[0]);
}

TEST_F(SyncUploadTest, APlaylistFileIsDeletedAfterAFailedAndAfterASuccessfulPost)
{
    // The failure comes first, so the single message it leaves must still be the only one after
    // the good post.
    for (int status : {500, 200}) {
        SCOPED_TRACE(status);
        service.acceptPosts(FakeOnlineService::PlaylistUploadPath, status);
        const fs::path file = folder.Path() / ("list" + std::to_string(status) + ".xspf");
        WriteBytes(file, "<playlist/>");
        ASSERT_TRUE(sync.QueuePlaylistUpload(L"Road songs", Wide(file.string()), false));
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_FALSE(fs::exists(file));
        // The failed post said so; the good one added nothing.
        const auto messages = host.Copy(host.messages);
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(L"Error uploading file: Road songs", messages[0]);
    }
    EXPECT_EQ(2u, service.posts(FakeOnlineService::PlaylistUploadPath).size());
}

TEST_F(SyncUploadTest, NobodyLoggedInSendsNothingAndSaysNothing)
{
    cookies.Clear();
    const fs::path package = Package("quiet.sns");
    const fs::path playlist = folder.Path() / "quiet.xspf";
    WriteBytes(playlist, "<playlist/>");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(package.string()), false));
    ASSERT_TRUE(sync.QueuePlaylistUpload(L"Quiet", Wide(playlist.string()), false));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(0u, service.requestCount(FakeOnlineService::UploadPath));
    EXPECT_EQ(0u, service.requestCount(FakeOnlineService::PlaylistUploadPath));
    EXPECT_TRUE(host.Copy(host.messages).empty());
    // Without a login no post was tried, so the playlist file stays, unlike after a post that
    // failed.
    EXPECT_TRUE(fs::exists(playlist));
    EXPECT_FALSE(IsShared(package));
}

TEST_F(SyncUploadTest, AnAnswerThatCannotBeKeptCountsAsSentWithoutAMessage)
{
    // Longer than the client reads of an answer: CURLE_WRITE_ERROR after the form went out.
    service.acceptPosts(FakeOnlineService::UploadPath, 200, std::string(Net::WebClient::MaxAnswerBytes + 4096, 'a'));
    const fs::path path = Package("big-answer.sns");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(path.string()), false));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(1u, service.posts(FakeOnlineService::UploadPath).size());
    EXPECT_TRUE(host.Copy(host.messages).empty());
    // The form arrived and no error is shown, yet the package is not marked, as its answer could
    // not be read whole.
    EXPECT_FALSE(IsShared(path));
}

TEST_F(SyncUploadTest, AnUploadWithTheServiceDownShowsItsMessageAndTheQueueGoesOn)
{
    settings.Set(L"UploadUrl", Wide("http://127.0.0.1:" + std::to_string(sonvia::test::closedPort()) + "/up"));
    const fs::path first = Package("down1.sns");
    const fs::path second = Package("down2.sns");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(first.string()), false));
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(second.string()), false));
    ASSERT_TRUE(WaitUntilIdle());
    const auto messages = host.Copy(host.messages);
    // One message for each package shows that the first failure did not stop the queue.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(L"Error uploading file: Package down1", messages[0]);
    EXPECT_EQ(L"Error uploading file: Package down2", messages[1]);
}

TEST_F(SyncUploadTest, AnUploadQueuedWhileTheLastOneReportsItsEndIsTakenWithoutWaitingForIt)
{
    // Makes the upload thread report its end through the GUI thread and wait there until that call
    // has run.
    host.marshalEndProgress = true;
    const fs::path first = Package("ending.sns");
    const fs::path second = Package("next.sns");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(first.string()), true));
    // The upload thread now waits for this (the GUI) thread to show the end.
    ASSERT_TRUE(host.WaitFor([&] { return host.Copy(host.progress).size() == 2; }));

    // Should queueing wait for the upload thread, nothing else would ever release it.
    std::mutex lock;
    std::condition_variable changed;
    bool queued = false;
    bool rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> wait(lock);
        // False comes back when 30 seconds pass with the flag still unset, which means the
        // queueing below is stuck.
        if (!changed.wait_for(wait, std::chrono::seconds(30), [&] { return queued; })) {
            rescued = true;
            // Shutting the marshaller down lets the waiting call go, so a deadlock ends as a
            // failed test and not as a hang.
            marshaller.Shutdown();
        }
    });
    const bool accepted = sync.QueueSkinUpload(Wide(second.string()), true);
    {
        // Setting the flag under the lock keeps the watchdog from missing it between its check and
        // its wait.
        std::lock_guard<std::mutex> guard(lock);
        queued = true;
    }
    changed.notify_all();
    watchdog.join();
    // Checked after the join: the flag can then be read without the lock, and leaving early
    // destroys no running thread.
    ASSERT_FALSE(rescued) << "queueing waited for the upload thread, which waited for the GUI thread";
    EXPECT_TRUE(accepted);

    ASSERT_TRUE(WaitUntilIdle());
    const auto posts = service.posts(FakeOnlineService::UploadPath);
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("next.sns", posts[1].part("uploadFile")->fileName);
    // The second upload begins after the first one's end was shown; the two never overlap.
    const std::vector<std::wstring> progress{L"begin", L"end", L"begin", L"end"};
    EXPECT_EQ(progress, host.Copy(host.progress));
}

TEST_F(SyncUploadTest, CloseEndsAnUploadInProgressWithoutWaitingAndDropsTheRest)
{
    service.hangPosts(FakeOnlineService::UploadPath);
    const fs::path first = Package("held.sns");
    const fs::path second = Package("dropped.sns");
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(first.string()), false));
    ASSERT_TRUE(sync.QueueSkinUpload(Wide(second.string()), false));
    // Close now meets one upload in progress and one still queued.
    ASSERT_TRUE(service.waitForHeldPost(FakeOnlineService::UploadPath, std::chrono::seconds(30)));
    sync.Close();
    // Let go, the upload ends soon after, telling nothing.
    ASSERT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty());
    EXPECT_TRUE(host.Copy(host.messages).empty());
    EXPECT_FALSE(sync.QueueSkinUpload(Wide(second.string()), false));
    service.releaseHanging();
    EXPECT_FALSE(IsShared(first));
}

// The files written for playlist uploads: the one under way goes after its
// post as ever, and those the close drops go with them, as nothing sends them now.
TEST_F(SyncUploadTest, CloseDropsTheQueuedPlaylistsWithTheFilesWrittenForThem)
{
    service.hangPosts(FakeOnlineService::PlaylistUploadPath);
    const fs::path held = folder.Path() / "held.xspf";
    const fs::path dropped = folder.Path() / "dropped.xspf";
    WriteBytes(held, "<playlist/>");
    WriteBytes(dropped, "<playlist/>");
    ASSERT_TRUE(sync.QueuePlaylistUpload(L"Held", Wide(held.string()), false));
    ASSERT_TRUE(sync.QueuePlaylistUpload(L"Dropped", Wide(dropped.string()), false));
    // Ensures that "Held" is being posted and "Dropped" is still waiting when the close comes.
    ASSERT_TRUE(service.waitForHeldPost(FakeOnlineService::PlaylistUploadPath, std::chrono::seconds(30)));
    sync.Close();
    ASSERT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty());
    service.releaseHanging();
    // The service let go after the threads had ended, so this file went without its post being
    // answered.
    EXPECT_FALSE(fs::exists(held));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_EQ(1u, service.requestCount(FakeOnlineService::PlaylistUploadPath));
}

}  // namespace
}  // namespace Sonvia::Testing
