/*
 * Forks a display client that grabs the server and then sleeps; XSync waits for the server's
 * reply, so the byte follows the grab.
 */
#include "GrabHolder.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace Sonvia::Testing {

pid_t HoldAGrab(const std::string& display, int told)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::Display* client = XOpenDisplay(display.c_str());
    if (client == nullptr)
        ::_exit(1);
    XGrabServer(client);
    XSync(client, False);
    if (::write(told, "g", 1) != 1)
        ::_exit(1);
    for (;;)
        ::pause();
}

}  // namespace Sonvia::Testing
