// libOrvane: the entry points of the spherical head module library.
#include "CSphericalHead.h"
#include "ModuleLibrary.h"

SONVIA_MODULE_LIBRARY(CSphericalHead, L"SphericalHead", L"Implements the spherical head model", L"7/12/06")
