/*
 * Splits a message at its first comma, so that "Play,a,b" gives the name "Play" and the arguments
 * "a,b", which a second call cuts into pieces.
 */
#include "MovieCommand.h"

namespace Sonvia::UI::Controls {

MovieCommand MovieCommand::Parse(const std::wstring& message)
{
    MovieCommand command;
    const size_t comma = message.find(L',');
    if (comma == std::wstring::npos) {
        command.name = message;
    } else {
        command.name = message.substr(0, comma);
        command.arguments = message.substr(comma + 1);
    }
    return command;
}

std::vector<std::wstring> MovieCommand::SplitArguments(const std::wstring& text)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) {
            // "a,,b," gives "a", "" and "b": after the last comma start equals the size, so
            // nothing is added.
            if (start < text.size())
                pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace Sonvia::UI::Controls
