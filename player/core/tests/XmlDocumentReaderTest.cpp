/*
 * Feeds small hand-built documents to XmlDocumentReader and checks what comes back: the verdict,
 * the TinyXML tree, the reason and the kind of refusal. Nested, Bytes and Utf16 build inputs that
 * are awkward or impossible to write as a plain literal. Documents go in through Parse as a string
 * or through Read as a stream, and some are tried both ways so that the two keep the same rules.
 * The depth and size limits are tried exactly at their edge and one step past it, and the encoding
 * cases compare with UTF-8, the form in which text leaves the reader.
 */
#include "helpers/XmlDocumentReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tinyxml.h>

namespace Sonvia::Helpers {
namespace {

// Gives depth wrappers around one leaf, so depth + 1 levels. The quoted '>' in each start tag
// makes the depth count pass a '>' that does not end a tag.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e a='>'>";
    text += "<leaf/>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

TEST(XmlDocumentReader, LimitsHoldAtTheirEdges)
{
    XmlDocumentReader::Limits limits;
    limits.maxDepth = 10;
    std::string reason;
    TiXmlDocument document;
    // Nine wrappers and the leaf: ten levels.
    EXPECT_TRUE(XmlDocumentReader::Parse(Nested(9), document, reason, limits)) << reason;
    EXPECT_FALSE(XmlDocumentReader::Parse(Nested(10), document, reason, limits));
    EXPECT_NE(reason.find("nested"), std::string::npos);

    // 3 + 100 + 4 = 107 bytes: a limit of 107 lets it through and 106 refuses it, so maxBytes
    // itself is still an allowed size.
    const std::string small = "<r>" + std::string(100, 'x') + "</r>";
    limits.maxBytes = small.size();
    EXPECT_TRUE(XmlDocumentReader::Parse(small, document, reason, limits)) << reason;
    limits.maxBytes = small.size() - 1;
    EXPECT_FALSE(XmlDocumentReader::Parse(small, document, reason, limits));
    // The limit is still 106 here, so a stream has to be held to it just as a string is.
    std::istringstream in(small);
    EXPECT_FALSE(XmlDocumentReader::Read(in, document, reason, limits));
}

TEST(XmlDocumentReader, WellFormedDocumentsPass)
{
    // Markup characters stand where they are not markup: in a comment, a CDATA section and quoted
    // values. A scan that took them for tags would miscount the elements.
    const char* const documents[] = {
        "<r/>",
        "  <r>text &amp; more &#233; &#x1F3B5;</r>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<!-- a <b> comment -->\n<r><![CDATA[<not><markup>]]></r>",
        "<r a=\"x > y\" b='\"'><c d=\"/\"/></r>",
    };
    for (const char* text : documents) {
        std::string reason;
        TiXmlDocument document;
        EXPECT_TRUE(XmlDocumentReader::Parse(text, document, reason)) << text << ": " << reason;
        EXPECT_STREQ(document.RootElement()->Value(), "r");
    }
    std::string reason;
    TiXmlDocument document;
    std::istringstream in("<r><c/></r>");
    EXPECT_TRUE(XmlDocumentReader::Read(in, document, reason));
    EXPECT_NE(document.RootElement()->FirstChildElement("c"), nullptr);
}

}  // namespace
}  // namespace Sonvia::Helpers

namespace Sonvia::Helpers {
namespace {

// A literal's bytes, NULs included.
template <size_t N> std::string Bytes(const char (&literal)[N])
{
    // N counts the NUL that ends the literal, hence N - 1. The length is given outright because a
    // string made from the pointer alone would stop at the first NUL, which in little-endian
    // UTF-16 is the second byte of the first ASCII letter.
    return std::string(literal, N - 1);
}

// Writes the byte-order mark and then two bytes for each character, one of them zero: 'y' becomes
// 00 79 big-endian and 79 00 little-endian. That holds for ASCII input; surrogate pairs are
// spelled out with Bytes instead.
std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// A document is read in the encoding its byte-order mark or declaration gives.
TEST(XmlDocumentReader, ReadsTheEncodingsXmlDeclares)
{
    const std::string e9 = "\xC3\xA9";  // U+00E9 as UTF-8
    // Byte 0x92 tells the two 8-bit encodings apart: ISO-8859-1 makes it the control character
    // U+0092 (C2 92), windows-1252 the apostrophe U+2019 (E2 80 99). The surrogates D83C DFB5 give
    // 0x10000 + 0x3C * 0x400 + 0x3B5 = U+1F3B5, four bytes in UTF-8. Where mark and declaration
    // disagree, C3 A9 read as ISO-8859-1 would come out as two characters, so a single U+00E9
    // shows that the mark won.
    const struct {
        const char* what;
        // A std::string and not a pointer, since the UTF-16 cases hold NUL bytes.
        std::string bytes;
        std::string text;  // the root's text, as UTF-8
    } cases[] = {
        {"UTF-8 without a declaration", "<r>caf" + e9 + "</r>", "caf" + e9},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<r>caf" + e9 + "</r>", "caf" + e9},
        {"UTF-8 declared, any letter case", "<?xml version='1.0' encoding='utf-8'?><r>caf" + e9 + "</r>", "caf" + e9},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9 \x92</r>", "caf" + e9 + " \xC2\x92"},
        {"Latin-1 by an alias", "<?xml version=\"1.0\" encoding = \"latin1\" standalone=\"yes\"?><r>\xE9</r>", e9},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>Don\x92t \x80 \xE9</r>",
         "Don\xE2\x80\x99t \xE2\x82\xAC " + e9},
        {"windows-1252 as cp1252, declared after blanks", "  <?xml version='1.0' encoding='CP1252'?><r>\x93\x94</r>",
         "\xE2\x80\x9C\xE2\x80\x9D"},
        {"US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?><r>plain</r>", "plain"},
        {"UTF-16 little-endian, declared", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>x</r>", false), "x"},
        {"UTF-16 big-endian, undeclared", Utf16("<r>y</r>", true), "y"},
        {"UTF-16: a pair of surrogates", Bytes("\xFF\xFE<\0r\0>\0\x3C\xD8\xB5\xDF<\0/\0r\0>\0"),
         "\xF0\x9F\x8E\xB5"},
        {"a mark decides over the declaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><r>" + e9 + "</r>",
         e9},
        {"the word in another attribute's value is no declaration",
         "<?xml version='1.0' standalone='encoding=\"x\"'?><r>a</r>", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        TiXmlDocument document;
        XmlDocumentReader::Refusal refusal = XmlDocumentReader::Refusal::Encoding;
        ASSERT_TRUE(XmlDocumentReader::Parse(c.bytes, document, reason, XmlDocumentReader::Limits(), &refusal))
            << reason;
        // An ASSERT, because the next line builds a string from this pointer and must not be given
        // null.
        ASSERT_NE(document.RootElement()->GetText(), nullptr);
        EXPECT_EQ(std::string(document.RootElement()->GetText()), c.text);
    }
}

TEST(XmlDocumentReader, RefusesAnEncodingItDoesNotReadByItsName)
{
    // Refusal::Encoding is for a well-formed name of an encoding that is not read, even if the
    // bytes happen to be plain ASCII. Bytes that contradict their encoding, and a declaration
    // whose name is malformed, are Refusal::Document.
    const struct {
        const char* what;
        std::string bytes;
        XmlDocumentReader::Refusal refusal;
        std::string reason;
    } cases[] = {
        {"another encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x82\xA0</r>",
         XmlDocumentReader::Refusal::Encoding, "the encoding \"Shift_JIS\", which is not read"},
        {"another 8-bit one, all ASCII", "<?xml version='1.0' encoding='ISO-8859-15'?><r>a</r>",
         XmlDocumentReader::Refusal::Encoding, "the encoding \"ISO-8859-15\", which is not read"},
        {"bytes that are not UTF-8", "<r>caf\xE9</r>", XmlDocumentReader::Refusal::Document, "not UTF-8"},
        {"UTF-8 declared, Latin-1 written", "<?xml version='1.0' encoding='UTF-8'?><r>\xE9</r>",
         XmlDocumentReader::Refusal::Document, "not UTF-8"},
        {"US-ASCII declared, Latin-1 written", "<?xml version='1.0' encoding='US-ASCII'?><r>\xE9</r>",
         XmlDocumentReader::Refusal::Document, "not US-ASCII"},
        {"UTF-16 without its mark", Bytes("<\0r\0/\0>\0"), XmlDocumentReader::Refusal::Document,
         "UTF-16 without a byte-order mark"},
        {"UTF-16 declared, 8-bit written", "<?xml version='1.0' encoding='UTF-16'?><r/>",
         XmlDocumentReader::Refusal::Document, "declares UTF-16 but is not written in it"},
        {"UTF-16 with a lone surrogate", Bytes("\xFF\xFE<\0r\0>\0\x3C\xD8<\0/\0r\0>\0"),
         XmlDocumentReader::Refusal::Document, "not UTF-16"},
        {"a NUL in UTF-16", Utf16(Bytes("<r>\0</r>"), false), XmlDocumentReader::Refusal::Document,
         "a NUL byte"},
        {"a name that is none", "<?xml version='1.0' encoding='x y'?><r/>", XmlDocumentReader::Refusal::Document,
         "an encoding declaration that names no encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        TiXmlDocument document;
        // Starts as Encoding, so the cases that expect Document pass only if Parse really sets it.
        XmlDocumentReader::Refusal refusal = XmlDocumentReader::Refusal::Encoding;
        EXPECT_FALSE(XmlDocumentReader::Parse(c.bytes, document, reason, XmlDocumentReader::Limits(), &refusal));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(refusal, c.refusal);
        // The same bytes through a stream must end in the same kind of refusal; the wording is
        // compared for Parse alone.
        std::istringstream in(c.bytes);
        EXPECT_FALSE(XmlDocumentReader::Read(in, document, reason, XmlDocumentReader::Limits(), &refusal));
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST(XmlDocumentReader, TextThatGrowsAsUtf8StaysWithinTheLimitAndBadBytesCanBeReplaced)
{
    XmlDocumentReader::Limits limits;
    // Each of the 100 bytes E9 takes two bytes in UTF-8, so the text grows by 100. With room for
    // 99 more it is refused although the input itself fits; with room for 100 it passes.
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><r>" + std::string(100, '\xE9') + "</r>";
    limits.maxBytes = latin1.size() + 99;
    std::string reason;
    TiXmlDocument document;
    EXPECT_FALSE(XmlDocumentReader::Parse(latin1, document, reason, limits));
    EXPECT_NE(reason.find("larger than"), std::string::npos);
    limits.maxBytes = latin1.size() + 100;
    EXPECT_TRUE(XmlDocumentReader::Parse(latin1, document, reason, limits)) << reason;

    // Back to the default limits, so that the tight maxBytes from above does not decide the cases
    // below.
    limits = XmlDocumentReader::Limits();
    limits.replaceInvalidUtf8 = true;
    // D83C is the first half of a pair, but '<' follows it. With replacement on, it becomes one
    // U+FFFD (EF BF BD) instead of a refusal, as does the stray byte E9 further down.
    const std::string lone = Bytes("\xFF\xFE<\0r\0>\0\x3C\xD8<\0/\0r\0>\0");
    ASSERT_TRUE(XmlDocumentReader::Parse(lone, document, reason, limits)) << reason;
    EXPECT_EQ(std::string(document.RootElement()->GetText()), "\xEF\xBF\xBD");
    ASSERT_TRUE(XmlDocumentReader::Parse("<r>\xE9</r>", document, reason, limits)) << reason;
    EXPECT_EQ(std::string(document.RootElement()->GetText()), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace Sonvia::Helpers
