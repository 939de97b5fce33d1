// Sonvia, the music player.
#include "SonviaApp.h"

int main(int argc, char** argv)
{
    return Sonvia::SonviaApp::Main(argc, argv);
}
