// Draws the program's icon for the desktop, at build time:
// sonvia_app_icon SIZE FILE
#include "InterfaceImages.h"

#include "../ResourceFile.h"

#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

// Encodes the icon in memory before opening the output; exits 2 on bad arguments, 1 on a failed
// write.
int main(int argc, char** argv)
{
    // A wrong argument count or a non-numeric SIZE becomes 0, which the range check rejects.
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size <= 0 || size > 1024) {
        std::fprintf(stderr, "usage: %s SIZE FILE\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit(argc, argv);
    const std::vector<unsigned char> png =
        Sonvia::UI::ResourceFile::EncodePng(Sonvia::UI::Images::InterfaceImages::DrawAppIcon(size));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffer, so a late write failure still shows in the test of out below.
    out.close();
    if (png.empty() || !out) {
        std::fprintf(stderr, "%s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
