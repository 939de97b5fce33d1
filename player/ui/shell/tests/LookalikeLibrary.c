/* Named like a library the program needs, in a folder the program is
   started from: loaded, it leaves a file in that folder. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void Loaded(void)
{
    const int file = open("lookalike-loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0)
        close(file);
}
