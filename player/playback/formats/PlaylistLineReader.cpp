#include "formats/PlaylistLineReader.h"

#include <exception>
#include <istream>
#include <streambuf>

namespace Sonvia::Services {

bool PlaylistLineReader::Next(std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buffer = mIn.rdbuf();
    if (mEnded || buffer == nullptr)
        return false;

    // Room for the longest line and the carriage return that may follow it.
    constexpr std::size_t kept = MaxLineBytes + 1;
    bool sawAnything = false;
    for (;;) {
        int c;
        try {
            c = buffer->sbumpc();
        } catch (const std::exception&) {
            // A read error ends the file where it happened.
            mIn.setstate(std::ios::badbit);
            c = std::char_traits<char>::eof();
        }
        if (c == std::char_traits<char>::eof()) {
            mEnded = true;
            mIn.setstate(std::ios::eofbit);
            if (!sawAnything)
                return false;
            break;
        }
        sawAnything = true;
        if (c == '\n')
            break;
        if (tooLong)
            continue;
        if (line.size() < kept) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
            line.clear();
        }
    }
    if (!tooLong && !line.empty() && line.back() == '\r')
        line.pop_back();
    if (mFirst) {
        mFirst = false;
        if (!tooLong && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
    }
    if (line.size() > MaxLineBytes) {
        tooLong = true;
        line.clear();
    }
    return true;
}

}  // namespace Sonvia::Services
