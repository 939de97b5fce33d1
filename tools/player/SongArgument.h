#pragma once

// A song named on the command line, made into what the engine is given: an
// internet stream's address (its scheme in lower case, as the engine looks
// for it), or a file's name. A file must be a regular file that can be read
// (a FIFO or a device would leave the engine waiting in open()); its name
// goes to the engine as the program's paths do, whatever bytes it holds.
#include <string>

class SongArgument {
public:
    // Why the argument cannot be played, found without opening it; empty
    // when it may be.
    static std::string CannotPlay(const std::string& argument);
    // False with `why` set when the argument cannot be played.
    bool Prepare(const std::string& argument, std::string& why);

    const std::wstring& EngineName() const { return mEngineName; }
    bool IsStream() const { return mStream; }

    // A web location (sonvia::IsWebLocation): "http", "https" or "ftp" in any
    // letter case, also without a host ("http:/etc/x"), which is never a file.
    static bool IsStreamAddress(const std::string& argument);
    // The bytes with every sequence that is not valid UTF-8 replaced by U+FFFD.
    static std::string ValidUtf8(const std::string& bytes);

private:
    std::wstring mEngineName;
    bool mStream = false;
};
