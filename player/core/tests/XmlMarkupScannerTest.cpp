/*
 * Holds XmlMarkupScanner::Check against TinyXML itself: each text goes through both, and both must
 * give the same verdict. One table lists what has to be refused, the other what has to pass.
 * TinyXML is asked first in each case, so a wrong assumption about it shows up as such and is not
 * blamed on the scanner. A last check follows the callback and compares name, depth and extent of
 * the tags it is handed.
 */
#include "helpers/XmlMarkupScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>

namespace Sonvia::Helpers {
namespace {

// Counts a text as read only if there is no error and a root element as well. The encoding is
// fixed to UTF-8 so that TinyXML does not pick one from a declaration.
bool TinyXmlReads(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error() && document.RootElement() != nullptr;
}

// What TinyXML refuses the check refuses too, wherever in the document it
// lies: a reader that parses a document a part at a time relies on it.
TEST(XmlMarkupScanner, RefusesWhatTinyXmlRefuses)
{
    // The faults sit inside a sound <r>, away from the start of the text, so Check has to go
    // through the content to find them.
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"an end tag of another name", "<r><track></trak></r>"},
        {"an end tag longer than the name", "<r><a></ab></r>"},
        {"an end tag shorter than the name", "<r><ab></a></r>"},
        {"an end tag in another letter case", "<r><a></A></r>"},
        {"an end tag with more after the name", "<r><a></a b></r>"},
        {"an end tag ending as an empty one", "<r><a></a/></r>"},
        {"an attribute given twice", "<r><a x='1' x='2'/></r>"},
        {"an attribute given twice, apart", "<r><a x='1' y='2' x='1'></a></r>"},
        {"an attribute without a value", "<r><a x></a></r>"},
        {"an attribute without a name", "<r><a ='1'></a></r>"},
        {"an attribute name that is none", "<r><a $x='1'></a></r>"},
        {"a quote inside an unquoted value", "<r><a x=b'c></a></r>"},
        {"a '/' that does not end the tag", "<r><a x='1'/ ></a></r>"},
        {"a '/' after the name", "<r><a/x></a></r>"},
        {"an unquoted value with a '/'", "<r><a href=http://h/p></a></r>"},
        {"a start tag with a blank before its name", "<r>< a></ a></r>"},
        {"a start tag whose name begins with a digit", "<r><1a></1a></r>"},
        {"an empty tag name", "<r><></></r>"},
        {"a comment never closed", "<r><!-- open</r>"},
        {"a CDATA section never closed", "<r><![CDATA[ open</r>"},
        {"a bad character reference", "<r>&#x1g;</r>"},
        {"a character reference without its ';'", "<r>&#65</r>"},
        {"a declaration inside whose pseudo-attribute is no attribute", "<r><?xml version ?></r>"},
        {"a start tag never closed", "<r><a x='1'</r>"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(TinyXmlReads(c.text)) << c.what;
        std::string reason;
        EXPECT_FALSE(XmlMarkupScanner::Check(c.text, 64, reason)) << c.what;
        // A refusal without words would leave a caller nothing to report, so the reason must be
        // filled too.
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(XmlMarkupScanner, PassesWhatTinyXmlReadsWithTheTagsWhereTheyAre)
{
    // The other direction: odd but accepted spellings, which a stricter check would wrongly turn
    // away.
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"blanks before an end tag's '>'", "<r><a></a \n></r>"},
        {"attributes without blanks between them", "<r><a x='1'y=\"2\"/></r>"},
        {"an unquoted value", "<r><a x=1 y=z/></r>"},
        {"blanks around '='", "<r><a x = '1'></a></r>"},
        {"the same name in other tags", "<r><a x='1'/><a x='2'/></r>"},
        {"names of every kind", "<r><_a:b-c.d \xC3\xA9='1'></_a:b-c.d></r>"},
        {"a '>' in a quoted value", "<r><a x='>'></a></r>"},
        {"a declaration", "<?xml version='1.0' encoding=\"UTF-8\" standalone='yes'?><r/>"},
        {"a declaration with a '>' in its version", "<?xml version='1>0'?><r/>"},
        {"a processing instruction", "<?php echo ?><r/>"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TinyXmlReads(c.text)) << c.what;
        std::string reason;
        EXPECT_TRUE(XmlMarkupScanner::Check(c.text, 64, reason)) << c.what << ": " << reason;
    }
    // Each tag is seen with its element's name, where it lies, and its depth.
    const std::string text = "<r><a x='>'/><b ></b ></r>";
    std::string seen;
    std::string reason;
    // Start, end and empty tags each arrive once, in document order, and an end tag has the depth
    // of its start tag. Here <a x='>'/> lies at 3 to 13, where end is one past the '>', so end -
    // begin is its length of 10.
    ASSERT_TRUE(XmlMarkupScanner::Check(text, 64, reason, [&](const XmlMarkupScanner::Tag& tag) {
        seen += std::string(tag.name) + "@" + std::to_string(tag.depth) + "=" +
                std::string(text.substr(tag.begin, tag.end - tag.begin)) + " ";
        // Returning true lets the scan go on to the next tag.
        return true;
    })) << reason;
    EXPECT_EQ("r@0=<r> a@1=<a x='>'/> b@1=<b > b@1=</b > r@0=</r> ", seen);
}

}  // namespace
}  // namespace Sonvia::Helpers
