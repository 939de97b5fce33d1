/*
 * Feeds one fuzz input through the movie's framer and parsers and checks what must hold for any
 * bytes: no message is lost or altered, splitting a command keeps its text, and decoding a reply
 * does not lengthen it. RunOneMovieMessage appends the input in slices, compares the messages with
 * the input and then gives each one to CheckCommand. The first broken rule ends the run with its
 * text.
 */
#include "FuzzOneMovieMessage.h"

#include "MovieCommand.h"
#include "MovieFramer.h"
#include "MovieReply.h"

#include "helpers/Utf8Text.h"

#include <vector>

namespace Sonvia::UI::Controls::Fuzz {
namespace {

constexpr size_t Largest = 4096;

std::string CheckCommand(const std::wstring& message)
{
    const MovieCommand command = MovieCommand::Parse(message);
    if (command.name.find(L',') != std::wstring::npos)
        return "a name holds a comma";
    // Without a comma the whole message is the name; "Foo,a,b" is rebuilt from "Foo" and "a,b".
    const std::wstring rebuilt =
        message.find(L',') == std::wstring::npos ? command.name : command.name + L"," + command.arguments;
    if (rebuilt != message)
        return "name and arguments do not make the message";
    const std::vector<std::wstring> pieces = MovieCommand::SplitArguments(command.arguments);
    std::wstring joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].find(L',') != std::wstring::npos)
            return "an argument holds a comma";
        joined += (i > 0 ? L"," : L"") + pieces[i];
    }
    // Only an empty last piece may have gone.
    if (joined != command.arguments && joined + L"," != command.arguments)
        return "the arguments do not make the text";
    return std::string();
}

}  // namespace

std::string RunOneMovieMessage(const uint8_t* data, size_t size)
{
    // The first two bytes say where the receives are cut.
    const size_t step = size > 0 ? 1 + data[0] % 64 : 1;
    // A slice is step + skip bytes, from 1 to 71: first bytes of 65 and 10 give 2 + 2 = 4. Both
    // bytes stay part of the input.
    const size_t skip = size > 1 ? data[1] % 8 : 0;
    MovieFramer framer(Largest);
    std::vector<std::string> messages;
    const char* bytes = reinterpret_cast<const char*>(data);
    bool fits = true;
    for (size_t at = 0; at < size && fits; at += step + skip) {
        const size_t end = std::min(size, at + step + skip);
        fits = framer.Append(bytes + at, end - at, messages);
    }
    // What came out is the input up to its last complete message, cut at NULs.
    std::string expected;
    size_t count = 0;
    for (size_t i = 0; i < size; ++i)
        count += data[i] == 0 ? 1 : 0;
    // Each NUL ends one message, empty ones included. A refused Append stops the loop early, so
    // the count is compared only when all input was taken.
    if (fits && messages.size() != count)
        return "a message went missing";
    for (const std::string& message : messages) {
        expected += message;
        expected += '\0';
        if (message.size() > Largest)
            return "a message beyond the largest size came out";
    }
    if (fits && std::string(bytes, expected.size()) != expected)
        return "the messages are not the input";
    for (const std::string& message : messages) {
        const std::string broken = CheckCommand(Helpers::FromUtf8(message));
        if (!broken.empty())
            return broken;
    }
    const std::wstring text = Helpers::FromUtf8(std::string(bytes, size));
    // The result is ignored; the call only has to get through any text.
    MovieReply::ParseBool(text);
    const std::wstring element = MovieReply::ElementText(text);
    if (MovieReply::ParseString(text).size() > element.size())
        return "decoding made the text longer";
    return std::string();
}

}  // namespace Sonvia::UI::Controls::Fuzz
