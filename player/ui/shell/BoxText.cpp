#include "BoxText.h"

#include "LogLineText.h"
#include "services/LogManager.h"

#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Sonvia::UI {
namespace {

constexpr wchar_t ZeroWidthJoiner = 0x200D;

// Where a long word is best broken: after a folder's separator, else after
// a mark within a name or an address.
bool IsSlash(wchar_t c)
{
    return c == '/' || c == '\\';
}

bool IsMark(wchar_t c)
{
    return c == '-' || c == '_' || c == '.' || c == '?' || c == '&' || c == '=' || c == ':';
}

// Drawn together with the character before it (a combining mark, a joiner,
// a variation selector, a skin tone, a tag of a flag): no line starts with it.
bool JoinsTheOneBefore(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0x10FFFF)
        return false;
    return g_unichar_ismark(code) || code == ZeroWidthJoiner || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F);
}

struct Line {
    size_t start = 0;
    size_t stop = 0;
};

// Cuts a text into lines one after the other. A line is first laid out by
// the widths of its characters measured one by one (each character once),
// then measured whole: shaping and kerning may draw it wider than its
// characters add up to, and then it is cut shorter.
class Wrapper {
public:
    Wrapper(const std::wstring& text, int width, const BoxText::Measure& measure)
        : mText(text), mWidth(width), mMeasure(measure)
    {
        mAscii.fill(-1);
    }

    // The line that begins at `at` (its leading blanks skipped); `at` moves
    // on to where the next one begins. False once the text is used up: a
    // text of N line feeds has N + 1 lines, the empty text one empty line.
    bool Next(size_t& at, Line& line)
    {
        if (at > mText.size())
            return false;
        size_t start = at;
        while (start < mText.size() && mText[start] == ' ')
            ++start;
        long long width = 0;
        size_t over = start;
        while (over < mText.size() && mText[over] != '\n') {
            width += Width(mText[over]);
            if (width > mWidth)
                break;
            ++over;
        }
        size_t next = 0;
        if (over == mText.size() || mText[over] == '\n') {
            line = {start, TrimmedEnd(start, over)};
            next = over + 1;
        } else {
            Cut(start, over, line, next);
        }
        if (line.stop > line.start + 1 && Measured(line.start, line.stop) > mWidth) {
            // The longest start of the line that fits as drawn: at least one character.
            size_t fits = 1;
            size_t tooLong = line.stop - line.start;
            while (tooLong - fits > 1) {
                const size_t middle = fits + (tooLong - fits) / 2;
                if (Measured(line.start, line.start + middle) <= mWidth)
                    fits = middle;
                else
                    tooLong = middle;
            }
            Cut(line.start, line.start + fits, line, next);
        }
        at = next;
        return true;
    }

    wxString Text(const Line& line) const { return wxString(mText.data() + line.start, line.stop - line.start); }

private:
    int Width(wchar_t c)
    {
        const auto code = static_cast<std::uint32_t>(c);
        if (code < mAscii.size()) {
            if (mAscii[code] < 0)
                mAscii[code] = std::max(0, mMeasure(wxString(c)));
            return mAscii[code];
        }
        const auto found = mOthers.find(c);
        if (found != mOthers.end())
            return found->second;
        const int width = std::max(0, mMeasure(wxString(c)));
        mOthers.emplace(c, width);
        return width;
    }

    int Measured(size_t start, size_t stop) const
    {
        return mMeasure(wxString(mText.data() + start, stop - start));
    }

    size_t TrimmedEnd(size_t start, size_t stop) const
    {
        while (stop > start && mText[stop - 1] == ' ')
            --stop;
        return stop;
    }

    // The character at `at` is drawn with the one before it.
    bool Joined(size_t at) const
    {
        return at > 0 && at < mText.size() && mText[at] != '\n' &&
               (JoinsTheOneBefore(mText[at]) || mText[at - 1] == ZeroWidthJoiner);
    }

    // The characters from `start` up to `over` fit, the one at `over` (on
    // the same paragraph) does not: the line ends at the last blank, else
    // after the last separator of the word, else where it must, with at
    // least one character.
    void Cut(size_t start, size_t over, Line& line, size_t& next) const
    {
        for (size_t blank = over; blank > start; --blank) {
            if (mText[blank] == ' ') {
                line = {start, TrimmedEnd(start, blank)};
                next = blank + 1;
                return;
            }
        }
        size_t cut = std::max(over, start + 1);
        bool found = false;
        for (bool (*separator)(wchar_t) : {IsSlash, IsMark}) {
            for (size_t at = over; at > start + 1 && !found; --at) {
                if (separator(mText[at - 1])) {
                    cut = at;
                    found = true;
                }
            }
        }
        const size_t first = cut;
        while (cut > start + 1 && Joined(cut))
            --cut;
        // A cluster wider than a line stays whole.
        if (Joined(cut)) {
            cut = first;
            while (Joined(cut))
                ++cut;
        }
        line = {start, cut};
        next = cut;
    }

    const std::wstring& mText;
    const int mWidth;
    const BoxText::Measure& mMeasure;
    std::array<int, 128> mAscii{};
    std::unordered_map<wchar_t, int> mOthers;
};

// The lines one below the other.
class Lines {
public:
    void Add(const Wrapper& wrapper, const std::vector<Line>& lines)
    {
        for (const Line& line : lines) {
            if (mStarted)
                mText += '\n';
            mText += wrapper.Text(line);
            mStarted = true;
        }
    }
    const wxString& Text() const { return mText; }

private:
    wxString mText;
    bool mStarted = false;
};

std::vector<Line> AllLines(Wrapper& wrapper, size_t from)
{
    std::vector<Line> lines;
    Line line;
    while (wrapper.Next(from, line))
        lines.push_back(line);
    return lines;
}

// What stands for the characters left out: the most it can tell in the room.
enum class Mark { Whole, Short, Least };

std::wstring LeftOutMark(Mark mark, size_t characters)
{
    switch (mark) {
    case Mark::Whole:
        return L"[\u2026 " + std::to_wstring(characters) + L" characters left out; the whole text is in the log \u2026]";
    case Mark::Short:
        return L"[\u2026 " + std::to_wstring(characters) + L" characters left out \u2026]";
    case Mark::Least:
        break;
    }
    return L"[\u2026]";
}

// The display a box over the window goes on; the first one without a window.
wxRect DisplayArea(const wxWindow* over)
{
    const int index = over != nullptr ? wxDisplay::GetFromWindow(over) : wxNOT_FOUND;
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

}  // namespace

wxString BoxText::Fitted(const wxString& text, Room room, const Measure& measure, bool* shortened)
{
    if (shortened != nullptr)
        *shortened = false;
    const std::wstring all = text.ToStdWstring();
    Wrapper wrapper(all, room.width, measure);
    const size_t limit = room.lines > 0 ? static_cast<size_t>(room.lines) : std::numeric_limits<size_t>::max();

    std::vector<Line> head;
    std::vector<size_t> headNext;
    size_t at = 0;
    Line line;
    while (head.size() <= limit && wrapper.Next(at, line)) {
        head.push_back(line);
        headNext.push_back(at);
    }
    Lines out;
    if (head.size() <= limit) {
        out.Add(wrapper, head);
        return out.Text();
    }

    // Too many lines: the first and the last ones, the mark between them
    // (its lines counted for the most characters it could tell), at least
    // one line of each.
    Mark mark = Mark::Least;
    size_t markLines = 1;
    for (Mark tried : {Mark::Whole, Mark::Short}) {
        const std::wstring longest = LeftOutMark(tried, all.size());
        Wrapper markWrapper(longest, room.width, measure);
        const size_t lines = AllLines(markWrapper, 0).size();
        if (lines + 2 <= limit) {
            mark = tried;
            markLines = lines;
            break;
        }
    }
    const size_t kept = std::max<size_t>(2, limit > markLines ? limit - markLines : 0);
    const size_t headLines = (kept + 1) / 2;
    const size_t tailLines = kept - headLines;
    head.resize(headLines);
    const size_t headEnd = head.back().stop;
    const size_t afterHead = headNext[headLines - 1];

    // The last lines: a wrap from far enough before the end. Its first line
    // may begin inside a word and is not taken; the distance doubles until
    // there are lines enough, so the work grows with what is shown.
    size_t longest = 16;
    for (const Line& shown : head)
        longest = std::max(longest, shown.stop - shown.start);
    size_t distance = (tailLines + 2) * longest * 2;
    std::vector<Line> tail;
    while (true) {
        const size_t from = all.size() - std::min(distance, all.size() - afterHead);
        tail = AllLines(wrapper, from);
        if (from == afterHead || tail.size() > tailLines)
            break;
        distance *= 2;
    }
    tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(std::min(tailLines, tail.size())));
    const size_t leftOut = (tail.empty() ? all.size() : tail.front().start) - headEnd;

    const std::wstring markText = LeftOutMark(mark, leftOut);
    Wrapper shownMark(markText, room.width, measure);
    out.Add(wrapper, head);
    out.Add(shownMark, AllLines(shownMark, 0));
    out.Add(wrapper, tail);
    if (shortened != nullptr)
        *shortened = true;
    return out.Text();
}

BoxText::Room BoxText::RoomFor(const wxWindow* over, int ownLines)
{
    const wxRect area = DisplayArea(over);
    wxScreenDC screen;
    screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int lineHeight = std::max(1, screen.GetTextExtent("Ag").GetHeight());
    // The toolkit's box wraps its text again at seventy times the width of
    // a "g" (and splits a line that reaches it): one less keeps the lines
    // as they are made here.
    const int character = std::max(1, screen.GetTextExtent("g").GetWidth());
    Room room;
    room.width = std::max(8 * character, std::min(area.GetWidth() / 2, 69 * character));
    // The box makes itself at least two thirds as tall as it is wide; the
    // height that keeps it within the width, and within the height, less its
    // own lines.
    const int height = std::min(area.GetHeight(), area.GetWidth() * 2 / 3) - ownLines * lineHeight;
    room.lines = std::max(3, height / lineHeight);
    return room;
}

wxString BoxText::ForBox(const wxString& text, const wxString& caption, const wxWindow* over, int ownLines)
{
    wxScreenDC screen;
    screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    bool shortened = false;
    const wxString shown =
        Fitted(wxString(LogLinesText(text.ToStdWstring())), RoomFor(over, ownLines),
               [&screen](const wxString& piece) { return screen.GetTextExtent(piece).GetWidth(); }, &shortened);
    if (shortened) {
        Services::LogManager::GetInstance()->LogError(L"The box \"" + caption.ToStdWstring() +
                                                      L"\" shows its text shortened; the whole text: " +
                                                      text.ToStdWstring());
    }
    return shown;
}

wxString BoxText::WholeMessage(const wxMessageDialogBase& box)
{
    const auto* fitted = dynamic_cast<const FittedMessageBox*>(&box);
    return fitted != nullptr ? fitted->GetWholeMessage() : box.GetMessage();
}

namespace {

// A box's own lines besides its text, in lines of text: the caption, the
// borders, the line above the buttons and the buttons.
constexpr int BoxLines = 8;

}  // namespace

FittedMessageBox::FittedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                                   const wxPoint& position)
    : wxGenericMessageDialog(parent, message, caption, style, position), mWhole(message)
{
    // The toolkit ends a box without Cancel on Escape or the close box with
    // its affirmative button: on a question that is Yes.
    if ((style & wxYES_NO) == wxYES_NO && (style & wxCANCEL) == 0)
        SetEscapeId(wxID_NO);
    SetMessage(BoxText::ForBox(message, caption, GetParent(), BoxLines));
}

bool FittedMessageBox::Show(bool show)
{
    if (show) {
        // Made to fit; should the toolkit's layout still come out larger,
        // the box stays on the display whole rather than leave it.
        const wxRect area = DisplayArea(GetParent() != nullptr ? GetParent() : this);
        wxRect rect = GetRect();
        if (!area.Contains(rect)) {
            rect.SetWidth(std::min(rect.GetWidth(), area.GetWidth()));
            rect.SetHeight(std::min(rect.GetHeight(), area.GetHeight()));
            rect.SetX(std::clamp(rect.GetX(), area.GetX(), area.GetRight() + 1 - rect.GetWidth()));
            rect.SetY(std::clamp(rect.GetY(), area.GetY(), area.GetBottom() + 1 - rect.GetHeight()));
            SetSize(rect);
        }
    }
    return wxGenericMessageDialog::Show(show);
}

}  // namespace Sonvia::UI
