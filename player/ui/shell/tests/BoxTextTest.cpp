// Message box texts fitted to a room: wrapped at blanks, long paths and
// addresses broken after a separator, nothing of the text lost unless it
// has more lines than the room, then its start and its end kept around a
// mark; the work grows with the text, not with its square.
#include "BoxText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Sonvia::UI {
namespace {

// Ten units per character, as a fixed-width font.
int Measure(const wxString& text)
{
    return static_cast<int>(text.length()) * 10;
}

std::string Fitted(const std::string& text, int characters)
{
    return BoxText::Fitted(wxString::FromUTF8(text), characters * 10, Measure).utf8_string();
}

// The text without its blanks and line breaks: what a reader gets of it.
std::string Letters(std::string text)
{
    std::string letters;
    for (char c : text) {
        if (c != ' ' && c != '\n')
            letters += c;
    }
    return letters;
}

TEST(BoxText, LinesWrapAtBlanksAndLongWordsBreakAfterASeparator)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string fitted;
    };
    const Case cases[] = {
        {"short", "Failed to Load Package.", 40, "Failed to Load Package."},
        {"at blanks", "The package could not be fetched at all.", 16, "The package\ncould not be\nfetched at all."},
        {"a path after its last fitting slash", "See /home/someone/Music/SONVIA/Trip/tune3.mp3 now", 20,
         "See\n/home/someone/Music/\nSONVIA/Trip/\ntune3.mp3 now"},
        {"an address", "From http://127.0.0.1:8080/p/a-very-long-name.sna?token=abc", 24,
         "From\nhttp://127.0.0.1:8080/p/\na-very-long-name.sna?\ntoken=abc"},
        {"no separator", "xxxxxxxxxxyyyyy", 10, "xxxxxxxxxx\nyyyyy"},
        {"its own lines kept", "First line.\n\nSecond line.", 40, "First line.\n\nSecond line."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitted, Fitted(c.text, c.width)) << c.what;
}

TEST(BoxText, TheRefusedPackageMessageFitsAndKeepsAllItsWords)
{
    const std::string text =
        "The package \"/home/someone/.local/share/SONVIA/skins/broken1.sna\" cannot be installed: The package's "
        "data for /home/someone/Music/SONVIA/A very long playlist name/tune3.mp3 is damaged.";
    for (int width : {20, 45, 80}) {
        const std::string fitted = Fitted(text, width);
        size_t start = 0;
        for (size_t end = fitted.find('\n'); start != std::string::npos; end = fitted.find('\n', start)) {
            const std::string line = fitted.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(static_cast<int>(line.size()), width) << line;
            start = end == std::string::npos ? end : end + 1;
        }
        EXPECT_EQ(Letters(text), Letters(fitted)) << width;
        EXPECT_EQ("damaged.", fitted.substr(fitted.size() - 8)) << "nothing cut off after \"is\"";
    }
}

std::vector<std::wstring> LinesOf(const wxString& text)
{
    std::vector<std::wstring> lines;
    const std::wstring all = text.ToStdWstring();
    size_t start = 0;
    while (true) {
        const size_t end = all.find(L'\n', start);
        lines.push_back(all.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos)
            return lines;
        start = end + 1;
    }
}

// Counts what is measured: calls and characters.
struct CountingMeasure {
    size_t calls = 0;
    size_t characters = 0;
    int perCharacter = 10;
    // Added to a text of two or more characters measured whole, as shaping
    // or kerning may draw it wider than its characters one by one.
    int whole = 0;

    BoxText::Measure Function()
    {
        return [this](const wxString& text) {
            ++calls;
            characters += text.length();
            return static_cast<int>(text.length()) * perCharacter + (text.length() > 1 ? whole : 0);
        };
    }
};

TEST(BoxText, ATextOfMoreLinesThanTheRoomKeepsItsStartAndItsEndAroundAMark)
{
    struct Case {
        const char* what;
        std::wstring text;
    };
    std::wstring words;
    for (int i = 0; i < 4000; ++i)
        words += L"word" + std::to_wstring(i) + L" ";
    words += L"last";
    std::wstring paragraphs;
    for (int i = 0; i < 500; ++i)
        paragraphs += L"line " + std::to_wstring(i) + L"\n";
    paragraphs += L"the end";
    const Case cases[] = {
        {"one long word", L"http://127.0.0.1:9/" + std::wstring(100000, L'a') + L".m3u"},
        {"words", words},
        {"paragraphs", paragraphs},
        {"line feeds only", std::wstring(2000, L'\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const BoxText::Room room : {BoxText::Room{300, 12}, BoxText::Room{120, 5}, BoxText::Room{600, 40}}) {
            CountingMeasure measure;
            bool shortened = false;
            const wxString fitted = BoxText::Fitted(c.text, room, measure.Function(), &shortened);
            EXPECT_TRUE(shortened);
            const std::vector<std::wstring> lines = LinesOf(fitted);
            ASSERT_LE(lines.size(), static_cast<size_t>(room.lines));
            for (const std::wstring& line : lines)
                EXPECT_LE(static_cast<int>(line.size()) * 10, room.width) << line;
            // The start and the end as they were, the mark between them.
            const std::wstring all = fitted.ToStdWstring();
            EXPECT_EQ(0u, c.text.find(lines.front())) << lines.front();
            EXPECT_EQ(c.text.size() - lines.back().size(), c.text.rfind(lines.back())) << lines.back();
            EXPECT_NE(std::wstring::npos, all.find(L"[\u2026")) << all;
            if (room.width >= 300) {
                std::wstring flowed = all;
                std::replace(flowed.begin(), flowed.end(), L'\n', L' ');
                EXPECT_NE(std::wstring::npos, flowed.find(L"characters left out; the whole text is in the log"))
                    << all;
            }
        }
    }
}

TEST(BoxText, ATextThatFitsIsWhole)
{
    CountingMeasure measure;
    bool shortened = true;
    const std::wstring text = L"First line.\n\nA longer second line that wraps.";
    const wxString fitted = BoxText::Fitted(text, BoxText::Room{200, 5}, measure.Function(), &shortened);
    EXPECT_FALSE(shortened);
    EXPECT_EQ(L"First line.\n\nA longer second line\nthat wraps.", fitted.ToStdWstring());
}

// Each character is measured once on its own and each line made once whole:
// what is measured grows with the text (with the lines shown, when they are
// limited), never with its square.
TEST(BoxText, WhatIsMeasuredGrowsWithTheTextNotWithItsSquare)
{
    std::wstring withBlanks;
    while (withBlanks.size() < 100000)
        withBlanks += L"abc defgh ij klmnopq ";
    const struct {
        const char* what;
        std::wstring text;
    } cases[] = {
        {"without blanks", std::wstring(100000, L'x')},
        {"with blanks", withBlanks},
        {"a path", L"/" + std::wstring(50000, L'd') + L"/" + std::wstring(50000, L'f')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingMeasure all;
        BoxText::Fitted(c.text, BoxText::Room{800, 0}, all.Function());
        EXPECT_LE(all.characters, 2 * c.text.size());
        CountingMeasure shown;
        BoxText::Fitted(c.text, BoxText::Room{800, 40}, shown.Function());
        EXPECT_LE(shown.characters, 40u * 80u * 4u) << "only what is shown is measured whole";
        EXPECT_LE(shown.calls, 200u);
    }
}

// A line measured whole may come out wider than its characters one by one
// (shaping, kerning): it is cut shorter until it fits as drawn.
TEST(BoxText, ALineIsCutShorterWhenItIsDrawnWiderThanItsCharacters)
{
    CountingMeasure measure;
    measure.whole = 35;
    const std::wstring text = L"aaaa bbbb cccc dddd eeee ffffffffffffffffffff";
    const wxString fitted = BoxText::Fitted(text, BoxText::Room{100, 0}, measure.Function());
    for (const std::wstring& line : LinesOf(fitted))
        EXPECT_LE(static_cast<int>(line.size()) * 10 + (line.size() > 1 ? 35 : 0), 100) << line;
    EXPECT_EQ(Letters(wxString(text).utf8_string()), Letters(fitted.utf8_string()));
}

// A mark or a joiner stays with the character before it; emoji and
// right-to-left text break like any other.
TEST(BoxText, NoLineStartsWithAMarkOrAJoinedCharacter)
{
    const std::wstring family = L"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::wstring accent = L"e\u0301";
    const std::wstring thumbs = L"\U0001F44D\U0001F3FD";
    std::wstring text;
    for (int i = 0; i < 300; ++i)
        text += family + accent + thumbs + L"\u05E9\u05DC\u05D5\u05DD";
    for (int width : {30, 40, 50, 70}) {
        CountingMeasure measure;
        const wxString fitted = BoxText::Fitted(text, BoxText::Room{width, 0}, measure.Function());
        for (const std::wstring& line : LinesOf(fitted)) {
            ASSERT_FALSE(line.empty());
            EXPECT_NE(L'\u200D', line.front());
            EXPECT_NE(L'\u0301', line.front());
            EXPECT_NE(L'\U0001F3FD', line.front());
            EXPECT_NE(L'\u200D', line.back());
        }
        std::wstring joined = fitted.ToStdWstring();
        joined.erase(std::remove(joined.begin(), joined.end(), L'\n'), joined.end());
        EXPECT_EQ(text, joined);
    }
}

}  // namespace
}  // namespace Sonvia::UI
