/*
 * Moves a document between a string and a package entry; reading drops the line breaks, so "a",
 * "b" on two lines come back as "ab".
 */
#include "EntryText.h"

#include <wx/stream.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

namespace Sonvia {
namespace IO {

bool ReadJoinedLines(API::IStreamContainer& container, std::wstring& text, std::size_t limit)
{
    text.clear();
    wxTextInputStream* in = container.GetTextInputStream();
    const wxInputStream& source = in->GetInputStream();
    while (!container.Eof()) {
        const wxFileOffset before = source.TellI();
        text += in->ReadLine().ToStdWstring();
        // A reader that no longer moves would loop here for ever.
        if (text.size() > limit || (source.TellI() == before && !container.Eof())) {
            text.clear();
            return false;
        }
    }
    // Eof is also true for unreadable data, so the loop may have ended early; without this check a
    // truncated text would pass as whole.
    if (container.GetInputStream()->GetLastError() == wxSTREAM_READ_ERROR) {
        text.clear();
        return false;
    }
    return true;
}

void WriteEntryText(wxTextOutputStream& out, const std::wstring& text)
{
    out.WriteString(wxString(text));
    out.Flush();
}

}  // namespace IO
}  // namespace Sonvia
