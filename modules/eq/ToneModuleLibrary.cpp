// libEQ: the entry points of the tone module library.
#include "CToneModule.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(CToneModule, L"ToneModule", L"Provides bass & treble tone controls", L"11/10/05")
