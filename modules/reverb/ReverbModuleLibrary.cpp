// libReverb: the entry points of the reverb module library.
#include "CReverbModule.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(CReverbModule, L"ReverbModule", L"Filters L/R audio with an IIR reverb model", L"11/10/05")
