/*
 * Cuts a stream into lines of limited length, turning UTF-16 into UTF-8 on the way. Next asks
 * NextByte for one byte at a time; that has ReadMark examine the start once, then hands out what
 * waits in mPending before it reads more of the stream. A stop from the quota, like the end of the
 * stream, is final for the reader.
 */
#include "formats/PlaylistLineReader.h"

#include <exception>
#include <istream>
#include <streambuf>

namespace Sonvia::Services {

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

}  // namespace

int PlaylistLineReader::RawByte()
{
    std::streambuf* buffer = mIn.rdbuf();
    if (buffer == nullptr)
        return kEnd;
    try {
        return buffer->sbumpc();
    } catch (const std::exception&) {
        // A read error ends the file where it happened.
        mIn.setstate(std::ios::badbit);
        return kEnd;
    }
}

// Settles mForm from the first bytes. A mark is dropped, while bytes that turn out to be text stay
// in mPending for NextByte: a file starting with "#" has one byte read ahead and loses none.
void PlaylistLineReader::ReadMark()
{
    mStarted = true;
    for (int i = 0; i < 3; ++i) {
        const int c = RawByte();
        if (c == kEnd)
            break;
        mPending.push_back(static_cast<char>(c));
        // Only the bytes that could still start a mark are read ahead.
        std::size_t length = 0;
        const Helpers::ByteOrderMark mark = Helpers::ByteOrderMarkOf(mPending, length);
        if (mark == Helpers::ByteOrderMark::Utf16Little || mark == Helpers::ByteOrderMark::Utf16Big) {
            mForm = mark == Helpers::ByteOrderMark::Utf16Little ? Form::Utf16Little : Form::Utf16Big;
            mPending.clear();
            return;
        }
        if (mark == Helpers::ByteOrderMark::Utf8) {
            mPending.clear();
            return;
        }
        const bool maybeMark = std::string("\xEF\xBB\xBF").compare(0, mPending.size(), mPending) == 0 ||
                               (mPending.size() == 1 && (mPending[0] == '\xFF' || mPending[0] == '\xFE'));
        if (!maybeMark)
            return;
    }
}

int PlaylistLineReader::NextByte()
{
    if (!mStarted)
        ReadMark();
    for (;;) {
        // The cast keeps a 0xFF byte at 255, apart from the negative end value.
        if (mPendingAt < mPending.size())
            return static_cast<unsigned char>(mPending[mPendingAt++]);
        mPending.clear();
        mPendingAt = 0;
        if (mForm == Form::Bytes)
            return RawByte();
        const int first = RawByte();
        const int second = first == kEnd ? kEnd : RawByte();
        if (first == kEnd || second == kEnd) {
            mUtf16.Finish(mPending);
            // A last byte without its partner stands for a character too.
            if (first != kEnd)
                mPending += "\xEF\xBF\xBD";
            if (mPending.empty())
                return kEnd;
            // The leftover bytes go out first; after them the plain branch meets the end of the
            // stream, and the decoder is not finished twice.
            mForm = Form::Bytes;
            continue;
        }
        const unsigned high = static_cast<unsigned>(mForm == Form::Utf16Big ? first : second);
        const unsigned low = static_cast<unsigned>(mForm == Form::Utf16Big ? second : first);
        // Little-endian bytes 41 00 give the unit 0x0041, "A". If a unit adds no bytes yet, the
        // loop goes on to the next pair.
        mUtf16.Put(static_cast<char16_t>((high << 8) | low), mPending);
    }
}

bool PlaylistLineReader::Next(std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    if (mEnded)
        return false;

    // Room for the longest line and the carriage return that may follow it.
    constexpr std::size_t kept = MaxLineBytes + 1;
    bool sawAnything = false;
    for (;;) {
        // The first byte looks too: a flag set before the read ends it at once.
        if (mQuota != nullptr && mUnlooked-- == 0) {
            mUnlooked = BytesPerLook;
            if (mQuota->Stopped()) {
                // The line may hold a part already read; false tells the caller not to use it.
                mEnded = true;
                return false;
            }
        }
        const int c = NextByte();
        if (c == kEnd) {
            mEnded = true;
            mIn.setstate(std::ios::eofbit);
            // "a\nb" still yields "b", whereas "a\n" yields no empty line after "a".
            if (!sawAnything)
                return false;
            break;
        }
        sawAnything = true;
        if (c == '\n')
            break;
        // The rest of an overlong line is read but not stored, so the next call starts at a true
        // line start.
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
    // The loop lets one byte more than the limit through. If that was a carriage return it is gone
    // by now; otherwise the line is too long after all.
    if (line.size() > MaxLineBytes) {
        tooLong = true;
        line.clear();
    }
    return true;
}

}  // namespace Sonvia::Services
