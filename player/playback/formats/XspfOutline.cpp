/*
 * Finds where a playlist's tracks lie in its text and cuts the text into smaller documents that
 * can be parsed one by one. Scan has to run first: in one walk over the tags it records the
 * offsets of the root tag, the first track list and its tracks, and the other methods work from
 * these. HeaderDocument and TracksDocument build the pieces, while PlaceInHeader and PlaceInTracks
 * turn a position in a piece back into one in the full text. The offsets and the root's name refer
 * to the scanned text, so later calls need that same text, still alive.
 */
#include "formats/XspfOutline.h"

#include "helpers/XmlDocumentReader.h"
#include "helpers/XmlMarkupScanner.h"

#include <string>

namespace Sonvia::Services {
namespace {

using Tag = Helpers::XmlMarkupScanner::Tag;

constexpr unsigned TagsPerLook = 512;

bool IsParserBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The blank a character reference at `at` stands for ("&#32;", "&#x9;"), or
// 0 when it stands for something else.
char BlankReference(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find(';', at);
    // The length cap leaves at most ten decimal or nine hexadecimal digits to convert. For "&#32;"
    // the semicolon is 4 past the start, and the two characters from offset 2 are the digits.
    if (end == std::string_view::npos || end - at > 12 || text.substr(at, 2) != "&#")
        return 0;
    const bool hex = text.substr(at + 2, 1) == "x";
    const std::string digits(text.substr(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2)));
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return 0;
    const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
    // The range is tested before the cast because a char would wrap: 288 would become 32 and pass
    // for a space.
    return value <= 127 && IsParserBlank(static_cast<char>(value)) ? static_cast<char>(value) : 0;
}

// Whether an element's content, from `at`, starts with text: TinyXML then
// makes its first child a text node. Text of blanks alone, also written as
// character references ("&#32;"), makes none; an empty CDATA section gives
// an empty text.
bool StartsWithText(std::string_view text, std::size_t at)
{
    // Byte-order marks are passed over only among the blanks it starts with.
    bool leading = true;
    for (; at < text.size() && text[at] != '<'; ++at) {
        if (text[at] == '&') {
            if (BlankReference(text, at) == 0)
                return true;
            // A mark that follows a character reference is no longer leading, so it counts as
            // text.
            leading = false;
            at = text.find(';', at);
        } else if (leading && (text.substr(at, 3) == "\xEF\xBB\xBF" || text.substr(at, 3) == "\xEF\xBF\xBE" ||
                               text.substr(at, 3) == "\xEF\xBF\xBF")) {
            // With the loop's own step this passes the three bytes of the mark.
            at += 2;
        } else if (!IsParserBlank(text[at])) {
            return true;
        }
    }
    if (at >= text.size())
        return false;
    const std::string_view cdata = "<![CDATA[";
    // Any other markup here, such as a child element or a comment, means the content does not
    // start with text. Blanks inside a CDATA section do count as text.
    return text.substr(at, cdata.size()) == cdata && text.substr(at + cdata.size(), 3) != "]]>";
}

// Moves a position in a made document to the text's own: from the made
// position on, the document holds the text from the original position on.
void Shift(int& line, int& column, int madeLine, int madeColumn, int originalLine, int originalColumn)
{
    if (line < madeLine || (line == madeLine && column < madeColumn)) {
        line = originalLine;
        column = originalColumn;
    } else if (line == madeLine) {
        column = column - madeColumn + originalColumn;
        line = originalLine;
    } else {
        line = line - madeLine + originalLine;
    }
}

}  // namespace

bool XspfOutline::Scan(std::string_view text, int maxDepth, std::string& reason, const std::function<bool()>& stopped)
{
    // Results of an earlier scan are dropped first. After a false return the list may still hold
    // the tracks found up to that point.
    mTracks.clear();
    mRootName = std::string_view();
    mListBegin = mListStartEnd = mListEnd = 0;
    bool playlist = false;
    bool listSeen = false;
    bool inList = false;
    bool inTrack = false;
    Track track{0, 0, false};
    unsigned untilLook = 0;
    bool wasStopped = false;
    const auto visit = [&](const Tag& tag) {
        // Starting from zero, the counter asks at the first tag, then at tag 514 and so on, so a
        // stop requested beforehand takes effect at once.
        if (untilLook-- == 0) {
            untilLook = TagsPerLook;
            if (stopped && stopped()) {
                wasStopped = true;
                return false;
            }
        }
        const bool opens = tag.kind != Tag::Kind::End;
        if (tag.depth == 0 && opens) {
            mRootName = tag.name;
            mRootBegin = tag.begin;
            mRootEnd = tag.end;
            playlist = tag.name == "playlist";
        } else if (tag.depth == 1 && playlist) {
            // listSeen stays set after the list closes, so a second trackList is ignored. A list
            // written as an empty element begins and ends at the same offset and takes in no
            // tracks.
            if (opens && !listSeen && tag.name == "trackList") {
                listSeen = true;
                inList = tag.kind == Tag::Kind::Start;
                mListBegin = tag.begin;
                mListStartEnd = mListEnd = tag.end;
            } else if (!opens && inList) {
                inList = false;
                mListEnd = tag.begin;
            }
        } else if (tag.depth == 2 && inList) {
            if (opens && tag.name == "track") {
                track = Track{tag.begin, tag.end, false};
                inTrack = tag.kind == Tag::Kind::Start;
                if (!inTrack)
                    mTracks.push_back(track);
            } else if (!opens && inTrack) {
                // Clearing the flag keeps the end tag of some other element between two tracks
                // from adding the last track again.
                inTrack = false;
                track.end = tag.end;
                mTracks.push_back(track);
            }
        } else if (tag.depth == 3 && inTrack && tag.kind == Tag::Kind::Start && tag.name == "location") {
            // One location with text is enough, whichever of the track's locations it is.
            track.namesLocation = track.namesLocation || StartsWithText(text, tag.end);
        }
        return true;
    };
    reason.clear();
    if (Helpers::XmlMarkupScanner::Check(text, maxDepth, reason, visit))
        return true;
    // The visitor's stop also ends the check with false; the empty reason is how the caller tells
    // it from refused markup.
    if (wasStopped)
        reason.clear();
    return false;
}

std::size_t XspfOutline::CountNamingLocation(std::size_t first) const
{
    std::size_t count = 0;
    for (std::size_t index = first; index < mTracks.size(); ++index)
        count += mTracks[index].namesLocation ? 1 : 0;
    return count;
}

std::size_t XspfOutline::PartBegin(std::size_t track) const
{
    // Text between two tracks belongs to the part before it. With the list's content at 100 to 310
    // and tracks at 110 to 200 and 205 to 300, the parts are 100 to 205 and 205 to 310, so no byte
    // is lost or read twice.
    return track == 0 ? mListStartEnd : track < mTracks.size() ? mTracks[track].begin : mListEnd;
}

bool XspfOutline::HasParts() const
{
    return !mTracks.empty();
}

std::string XspfOutline::HeaderDocument(std::string_view text) const
{
    if (!HasParts())
        return std::string(text);
    std::string document(text.substr(0, mListStartEnd));
    document.append(text.substr(mListEnd));
    return document;
}

std::string XspfOutline::TracksDocument(std::string_view text, std::size_t first, std::size_t last) const
{
    std::string document(text.substr(mRootBegin, mRootEnd - mRootBegin));
    document.append(text.substr(mListBegin, mListStartEnd - mListBegin));
    // An empty or out-of-range run gives a document whose list has no content.
    if (first < last && last <= mTracks.size())
        document.append(text.substr(PartBegin(first), PartBegin(last) - PartBegin(first)));
    document.append("</trackList></");
    document.append(mRootName);
    document.append(">");
    return document;
}

bool XspfOutline::PlaceInHeader(std::string_view text, int& line, int& column) const
{
    if (!HasParts())
        return false;
    int cutLine = 0;
    int cutColumn = 0;
    int restLine = 0;
    int restColumn = 0;
    // The text before the cut is the same in both documents, so the cut's position in the full
    // text is also its position in the header document.
    Helpers::XmlDocumentReader::PositionOf(text, mListStartEnd, cutLine, cutColumn);
    Helpers::XmlDocumentReader::PositionOf(text, mListEnd, restLine, restColumn);
    if (line < cutLine || (line == cutLine && column < cutColumn))
        return false;
    Shift(line, column, cutLine, cutColumn, restLine, restColumn);
    return true;
}

void XspfOutline::PlaceInTracks(std::string_view text, std::size_t first, int& line, int& column) const
{
    if (first >= mTracks.size())
        return;
    // This prefix must be put together exactly as in TracksDocument, as its end is where the
    // copied part begins there.
    std::string tags(text.substr(mRootBegin, mRootEnd - mRootBegin));
    tags.append(text.substr(mListBegin, mListStartEnd - mListBegin));
    int madeLine = 0;
    int madeColumn = 0;
    int originalLine = 0;
    int originalColumn = 0;
    Helpers::XmlDocumentReader::PositionOf(tags, tags.size(), madeLine, madeColumn);
    Helpers::XmlDocumentReader::PositionOf(text, PartBegin(first), originalLine, originalColumn);
    Shift(line, column, madeLine, madeColumn, originalLine, originalColumn);
}

}  // namespace Sonvia::Services
