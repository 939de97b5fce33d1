/*
 * Checks the exact XML written for channels and items, the turning of a folder tree of shortcut
 * files into a feed, and that reading leaves objects as they were. The Text helper serializes into
 * a string, so the comparisons cover order, escaping and empty fields at once. In the folder test
 * wxDir drives the walker over real files, the walker fills the serializer, and Text shows the
 * result.
 */
#include "OnlineTestSupport.h"
#include "RSSSerializer.h"
#include "wxDirTraverserRSS.h"

#include <sstream>

namespace Sonvia::Testing {
namespace {

using IO::RSSChannel;
using IO::RSSItem;
using IO::RSSSerializer;

std::string Text(RSSSerializer& serializer)
{
    std::ostringstream out;
    serializer.Serialize(out);
    return out.str();
}

TEST(RssTest, ChannelsAreWrittenInOrderAndAnEmptyOneHasItsThreeFieldsOnly)
{
    RSSSerializer serializer;
    serializer.AddChannel(new RSSChannel(L"Empty", L"", L""));
    auto* second = new RSSChannel(L"Second", L"http://s.test/", L"more");
    // Title and link carry characters that XML reserves: "&" must come out as "&amp;", "<" as
    // "&lt;" and ">" as "&gt;".
    second->AddItem(new RSSItem(L"One & two", L"http://a.test/?x=1&y=<2>", L""));
    serializer.AddChannel(second);
    EXPECT_EQ("<rss version=\"2.0\">"
              "<channel><title>Empty</title><link></link><description></description></channel>"
              "<channel><title>Second</title><link>http://s.test/</link><description>more</description>"
              "<item><title>One &amp; two</title><link>http://a.test/?x=1&amp;y=&lt;2&gt;</link>"
              "<description></description></item></channel></rss>",
              Text(serializer));
}

TEST(RssTest, AFolderTreeOfShortcutsBecomesChannelsAndItems)
{
    TemporaryFolder folder;
    const fs::path top = folder.Path() / "Favorites";
    fs::create_directories(top / "News" / "Daily");
    // The link is all that follows the first "=", so the one in "a=b" survives, and the "\r" of
    // the line end is dropped.
    WriteBytes(top / "Home.url", "[InternetShortcut]\r\nURL=http://home.test/a=b\r\nIconIndex=0\r\n");
    // Without a "=" the whole line, "URL", becomes the link.
    WriteBytes(top / "News" / "Paper.url", "[InternetShortcut]\nURL\n");
    // Files are not chosen by extension: this one becomes an item too, with an empty link.
    WriteBytes(top / "News" / "Daily" / "Notes.txt", "no address here\n");
    WriteBytes(top / ".hidden.url", "URL=http://hidden.test/\n");

    RSSSerializer serializer;
    auto* first = new RSSChannel(L"Favorites", L"", L"");
    serializer.AddChannel(first);
    IO::wxDirTraverserRSS walker(&serializer, first, top.string());
    // wxDIR_HIDDEN is not among the flags, so .hidden.url is not visited.
    wxDir(top.string()).Traverse(walker, wxEmptyString, wxDIR_FILES | wxDIR_DIRS);

    const std::string news = (top / "News").string();
    const std::string daily = (top / "News" / "Daily").string();
    EXPECT_EQ("<rss version=\"2.0\">"
              "<channel><title>Favorites</title><link></link><description></description>"
              "<item><title>Home</title><link>http://home.test/a=b</link><description></description></item>"
              "</channel>"
              "<channel><title>" + news + "</title><link>" + news + "</link><description></description>"
              "<item><title>Paper</title><link>URL</link><description></description></item></channel>"
              "<channel><title>" + daily + "</title><link>" + daily + "</link><description></description>"
              "<item><title>Notes</title><link></link><description></description></item></channel>"
              "</rss>",
              Text(serializer));
}

TEST(RssTest, ReadingChangesNothing)
{
    RSSSerializer serializer;
    serializer.AddChannel(new RSSChannel(L"Kept", L"http://k.test/", L""));
    const std::string before = Text(serializer);
    // Well-formed, malformed and empty input must all leave the serializer's output and the item's
    // title unchanged.
    for (const char* input : {"<rss version=\"2.0\"><channel><title>Other</title></channel></rss>", "not xml <<", ""}) {
        std::istringstream in(input);
        serializer.Deserialize(in);
        EXPECT_EQ(before, Text(serializer));
        RSSItem item(L"t", L"l", L"d");
        std::istringstream again(input);
        item.Deserialize(again);
        EXPECT_EQ(L"t", item.title);
    }
}

}  // namespace
}  // namespace Sonvia::Testing
