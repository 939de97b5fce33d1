/*
 * Hands the output module's class and descriptive texts to the library macro.
 */
#include "COutputModule.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(COutputModule, L"AudioOutput", L"Plays the rendered audio on the output device", L"06/01/25")
