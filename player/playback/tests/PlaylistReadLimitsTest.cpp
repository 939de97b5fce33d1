// A read of a long list for its first entries, and a read ended by its stop
// flag, in every format: what the found-music scan, playing a list from the
// web and a list import ask of the readers.
#include "formats/M3uSerializer.h"
#include "formats/PlaylistSerializerRegistry.h"
#include "formats/PlsSerializer.h"
#include "formats/SpiffSerializer.h"

#include "PlaybackTestSupport.h"
#include "helpers/XmlDocumentReader.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <tinyxml.h>

using namespace Sonvia::API;
using Sonvia::Services::IPlaylistSerializer;
using Sonvia::Services::PlaylistHeader;
using Sonvia::Services::PlaylistReadLimits;
using Sonvia::Services::PlaylistReadOutcome;
using Sonvia::Services::PlaylistSerializerRegistry;
using PlaybackTest::ValueOf;

namespace {

// Large enough that a read which ends early is clearly told from one that goes through the whole
// list.
constexpr int LongList = 150000;

std::wstring Stream(int number)
{
    return L"http://radio.test/s/" + std::to_wstring(number) + L".mp3";
}

std::string Utf8(const std::wstring& text)
{
    return Sonvia::Helpers::ToUtf8(text);
}

// What the tests need of one format: the extension that picks its reader in the registry, a maker
// of a fresh serializer, and a writer of a document with the given number of entries, numbered
// from 0.
struct Format {
    const char* extension;
    std::function<std::unique_ptr<IPlaylistSerializer>()> make;
    std::function<std::string(int entries)> write;
};

const std::vector<Format>& Formats()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every caller.
    static const std::vector<Format> formats = {
        {"m3u", [] { return std::make_unique<Sonvia::Services::M3uSerializer>(); },
         [](int entries) {
             std::string text = "#EXTM3U\n";
             for (int i = 0; i < entries; ++i)
                 text += "#EXTINF:120,Track " + std::to_string(i) + "\n" + Utf8(Stream(i)) + "\n";
             return text;
         }},
        // Its lines from the last entry to the first: entries go by their numbers.
        {"pls", [] { return std::make_unique<Sonvia::Services::PlsSerializer>(); },
         [](int entries) {
             std::string text = "[playlist]\n";
             // PLS numbers start at 1, so entry 0 is File1 and stands last in the text. A read for
             // the first 500 entries must still give File1 to File500, which it can't do by taking
             // the first 500 it meets.
             for (int i = entries - 1; i >= 0; --i) {
                 const std::string n = std::to_string(i + 1);
                 text += "Title" + n + "=Track " + std::to_string(i) + "\nFile" + n + "=" + Utf8(Stream(i)) + "\n";
             }
             return text + "NumberOfEntries=" + std::to_string(entries) + "\n";
         }},
        {"xspf", [] { return std::make_unique<Sonvia::Services::SpiffSerializer>(); },
         [](int entries) {
             std::string text = "<?xml version=\"1.0\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
                                "<title>Long</title><trackList>\n";
             for (int i = 0; i < entries; ++i)
                 text += "<track><location>" + Utf8(Stream(i)) + "</location><title>Track " + std::to_string(i) +
                         "</title></track>\n";
             return text + "</trackList></playlist>\n";
         }},
    };
    return formats;
}

// The number in a stream's location, -1 for none.
int NumberIn(const std::wstring& location)
{
    const size_t slash = location.rfind(L'/');
    // std::stoi stops at the first character that is no digit, so "499.mp3" gives 499. It throws
    // when no number follows the slash, so only addresses made like those of Stream may be passed
    // in.
    return slash == std::wstring::npos ? -1 : std::stoi(location.substr(slash + 1));
}

int NumberOf(const MetaMap& entry)
{
    return NumberIn(ValueOf(entry, LOCATION));
}

// Hands out a text and sets a flag once `after` of its bytes are out.
class FlagAfterBytes : public std::streambuf {
public:
    // The text and the flag are held by reference, so both must outlive the buffer.
    FlagAfterBytes(const std::string& text, size_t after, std::atomic<bool>& flag)
        : mText(text), mAfter(after), mFlag(flag)
    {
    }

protected:
    // Looks at the next byte without taking it. No get area is ever set, so the stream has to come
    // back to these overrides for its bytes, and none is taken uncounted.
    int_type underflow() override
    {
        if (mAt >= mText.size())
            return traits_type::eof();
        return traits_type::to_int_type(mText[mAt]);
    }
    int_type uflow() override
    {
        const int_type c = underflow();
        // The position moves only when a byte is really handed out. With `after` 10, the flag is
        // set as the tenth byte goes out and set again to the same value with each later one.
        if (c != traits_type::eof() && ++mAt >= mAfter)
            mFlag = true;
        return c;
    }
    // Block reads go byte by byte through uflow, so the flag is set in the middle of a block too,
    // not only between blocks.
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        std::streamsize given = 0;
        // The count is tested first, so no byte is taken that there is no room for. uflow has
        // already moved on, which is why the byte it took lies at mAt - 1.
        while (given < count && uflow() != traits_type::eof())
            out[given++] = mText[mAt - 1];
        return given;
    }

private:
    const std::string& mText;
    size_t mAfter;
    std::atomic<bool>& mFlag;
    size_t mAt = 0;
};

class PlaylistReadLimitsTest : public ::testing::Test {
protected:
    // The long texts are written once for the whole suite, since both the limit test and the stop
    // test read them in all formats and none changes them.
    static void SetUpTestSuite()
    {
        MetaMap::InitTables();
        texts = new std::map<std::string, std::string>();
        for (const Format& format : Formats())
            (*texts)[format.extension] = format.write(LongList);
    }
    static void TearDownTestSuite()
    {
        delete texts;
        texts = nullptr;
    }

    // Looks up with at(), which throws for an extension that SetUpTestSuite did not write.
    static const std::string& Text(const Format& format) { return texts->at(format.extension); }

    PlaybackTest::LoggedErrors logged;
    PlaybackTest::TempFolder folder;
    // Static because it is filled before any fixture object exists. It owns its map between
    // SetUpTestSuite and TearDownTestSuite and is null outside that span.
    static std::map<std::string, std::string>* texts;
};

std::map<std::string, std::string>* PlaylistReadLimitsTest::texts = nullptr;

}  // namespace

TEST_F(PlaylistReadLimitsTest, ALongListReadForItsFirstEntriesGivesThemAndCountsTheRest)
{
    PlaylistSerializerRegistry registry;
    registry.RegisterStandardSerializers({});
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.extension);
        const std::string name = std::string("long.") + format.extension;
        PlaybackTest::WriteFile(folder.File(name), Text(format));

        PlaylistReadLimits limits;
        limits.maxEntries = 500;
        std::vector<MetaMap> entries;
        PlaylistHeader header;
        PlaylistReadOutcome outcome;
        EXPECT_EQ(500, registry.ReadPlaylistFile(folder.WideFile(name), entries, header, nullptr, nullptr, limits,
                                                 &outcome));
        ASSERT_EQ(500u, entries.size());
        EXPECT_EQ(0, NumberOf(entries.front()));
        EXPECT_EQ(L"Track 0", ValueOf(entries.front(), NAME));
        EXPECT_EQ(499, NumberOf(entries.back()));
        EXPECT_EQ(L"Track 499", ValueOf(entries.back(), NAME));
        // The reader has to know how many entries it left out, here 150000 - 500 = 149500,
        // although it does not give them.
        EXPECT_EQ(static_cast<size_t>(LongList - 500), outcome.notRead);
        EXPECT_FALSE(outcome.stopped);

        // Entries passed over take no place: every other one is wanted here.
        limits.wanted = [](const std::wstring& location, const std::vector<std::wstring>&) {
            return NumberIn(location) % 2 == 0;
        };
        // Reading adds to the list it is given, so the 500 entries of the first read have to go
        // before the next one is counted.
        entries.clear();
        registry.ReadPlaylistFile(folder.WideFile(name), entries, header, nullptr, nullptr, limits, &outcome);
        ASSERT_EQ(500u, entries.size());
        // The 500 wanted entries are the even numbers 0 to 998. The odd ones between them, 1 to
        // 997, are the 499 unwanted. Together 999 entries were looked at, which leaves 150000 -
        // 999 = 149001 not read.
        EXPECT_EQ(998, NumberOf(entries.back()));
        EXPECT_EQ(499u, outcome.unwanted);
        EXPECT_EQ(static_cast<size_t>(LongList - 999), outcome.notRead);

        // Without limits, all of it.
        entries.clear();
        // The same outcome object is used for all three reads, so this one must also bring notRead
        // back to 0.
        EXPECT_EQ(LongList, registry.ReadPlaylistFile(folder.WideFile(name), entries, header, nullptr, nullptr,
                                                      PlaylistReadLimits(), &outcome));
        EXPECT_EQ(LongList - 1, NumberOf(entries.back()));
        EXPECT_EQ(0u, outcome.notRead);
    }
}

TEST_F(PlaylistReadLimitsTest, AReadEndsOnceItsStopFlagIsSetAndSaysItWasStopped)
{
    for (const Format& format : Formats()) {
        const std::string& text = Text(format);
        // Each way sets the flag at another moment: `set` prepares the limits or the flag before
        // the read, and `source` gives a buffer that sets the flag itself. A null source means a
        // plain buffer over the text.
        const struct {
            const char* when;
            std::function<void(PlaylistReadLimits&, std::atomic<bool>&, size_t& asked)> set;
            std::function<std::streambuf*(std::atomic<bool>&)> source;
        } ways[] = {
            {"set before the read", [](PlaylistReadLimits&, std::atomic<bool>& stop, size_t&) { stop = true; },
             nullptr},
            {"set while the 1000th entry is looked at",
             [](PlaylistReadLimits& limits, std::atomic<bool>& stop, size_t& asked) {
                 // Counts the entries offered and sets the flag at the 1000th. It goes on
                 // answering true, so the read can end only because of the flag and not because
                 // entries were refused.
                 limits.wanted = [&stop, &asked](const std::wstring&, const std::vector<std::wstring>&) {
                     if (++asked == 1000)
                         stop = true;
                     return true;
                 };
             },
             nullptr},
            {"set once half the file is read", [](PlaylistReadLimits&, std::atomic<bool>&, size_t&) {},
             [&text](std::atomic<bool>& stop) { return new FlagAfterBytes(text, text.size() / 2, stop); }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(format.extension) + ": " + way.when);
            // The flag, the counter and the limits are new for each way. They are declared ahead
            // of the buffer and the stream because both the filter and the buffer may refer to
            // them during the read.
            std::atomic<bool> stop{false};
            size_t asked = 0;
            PlaylistReadLimits limits;
            limits.stop = &stop;
            way.set(limits, stop, asked);
            // std::istream does not own its buffer, so the pointer does, and it is declared before
            // the stream in order to outlive it.
            std::unique_ptr<std::streambuf> buffer(way.source ? way.source(stop) : new std::stringbuf(text));
            std::istream in(buffer.get());
            const std::unique_ptr<IPlaylistSerializer> serializer = format.make();
            const PlaylistReadOutcome outcome = serializer->Read(in, limits);
            EXPECT_TRUE(outcome.stopped);
            // It ended soon after the flag was set, far from the end of the list.
            const size_t read = serializer->GetEntries().size();
            // The bound is 90000 entries. Half the bytes hold about 75000, so a read cut there
            // passes with some room for what was already buffered, while one that ran to the end
            // fails.
            EXPECT_LT(read, static_cast<size_t>(LongList) * 3 / 5);
            // Leaves room for a reader that looks at the flag only every so many entries after the
            // 1000th. In the other two ways the counter stays 0.
            EXPECT_LT(asked, 2000u);
            // Only the first way has neither a source nor a filter: its flag was set before the
            // read, so not a single entry may come out.
            if (way.source == nullptr && limits.wanted == nullptr) {
                EXPECT_EQ(0u, read);
            }
        }
    }
}

// Parsed a few tracks at a time, a document reads as it reads whole: the
// same entries, each track's location against the xml:base of the elements
// around it, and a fault told as the whole document's first, where it is.
TEST_F(PlaylistReadLimitsTest, AnXspfDocumentReadInPartsReadsAsTheWholeDocument)
{
    std::string tracks;
    for (int i = 0; i < 150; ++i)
        tracks += "\t\t<track>\n\t\t\t<location>" + std::to_string(i) + ".mp3</location>\n\t\t</track>\n";
    const std::string head = "<?xml version=\"1.0\"?>\n<playlist xml:base=\"http://radio.test/\">\n"
                             "\t<title>Parts</title>\n\t<trackList xml:base=\"s/\">\n\t\t<!-- first -->\n";
    const std::string tail = "\t\t<!-- last -->\n\t</trackList>\n\t<annotation>After</annotation>\n</playlist>\n";
    std::string afterFault = tail;
    // The 13 characters replaced are the whole of "</annotation>", so the element is now closed by
    // an end tag of another name.
    afterFault.replace(afterFault.find("</annotation>"), 13, "</annotate>");
    std::string faultInTrack = tracks;
    // The inner search finds the track numbered 130, the 131st as they count from 0; the outer one
    // finds the first end tag after it. 11 is the length of "</location>".
    faultInTrack.replace(faultInTrack.find("</location>", faultInTrack.find("<location>130")), 11, "</locaton>");
    // Each fault lies in another part of the document: before, among or after the tracks, or in
    // the closing tag. The last case cuts the 12 characters of "</playlist>" and its line end from
    // the tail and puts a wrong end tag there.
    const struct {
        const char* what;
        std::string document;
    } cases[] = {
        {"well formed", head + tracks + tail},
        {"a fault in the 131st track", head + faultInTrack + tail},
        {"a fault among the tracks and one after them", head + faultInTrack + afterFault},
        {"a fault before the first track", head + "\t\t<extra></other>\n" + tracks + tail},
        {"a fault after the last track", head + tracks + "\t\t<extra></other>\n" + tail},
        {"a fault after the tracks", head + tracks + tail.substr(0, tail.size() - 12) + "</plalist>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.document);
        Sonvia::Services::SpiffSerializer parts;
        parts.Deserialize(in);

        TiXmlDocument document;
        std::string reason;
        Sonvia::Services::SpiffSerializer whole;
        // The document parsed in one go is the measure. When it parses, `whole` takes its entries
        // from the tree; when it does not, `whole` stays empty and `reason` holds the message to
        // expect.
        if (Sonvia::Helpers::XmlDocumentReader::Parse(c.document, document, reason)) {
            whole.FromXml(&document);
            EXPECT_EQ(L"", parts.GetReadProblem());
        } else {
            // The reason names a line of the whole document. As the full text is compared next, a
            // reader that counted lines from the start of a part would fail.
            EXPECT_NE(std::string::npos, reason.find(" at line ")) << reason;
            EXPECT_EQ(L"it is no well-formed XSPF playlist (" + PlaybackTest::W(reason) + L")",
                      parts.GetReadProblem());
        }
        // For a faulty document `whole` has no entries, so this asks the same of `parts`, even
        // where 130 sound tracks stood before the fault.
        ASSERT_EQ(whole.GetEntries().size(), parts.GetEntries().size());
        for (size_t i = 0; i < parts.GetEntries().size(); ++i)
            EXPECT_EQ(ValueOf(whole.GetEntries()[i], LOCATION), ValueOf(parts.GetEntries()[i], LOCATION));
        PlaylistHeader header;
        parts.GetHeader(header);
        // The annotation stands after the track list, so it shows that reading goes on past the
        // tracks. A refused document gives no header text either.
        EXPECT_EQ(parts.GetReadProblem().empty() ? L"After" : L"", header.annotation);
    }
    std::istringstream in(head + tracks + tail);
    Sonvia::Services::SpiffSerializer serializer;
    serializer.Deserialize(in);
    ASSERT_EQ(150u, serializer.GetEntries().size());
    EXPECT_EQ(L"http://radio.test/s/149.mp3", ValueOf(serializer.GetEntries()[149], LOCATION));
}

// A read for the first entries parses only the first part of the tracks:
// what a read of the whole document refuses, wherever it lies, it refuses
// too, and the tracks it leaves out are those the whole read would give.
TEST_F(PlaylistReadLimitsTest, AnXspfReadForItsFirstEntriesRefusesWhatTheWholeReadRefusesAndCountsTheRestAsItWould)
{
    // Writes 600 tracks on one line each, with the given text in place of the track of that
    // number.
    const auto document = [](int faultyTrack, const std::string& fault) {
        std::string text = "<playlist><trackList>\n";
        for (int i = 0; i < 600; ++i) {
            text += i == faultyTrack ? fault
                                     : "<track><location>http://radio.test/s/" + std::to_string(i) +
                                           ".mp3</location></track>\n";
        }
        return text + "</trackList></playlist>\n";
    };
    // The first four are not well formed and must be refused. The others are well formed but odd,
    // and the question there is only whether the track counts as an entry.
    const struct {
        const char* what;
        std::string fault;
        bool refused;
    } cases[] = {
        {"an end tag of another name", "<track><location>x</location></trak>\n", true},
        {"an attribute given twice", "<track a='1' a='2'><location>x</location></track>\n", true},
        {"a '/' that does not end a tag", "<track><location/ >x</location></track>\n", true},
        {"a tag without a name", "<track><location>x</location>< a></a></track>\n", true},
        {"a location of a blank reference", "<track><location>&#32;</location></track>\n", false},
        {"a location of blanks written both ways", "<track><location> &#x9;&#10; </location></track>\n", false},
        {"a location of a non-blank reference", "<track><location>&#65;</location></track>\n", false},
        {"a location of an empty CDATA section", "<track><location><![CDATA[]]></location></track>\n", false},
        {"a location after blanks and a comment", "<track><location> <!-- c -->x</location></track>\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Track 550 lies beyond the limits 1, 64, 65 and 500 but within 599, so the odd track is
        // met both in the part left out and among the entries asked for.
        const std::string text = document(550, c.fault);
        Sonvia::Services::SpiffSerializer whole;
        std::istringstream all(text);
        // The read without limits sets what to expect. The table says only whether it refuses, not
        // how many entries it gives.
        whole.Read(all, PlaylistReadLimits());
        EXPECT_EQ(c.refused, !whole.GetReadProblem().empty());
        for (size_t most : {size_t{1}, size_t{64}, size_t{65}, size_t{500}, size_t{599}}) {
            SCOPED_TRACE(most);
            PlaylistReadLimits limits;
            limits.maxEntries = most;
            Sonvia::Services::SpiffSerializer limited;
            std::istringstream in(text);
            const PlaylistReadOutcome outcome = limited.Read(in, limits);
            EXPECT_EQ(whole.GetReadProblem(), limited.GetReadProblem());
            if (c.refused) {
                // A refused read gives no entries at all, not even the sound tracks it could have
                // given before the fault.
                EXPECT_TRUE(limited.GetEntries().empty());
                continue;
            }
            // The full count is 600 or 599, depending on whether the odd track gives an entry.
            // With a limit of 500, notRead must then be 100 or 99, so tracks left out have to be
            // judged by the same rule as those read.
            ASSERT_EQ(std::min(most, whole.GetEntries().size()), limited.GetEntries().size());
            EXPECT_EQ(whole.GetEntries().size() - limited.GetEntries().size(), outcome.notRead);
        }
    }
}
