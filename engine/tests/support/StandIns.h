#pragma once

#include "EngineFolders.h"

#include <initializer_list>
#include <string>

// Copies the pass-through stand-ins of the graph's module libraries
// (libPennat.so … libEQ.so) into the folders' Modules folder, except those
// named (by library file name) in `except`.
void CopyStandIns(const EngineFolders& folders, std::initializer_list<std::string> except = {});
