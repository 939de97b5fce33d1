#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Sonvia::Services {

// Where the tracks of an XSPF document lie, found by the markup check's pass,
// so that TinyXML (whose tree costs several times the text and which reads a
// large list for seconds) parses the document a few tracks at a time, and
// only as far as a read needs: the document without its tracks gives the
// header, then each run of tracks is a document of its own inside copies of
// the root's and the track list's start tags (their xml:base kept).
class XspfOutline {
public:
    // A "track" child of the root's first "trackList", when the root is a
    // "playlist": the text from its '<' to the end of its end tag, and
    // whether a "location" child starts with text (so that it names a
    // location), which counts it without parsing it.
    struct Track {
        std::size_t begin;
        std::size_t end;
        bool namesLocation;
    };

    // Checks the markup (XmlMarkupScanner) and finds the tracks; the other
    // operations take the same text, which outlives the outline. False with
    // the reason when the markup is refused, or with an empty reason once
    // `stopped`, asked every few hundred tags, answers true.
    bool Scan(std::string_view text, int maxDepth, std::string& reason, const std::function<bool()>& stopped);

    const std::vector<Track>& Tracks() const { return mTracks; }
    // How many of tracks [first, end) name a location.
    std::size_t CountNamingLocation(std::size_t first) const;

    // The document without its tracks (the first track list's content cut
    // out, when it holds any tracks).
    std::string HeaderDocument(std::string_view text) const;
    // Tracks [first, last) as a document of their own, with what lies
    // between them: the parts of all tracks hold the list's whole content.
    std::string TracksDocument(std::string_view text, std::size_t first, std::size_t last) const;
    // Moves a line and column TinyXML gave for one of those documents to
    // where it lies in the text; for the header, true when that is after the
    // tracks (a fault among them would come first).
    bool PlaceInHeader(std::string_view text, int& line, int& column) const;
    void PlaceInTracks(std::string_view text, std::size_t first, int& line, int& column) const;

private:
    bool HasParts() const;
    // Where the part that starts with the track begins (track 0: where the
    // content begins; tracks.size(): where it ends).
    std::size_t PartBegin(std::size_t track) const;

    std::string_view mRootName;
    std::size_t mRootBegin = 0;
    std::size_t mRootEnd = 0;
    // The first track list's start tag and the start of its end tag; no
    // content to cut unless mListEnd > mListStartEnd.
    std::size_t mListBegin = 0;
    std::size_t mListStartEnd = 0;
    std::size_t mListEnd = 0;
    std::vector<Track> mTracks;
};

}  // namespace Sonvia::Services
