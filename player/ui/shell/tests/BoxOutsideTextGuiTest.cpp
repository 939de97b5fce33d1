// Text from outside in the program's boxes, shown for real: a control of
// the text's direction in a name (an override, an embedding, an isolate, a
// mark) is drawn as the log writes it, so it cannot turn the program's words
// after the name around.
#include "ModalBox.h"
#include "ErrorDialog.h"
#include "TextEntryDialog.h"

#include "GuiTesting.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

bool TurnsText(wchar_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AddLabels(wxWindow& window, std::wstring& drawn)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            drawn += label->GetLabel().ToStdWstring() + L"\n";
        AddLabels(*child, drawn);
    }
}

// The lines the box `show` puts up draws, read once it is on the screen;
// the box is then ended.
std::wstring DrawnText(const std::function<void()>& show)
{
    std::wstring drawn;
    bool read = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(window);
            if (read || box == nullptr || !box->IsModal() || !box->IsShownOnScreen())
                continue;
            AddLabels(*box, drawn);
            read = true;
            box->EndModal(wxID_CANCEL);
        }
    });
    Sonvia::Testing::ModalAnswers::Get().StandAside(true);
    watch.Start(20);
    show();
    watch.Stop();
    Sonvia::Testing::ModalAnswers::Get().StandAside(false);
    return drawn;
}

std::wstring WithoutBlanks(std::wstring text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L' ' || c == L'\n'; }),
               text.end());
    return text;
}

TEST(BoxOutsideText, AControlOfTheTextsDirectionInANameIsDrawnAsTheLogWritesIt)
{
    const struct {
        const wchar_t* control;
        const wchar_t* escape;
    } controls[] = {
        {L"\u202a", L"\\u202a"}, {L"\u202b", L"\\u202b"}, {L"\u202c", L"\\u202c"}, {L"\u202d", L"\\u202d"},
        {L"\u202e", L"\\u202e"}, {L"\u2066", L"\\u2066"}, {L"\u2067", L"\\u2067"}, {L"\u2068", L"\\u2068"},
        {L"\u2069", L"\\u2069"}, {L"\u200e", L"\\u200e"}, {L"\u200f", L"\\u200f"}, {L"\u061c", L"\\u061c"},
    };
    // Each name followed by the program's own words, as a refused package is told.
    std::wstring text;
    std::wstring escaped;
    for (const auto& c : controls) {
        const std::wstring words = L"egakcap.sns\" cannot be read: its first bytes are not those of a package.\n";
        text += L"The package \"/music/" + std::wstring(c.control) + words;
        escaped += L"The package \"/music/" + std::wstring(c.escape) + words;
    }
    const struct {
        const char* what;
        std::function<void()> show;
    } boxes[] = {
        {"a message box",
         [&] { Sonvia::UI::ModalBox::Show(nullptr, text, "SONVIA Message", wxOK | wxICON_INFORMATION); }},
        {"an error box",
         [&] {
             Sonvia::UI::ErrorDialog box(nullptr, text, "SONVIA Error", wxOK | wxICON_ERROR);
             box.ShowModal();
         }},
        {"a question", [&] { Sonvia::UI::ModalBox::Show(nullptr, text, "SONVIA", wxYES_NO | wxICON_QUESTION); }},
        {"a prompt",
         [&] {
             Sonvia::UI::TextEntryDialog prompt(nullptr, text, "SONVIA", wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
             prompt.ShowModal();
         }},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.what);
        const std::wstring drawn = DrawnText(box.show);
        ASSERT_FALSE(drawn.empty()) << "the box came up";
        EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(), TurnsText));
        // Its lines hold the names and the words after them in their order.
        EXPECT_NE(std::wstring::npos, WithoutBlanks(drawn).find(WithoutBlanks(escaped)));
    }
}

}  // namespace
