// The texts that travel on the scene link and the files the scene reads:
// invoke documents, the split of the movie's messages, its replies, the
// framing of a byte stream, movie headers, video pages, an Echoverse's scene
// texts and socket owners.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "InvokeDocument.h"
#include "LoopbackPeer.h"
#include "MovieCommand.h"
#include "MovieFramer.h"
#include "MovieReply.h"
#include "SceneMovieText.h"
#include "SwfStageSize.h"
#include "VideoPage.h"

#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <zlib.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>

namespace Sonvia::Testing {
namespace {

using namespace UI::Controls;

// Documents are compared as whole texts, so this must match to the character, including the
// missing space before returntype. Every case therefore has to build its document with the name f.
const std::wstring Start = L"<invoke name=\"f\"returntype=\"xml\"><arguments>";
const std::wstring End = L"</arguments></invoke>";

// Runs Build once for each row of types and arguments and compares the whole document, so an
// element too many, too few or out of order fails as surely as a wrong number.
TEST(InvokeDocument, EachTypeLetterWritesItsElement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* types;
        std::vector<InvokeArgument> arguments;
        std::wstring elements;
    };
    // The letter decides the form, not the C++ type of the argument: 2.9 under i is cut to 2, and
    // -2 under f gets six decimals. NaN, infinity and 1.0e300 are all written as zero. In "xiys"
    // the letters x and y write nothing and use up no argument, so 7 still goes to i and the text
    // to s. In "isi" with one argument, writing stops after the first number.
    const Case cases[] = {
        {"", {}, L""},
        {"i", {-3}, L"<number>-3</number>"},
        {"i", {2.9}, L"<number>2</number>"},
        {"f", {0.1}, L"<number>0.100000</number>"},
        {"f", {-2}, L"<number>-2.000000</number>"},
        {"f", {1.0e-7}, L"<number>0.000000</number>"},
        {"ff", {nan, infinity}, L"<number>0.000000</number><number>0.000000</number>"},
        {"f", {1.0e300}, L"<number>0.000000</number>"},
        {"s", {L"a&b<c>d\"e'f"}, L"<string>a&amp;b&lt;c&gt;d&quot;e'f</string>"},
        {"s", {L""}, L"<string></string>"},
        // NUL would end the message; the others cannot stand in XML.
        {"s", {std::wstring(L"a\0b\x01\tc\uFFFE\U0001F600", 8)}, L"<string>ab\tc\U0001F600</string>"},
        {"xiys", {7, L"t"}, L"<number>7</number><string>t</string>"},
        {"isi", {1}, L"<number>1</number>"},
        {"sii", {L"icon.swf", 550, 400},
         L"<string>icon.swf</string><number>550</number><number>400</number>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        EXPECT_EQ(Start + c.elements + End, InvokeDocument::Build(L"f", c.types, c.arguments));
    }
}

// A comma as the decimal separator, for C++ streams and, where installed, for C.
struct CommaDecimals : std::numpunct<char> {
    // Only the decimal point changes; all other number rules stay those of the classic locale.
    char do_decimal_point() const override { return ','; }
};

// A document built while both locales would write 0,100000 must still say 0.100000. The two global
// settings are changed, used for one Build and put back before the comparison, so later tests run
// under the locale they expect.
TEST(InvokeDocument, NumbersKeepTheirPointWhateverTheLocale)
{
    // The new locale owns the facet and deletes it with its last copy, so there is no delete here.
    // The call hands back the old global locale, needed for the way back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer leads to.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // The first name that is installed is taken. With none of them installed the C locale stays as
    // it was, and the test covers C++ streams alone.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;
    }
    const std::wstring document = InvokeDocument::Build(L"f", "ff", {0.1, 1.5});
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(Start + L"<number>0.100000</number><number>1.500000</number>" + End, document);
}

// Checks Parse and SplitArguments in one chain: the arguments that Parse leaves unsplit are what
// the second call gets.
TEST(MovieCommand, TheNameEndsAtTheFirstCommaAndTheArgumentsSplitAtEveryOther)
{
    struct Case {
        const wchar_t* message;
        const wchar_t* name;
        const wchar_t* arguments;
        std::vector<std::wstring> split;
    };
    // In the argument text a comma ends an argument, and what follows the last comma counts only
    // if it is not empty. So "a,b," gives two arguments, "," gives one empty one and ",," two,
    // while an empty text gives none. Spaces are kept, and a message without a comma is all name.
    const Case cases[] = {
        {L"NoComma", L"NoComma", L"", {}},
        {L"Foo,a,,b", L"Foo", L"a,,b", {L"a", L"", L"b"}},
        {L"Tail,a,b,", L"Tail", L"a,b,", {L"a", L"b"}},
        {L"Lead,,a", L"Lead", L",a", {L"", L"a"}},
        {L"Comma,,", L"Comma", L",", {L""}},
        {L"Two,,,", L"Two", L",,", {L"", L""}},
        {L",", L"", L"", {}},
        {L"", L"", L"", {}},
        {L"Spaces, a , b", L"Spaces", L" a , b", {L" a ", L" b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const MovieCommand command = MovieCommand::Parse(c.message);
        EXPECT_EQ(c.name, command.name);
        EXPECT_EQ(c.arguments, command.arguments);
        EXPECT_EQ(c.split, MovieCommand::SplitArguments(command.arguments));
    }
}

// Puts each reply through both readers, since ParseBool and ParseString must cope with any reply,
// whatever element it holds.
TEST(MovieReply, YesNoAndTextRules)
{
    struct Case {
        const wchar_t* reply;
        bool yes;
        const wchar_t* text;
    };
    // Yes needs a number element whose text begins with a whole number above zero: "12abc" and "
    // +7" pass, "000" and "-3" do not, and neither does the true element. The text is what stands
    // between the outer tags, inner tags included. Escapes are undone once only, so an escaped
    // ampersand followed by "lt;" ends as an escape and not as a bracket.
    const Case cases[] = {
        {L"<number>1</number>", true, L"1"},
        {L"<number>12abc</number>", true, L"12abc"},
        {L"<number> +7</number>", true, L" +7"},
        {L"<number>0</number>", false, L"0"},
        {L"<number>-3</number>", false, L"-3"},
        {L"<number>000</number>", false, L"000"},
        {L"<true/>", false, L""},
        {L"<undefined/>", false, L""},
        {L"", false, L""},
        {L"no element", false, L""},
        {L"<string>plain text</string>", false, L"plain text"},
        {L"<string>&amp;lt;</string>", false, L"&lt;"},
        {L"<string>&quot;a&quot; &lt;b&gt; &amp;</string>", false, L"\"a\" <b> &"},
        {L"<string><b>x</b></string>", false, L"<b>x</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.yes, MovieReply::ParseBool(c.reply));
        EXPECT_EQ(c.text, MovieReply::ParseString(c.reply));
    }
}

// Tries every pair of cuts in the 15 bytes, 136 in all. Equal cuts feed the framer an empty piece,
// and a cut at 11 falls between the two bytes of the accented letter. The two NULs in a row must
// yield an empty message, not vanish.
TEST(MovieFramer, MessagesComeOutWholeAndInOrderWhereverTheBytesAreCut)
{
    const std::string stream("A,1\0\0B,caf\xC3\xA9\0C\0", 15);
    const std::vector<std::string> expected = {"A,1", "", "B,caf\xC3\xA9", "C"};
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        for (size_t second = cut; second <= stream.size(); ++second) {
            // A new framer for each pair, so that nothing pending from one round can hide a loss
            // in the next.
            MovieFramer framer(100);
            std::vector<std::string> messages;
            ASSERT_TRUE(framer.Append(stream.data(), cut, messages));
            ASSERT_TRUE(framer.Append(stream.data() + cut, second - cut, messages));
            ASSERT_TRUE(framer.Append(stream.data() + second, stream.size() - second, messages));
            EXPECT_EQ(expected, messages) << "cut at " << cut << " and " << second;
            EXPECT_EQ(0u, framer.Pending());
        }
    }
}

// The limit counts the bytes before the NUL, and reaching it is allowed. With a limit of 4, "abcd"
// passes, and the pending "ab" may grow by "cd" to 4. The "e" then makes 5 and is refused at once,
// without waiting for a NUL. The second framer shows that a NUL in the same piece does not save a
// message of 5.
TEST(MovieFramer, AMessageBeyondTheLargestSizeIsRefused)
{
    MovieFramer framer(4);
    std::vector<std::string> messages;
    EXPECT_TRUE(framer.Append("abcd\0ab", 7, messages));
    EXPECT_EQ((std::vector<std::string>{"abcd"}), messages);
    EXPECT_TRUE(framer.Append("cd", 2, messages));
    EXPECT_FALSE(framer.Append("e", 1, messages));
    MovieFramer whole(4);
    EXPECT_FALSE(whole.Append("abcde\0", 6, messages));
}

// Gives the stage size tests real files: Write puts the bytes into the test's folder and returns
// the path, Deflate packs a body as a compressed movie has it, and Size reads the result back as a
// pair that can be compared.
class SwfFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder.Path() / name;
        WriteWholeFile(path, bytes);
        return path.string();
    }
    // windowBits also picks the wrapper: 15 writes a zlib stream, and 31, which is 15 + 16, a gzip
    // one.
    static std::string Deflate(const std::string& bytes, int windowBits)
    {
        z_stream stream{};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        // Large enough for the whole output, so a single deflate call with Z_FINISH can end the
        // stream; total_out then cuts off the unused rest.
        std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }
    static std::pair<int, int> Size(const std::string& path)
    {
        // Starting from -1 shows whether Read sets the sizes: a pair of zeros can only come from
        // Read itself.
        int width = -1;
        int height = -1;
        SwfStageSize::Read(path, width, height);
        return {width, height};
    }

    // A 550 x 400 stage, then the frame rate and count.
    const std::string rectangle{"\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00\x00\x18\x01\x00", 13};
    TemporaryFolder folder;
};

// The first eight bytes stay unpacked in every file, and compression starts only at the rectangle.
// The same rectangle must give the same size plain, as zlib and as gzip. The last file shows that
// the extension plays no part.
TEST_F(SwfFiles, TheStageSizeComesFromThePlainOrCompressedHeader)
{
    const std::string header("\x09\x2A\x00\x00\x00", 5);
    using Size2 = std::pair<int, int>;
    EXPECT_EQ(Size2(550, 400), Size(Write("plain.swf", "FWS" + header + rectangle)));
    EXPECT_EQ(Size2(550, 400), Size(Write("zlib.swf", "CWS" + header + Deflate(rectangle, 15))));
    EXPECT_EQ(Size2(550, 400), Size(Write("gzip.swf", "CWS" + header + Deflate(rectangle, 31))));
    // Only the first signature byte counts.
    EXPECT_EQ(Size2(550, 400), Size(Write("renamed.jpg", "Fxx" + header + rectangle)));
}

// Each file breaks one thing, and the answer is 0 by 0, not an error or a leftover value. The
// rectangle starts with a five-bit field width: 0x98 begins with 10011, which is 19, and four such
// fields need 81 bits where the file has 80. 0x90 gives 18 and needs 77, so it is read. All its
// fields are equal, so 262143 / 20 = 13107 must come from the upper bounds alone, as a difference
// would be 0.
TEST_F(SwfFiles, AnythingElseIsNoSize)
{
    const std::string header("FWS\x09\x2A\x00\x00\x00", 8);
    using Size2 = std::pair<int, int>;
    const Size2 none(0, 0);
    EXPECT_EQ(none, Size(Write("picture.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\0'))));
    EXPECT_EQ(none, Size(Write("truncated.swf", header + rectangle.substr(0, 9))));
    EXPECT_EQ(none, Size(Write("short.swf", header.substr(0, 5))));
    EXPECT_EQ(none, Size(Write("broken.swf", "CWS" + header.substr(3) + "not zlib at all")));
    EXPECT_EQ(none, Size(Write("n0.swf", header + std::string(10, '\0'))));
    EXPECT_EQ(none, Size(Write("n19.swf", header + std::string("\x98") + std::string(9, '\xFF'))));
    EXPECT_EQ(none, Size((folder.Path() / "missing.swf").string()));
    // The widest fields that fit: 18 bits, all ones.
    EXPECT_EQ(Size2(262143 / 20, 262143 / 20), Size(Write("n18.swf", header + "\x90" + std::string(9, '\xFF'))));
}

// The host comes out in lower case, without user, password or port. An IPv6 host keeps its
// brackets, whose colons must not be taken for the start of a port. Without a double slash there
// is no host, even when an @ is present, as in the mailto address.
TEST(VideoPage, TheHostOfAnAddress)
{
    EXPECT_EQ(L"video.example", VideoPage::HostOf(L"http://Video.Example:8080/watch?v=1"));
    EXPECT_EQ(L"h.example", VideoPage::HostOf(L"http://user:pw@h.example/x"));
    EXPECT_EQ(L"[::1]", VideoPage::HostOf(L"http://[::1]:80/"));
    EXPECT_EQ(L"", VideoPage::HostOf(L"/local/file"));
    EXPECT_EQ(L"", VideoPage::HostOf(L"mailto:someone@h.example"));
}

// A line counts only if both video_id and t have a value. The first candidate has an empty
// video_id and the second an empty t, so the third is taken, and the complete line after it is
// ignored. The escape in abc%2D1 is undone, giving abc-1.
TEST(VideoPage, TheStreamComesFromTheFirstLineWithBothValues)
{
    const std::wstring page = L"<html>\r\n\r\n"
                              L"/x?video_id=&t=1\r\n"
                              L"/x?video_id=aa&s=1&t=\n"
                              L"  var url = '/watch_fullscreen?video_id=abc%2D1&t=OEgs_T%26x&fs=1';\r\n"
                              L"var later = '/x?video_id=second&t=second';\n";
    EXPECT_EQ(L"http://video.example/get_video?video_id=abc-1&t=OEgs_T&x",
              VideoPage::FindStreamAddress(page, L"video.example"));
    EXPECT_EQ(L"", VideoPage::FindStreamAddress(L"<html>\nvideo_id=1&s=2\n</html>", L"video.example"));
    EXPECT_EQ(L"", VideoPage::FindStreamAddress(L"", L"video.example"));
}

// A text in the exact form of the sentence is replaced by the file it names, or by nothing if the
// folder has no such file. Any other text comes back unchanged.
TEST(SceneMovieText, ALocationStaysAndAnEarlierPagesSentenceGivesTheFileItNamesWhenThere)
{
    TemporaryFolder visual;
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // Location looks for it.
    std::ofstream(visual.Path() / "cfe1.png") << "png";
    std::filesystem::create_directory(visual.Path() / "sub");
    const std::wstring folder = sonvia::FromPath(visual.Path());
    // A folder such as sub does not count as a file, and a name that climbs out with ".." gives
    // nothing. "two" in place of digits, or a letter after "sounds", means that the text is not
    // the sentence and stays whole.
    const struct {
        const wchar_t* text;
        const wchar_t* location;
    } cases[] = {
        {L"room.png", L"room.png"},
        {L"http://h.example/p.jpg", L"http://h.example/p.jpg"},
        {L"", L""},
        {L"SONVIA scene with 2 sounds, showing cfe1.png", L"cfe1.png"},
        {L"SONVIA scene with 1 sound, showing cfe1.png", L"cfe1.png"},
        {L"SONVIA scene with 2 sounds, showing gone.png", L""},
        {L"SONVIA scene with 2 sounds", L""},
        {L"SONVIA scene with 0 sounds, showing sub", L""},
        {L"SONVIA scene with 2 sounds, showing ../cfe1.png", L""},
        {L"SONVIA scene with 2 sounds, showing ", L""},
        // Not the sentence: a location that begins like it.
        {L"SONVIA scene with two sounds, showing cfe1.png", L"SONVIA scene with two sounds, showing cfe1.png"},
        {L"SONVIA scene with 2 soundsX", L"SONVIA scene with 2 soundsX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.location, SceneMovieText::Location(c.text, folder)) << Helpers::ToUtf8(c.text);
    // Without a folder there is nowhere to look, so even a well-formed sentence gives an empty
    // location.
    EXPECT_EQ(L"", SceneMovieText::Location(L"SONVIA scene with 2 sounds, showing cfe1.png", L""));
}

sockaddr_in Endpoint(const char* address, int port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    // Socket addresses hold the port in network byte order, so callers pass the plain number.
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &endpoint.sin_addr);
    return endpoint;
}

// A row matches only if both its ends do, local first: client to server finds uid 1000 in row 1,
// and the reverse finds uid 0 in row 2. Since 0 is a real owner, no match has to be -1.
TEST(LoopbackPeer, TheOwnerOfASocketComesFromItsRowInTheKernelTable)
{
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 11 1 0\n"
        "   1: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 22 1 0\n"
        "   2: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 33 1 0\n";
    const sockaddr_in server = Endpoint("127.0.0.1", 0x1F90);
    const sockaddr_in client = Endpoint("127.0.0.1", 0xD431);
    EXPECT_EQ(1000, LoopbackPeer::FindOwner(tcp, client, server));
    EXPECT_EQ(0, LoopbackPeer::FindOwner(tcp, server, client));
    EXPECT_EQ(-1, LoopbackPeer::FindOwner(tcp, Endpoint("127.0.0.2", 0xD431), server));
    EXPECT_EQ(-1, LoopbackPeer::FindOwner(tcp, Endpoint("127.0.0.1", 0xD432), server));

    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue "
        "tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:1F90 01 "
        "00000000:00000000 00:00000000 00000000  1001        0 44 1 0\n"
        "   1: 00000000000000000000000001000000:D431 00000000000000000000000001000000:1F90 01 "
        "00000000:00000000 00:00000000 00000000  1002        0 55 1 0\n";
    EXPECT_EQ(1001, LoopbackPeer::FindOwner(tcp6, client, server));
    EXPECT_EQ(-1, LoopbackPeer::FindOwner("garbage\n\n", client, server));
}

}  // namespace
}  // namespace Sonvia::Testing
