#pragma once

// Symbols the engine library shares with the flat API and the module libraries.
#define KOVA_EXPORT __attribute__((visibility("default")))
