#pragma once

// Opening a file that this process writes into a folder it was given (logs,
// rendered audio): an existing file is used only when it is a regular file
// of our own and not a symbolic link, so a link or a file planted in a
// shared folder is never written through; a new file is created exclusively.
#include <string>

// A descriptor open for writing on an empty file (an existing one is
// emptied), close-on-exec; -1 with the reason in `why` when refused.
int OpenOwnFileForWriting(const std::string& path, unsigned int mode, std::string& why);
