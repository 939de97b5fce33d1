/*
 * Keeps the last page asked for and the number of requests in file-wide variables, so counts carry
 * over between callers until Reset.
 */
#include "OptionsDlg.h"

#include "services/LogManager.h"

#include <string>

namespace Sonvia::UI::Panels::StandIns {
namespace {

// -1 means none asked for yet.
int gLastPage = -1;
int gShowCount = 0;

}  // namespace

void OptionsDlg::ShowOptions(wxWindow*, int page)
{
    gLastPage = page;
    ++gShowCount;
    Services::LogManager::GetInstance()->LogTrace(L"Options dialog asked for page " + std::to_wstring(page));
}

int OptionsDlg::GetLastPage()
{
    return gLastPage;
}

int OptionsDlg::GetShowCount()
{
    return gShowCount;
}

void OptionsDlg::Reset()
{
    gLastPage = -1;
    gShowCount = 0;
}

}  // namespace Sonvia::UI::Panels::StandIns
