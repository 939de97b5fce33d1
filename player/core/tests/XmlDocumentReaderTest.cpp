#include "helpers/XmlDocumentReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tinyxml.h>

namespace Sonvia::Helpers {
namespace {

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

    const std::string small = "<r>" + std::string(100, 'x') + "</r>";
    limits.maxBytes = small.size();
    EXPECT_TRUE(XmlDocumentReader::Parse(small, document, reason, limits)) << reason;
    limits.maxBytes = small.size() - 1;
    EXPECT_FALSE(XmlDocumentReader::Parse(small, document, reason, limits));
    std::istringstream in(small);
    EXPECT_FALSE(XmlDocumentReader::Read(in, document, reason, limits));
}

TEST(XmlDocumentReader, WellFormedDocumentsPass)
{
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
