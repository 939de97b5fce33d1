// libPennat: the entry points of the decoder input module library.
#include "CBassInput.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(CBassInput, L"SourceFileIn", L"Reads data for various audio file formats", L"09/25/06")
