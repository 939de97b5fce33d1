#include "helpers/Action.h"

#include "helpers/FixedText.h"

namespace Sonvia::API {

Action::Action() : mId(ActionEndId)
{
    mText[0] = '\0';
}

Action::Action(const char* text, int id) : mId(id)
{
    Helpers::CopyFixedText(mText, sizeof mText, text);
}

char* Action::GetText(char* buffer)
{
    if (buffer != nullptr)
        Helpers::CopyFixedText(buffer, ActionTextSize, mText);
    return buffer;
}

void Action::SetText(const char* text)
{
    Helpers::CopyFixedText(mText, sizeof mText, text);
}

}  // namespace Sonvia::API
