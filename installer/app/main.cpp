// sonvia-decoder-installer: offers the AAC decoder add-on, downloads and
// checks it, and prints where the verified file is.
#include <syslog.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InstallerProgram.h"

int main(int argc, char** argv)
{
    ::openlog("sonvia-decoder-installer", LOG_PID, LOG_USER);
    const auto log = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        ::syslog(LOG_NOTICE, "%s", line.c_str());
    };
    return sonvia::installer::RunInstallerProgram(std::vector<std::string>(argv + 1, argv + argc), stdout, log);
}
