/*
 * Sends an address to the opener that was set, else to wxLaunchDefaultBrowser, and returns the
 * answer of whichever ran.
 */
#include "DesktopBrowser.h"

#include <wx/utils.h>

namespace Sonvia::UI {
namespace {

DesktopBrowser::Opener& Current()
{
    static DesktopBrowser::Opener opener;
    return opener;
}

}  // namespace

bool DesktopBrowser::Open(const wxString& address)
{
    if (Current())
        return Current()(address);
    return wxLaunchDefaultBrowser(address);
}

void DesktopBrowser::SetOpener(Opener opener)
{
    Current() = std::move(opener);
}

}  // namespace Sonvia::UI
