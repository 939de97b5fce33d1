#pragma once

#include <string>

namespace Sonvia {

// A four-part version number (major.minor.build.revision). A negative build
// marks a two-part version.
class Version {
public:
    Version() = default;
    Version(int majorPart, int minorPart, int buildPart = -1, int revisionPart = -1);
    // Parse of the text.
    explicit Version(const std::wstring& text);

    // Replaces all four parts: pieces between dots, in order, each read as a
    // decimal integer (leading blanks and a sign allowed, a piece without digits
    // gives 0); the first empty piece and everything after it leave the defaults,
    // a fifth piece and later are ignored.
    void Parse(const std::wstring& text);
    // "major.minor" when build is negative, otherwise all four parts (a revision
    // of -1 included).
    std::wstring ToString() const;

    // Each part on its own: major <= other's, and where asked minor <= other's and
    // build <= other's. The revision never counts.
    bool IsCoveredBy(const Version& other, bool checkMinor, bool checkBuild) const;
    // (major, minor, build) greater than the other's, most significant first. The
    // revision never counts.
    bool IsNewerThan(const Version& other) const;

    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const { return !(*this == other); }

    int Major = 0;
    int Minor = 0;
    int Build = -1;
    int Revision = -1;
};

}  // namespace Sonvia
