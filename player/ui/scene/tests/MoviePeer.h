#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// Plays the scene movie against a MovieLink: a TCP client on 127.0.0.1 that
// reads the link's NUL-terminated messages, parses invoke documents, answers
// them if asked, and sends whatever text it is told to, whole, packed
// several to a write, or cut across writes. It can close politely or be
// "killed" (the connection reset, as when the process dies).
class MoviePeer {
public:
    struct Argument {
        std::string type;  // "number" or "string"
        std::string text;  // as written, still escaped
    };
    struct Invoke {
        bool valid = false;
        std::string name;
        std::string returnType;
        std::vector<Argument> arguments;
        // "name(1,0.500000,"text")"
        std::string Call() const;
    };

    static constexpr std::chrono::milliseconds DefaultLimit{20000};

    MoviePeer() = default;
    ~MoviePeer();
    MoviePeer(const MoviePeer&) = delete;
    MoviePeer& operator=(const MoviePeer&) = delete;

    // Connects, trying again while nothing listens yet, for at most `limit`.
    bool Connect(int port, std::chrono::milliseconds limit = DefaultLimit);
    bool IsOpen() const { return mSocket >= 0; }

    // The next message (the bytes before its NUL); none when nothing comes
    // within `limit` or the link closed the connection.
    std::optional<std::string> Next(std::chrono::milliseconds limit = DefaultLimit);
    // The next message as an invoke document; answered with
    // "Return,<undefined/>" when SetAnswering(true).
    std::optional<Invoke> NextInvoke(std::chrono::milliseconds limit = DefaultLimit);
    void SetAnswering(bool answer) { mAnswering = answer; }
    // Reads and drops `count` messages as fast as they come (for the benchmark).
    bool Drain(long count, std::chrono::milliseconds limit = DefaultLimit);

    // The text and one NUL, in one write.
    bool Send(const std::string& text);
    // Exactly these bytes, in one write.
    bool SendRaw(const std::string& bytes);
    // The bytes in one write per piece, cut at the given offsets.
    bool SendInPieces(const std::string& bytes, const std::vector<size_t>& cuts);

    void Close();
    // The connection reset at once, with nothing more read or written.
    void Kill();
    // True once the link has ended the connection (messages that come first are kept).
    bool WaitForClose(std::chrono::milliseconds limit = DefaultLimit);

    static Invoke ParseInvoke(const std::string& document);

private:
    bool Receive(std::chrono::steady_clock::time_point deadline);

    int mSocket = -1;
    std::string mPartial;
    std::deque<std::string> mMessages;
    bool mEnded = false;
    bool mAnswering = false;
};

}  // namespace Sonvia::Testing
