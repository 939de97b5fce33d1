// libTrundel: the entry points of the mouse head tracker module library.
#include "CMouseTracker.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(CMouseTracker, L"MouseTracker", L"Simulate head motion using the mouse.", L"11/10/05")
