// The program's boxes shown for real (not answered by the tests' hook) and
// left the ways a user leaves them without answering: Escape and the close
// box on a question mean No, Cancel where the box has one; a close from
// outside (the program asked to close) ends every box as Cancel; Return
// presses the default button, No on a question whose Yes deletes.
#include "ModalBox.h"
#include "TextEntryDialog.h"

#include "GuiTesting.h"

#include <gtest/gtest.h>

namespace {

using Sonvia::Testing::Leave;
using Sonvia::Testing::NameOf;
using Sonvia::Testing::RunAndLeaveBox;

constexpr Leave Ways[] = {Leave::Escape, Leave::CloseBox, Leave::FromOutside};

TEST(BoxAnswers, EscapeAndTheCloseBoxOnAQuestionMeanNoOrCancel)
{
    struct Case {
        const char* what;
        long style;
        // What Escape and the close box answer.
        int left;
    };
    const Case cases[] = {
        {"a question", wxYES_NO | wxICON_QUESTION, wxID_NO},
        {"a question with Cancel", wxYES_NO | wxCANCEL, wxID_CANCEL},
        {"OK or Cancel", wxOK | wxCANCEL, wxID_CANCEL},
        {"a message", wxOK | wxICON_ERROR, wxID_OK},
    };
    for (const Case& c : cases) {
        for (Leave way : Ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + NameOf(way));
            int answer = 0;
            EXPECT_TRUE(RunAndLeaveBox(
                [&] { answer = Sonvia::UI::ModalBox::Show(nullptr, "Delete everything?", "Question", c.style); },
                way));
            EXPECT_EQ(way == Leave::FromOutside ? wxID_CANCEL : c.left, answer);
        }
    }
}

TEST(BoxAnswers, ReturnOnAQuestionThatDeletesIsNoAndOnAnyOtherBoxItsFirstButton)
{
    const struct {
        const char* what;
        long style;
        int answer;
    } cases[] = {
        {"a question", wxYES_NO | wxICON_QUESTION, wxID_YES},
        {"a question that deletes", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_NO},
        {"a question with Cancel", wxYES_NO | wxCANCEL, wxID_YES},
        {"a question with Cancel that deletes", wxYES_NO | wxCANCEL | wxNO_DEFAULT, wxID_NO},
        {"OK or Cancel", wxOK | wxCANCEL, wxID_OK},
        {"a message", wxOK | wxICON_ERROR, wxID_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int answer = 0;
        EXPECT_TRUE(RunAndLeaveBox(
            [&] { answer = Sonvia::UI::ModalBox::Show(nullptr, "Delete everything?", "Question", c.style); },
            Leave::Return));
        EXPECT_EQ(c.answer, answer);
    }
}

TEST(BoxAnswers, EscapeAndTheCloseBoxOnAPromptCancelIt)
{
    for (Leave way : Ways) {
        SCOPED_TRACE(NameOf(way));
        int answer = 0;
        EXPECT_TRUE(RunAndLeaveBox(
            [&answer] {
                Sonvia::UI::TextEntryDialog prompt(nullptr, "The address:", "Prompt", "http://typed.test/",
                                                   wxOK | wxCANCEL | wxCENTRE);
                answer = prompt.ShowModal();
            },
            way));
        EXPECT_EQ(wxID_CANCEL, answer);
    }
}

}  // namespace
