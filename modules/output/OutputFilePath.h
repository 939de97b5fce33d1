#pragma once

#include <string>

// Where the output module saves its WAV file: directly inside the temporary
// folder, whatever "Output FileName" holds. Only the name's last path
// component counts ("/" and "\" both separate); "", "." and ".." become
// "output", control characters become "_", and a ".wav" the user typed is not
// doubled. Empty when there is no temporary folder.
std::wstring OutputFilePath(const std::wstring& tempFolder, const std::wstring& requestedName);
