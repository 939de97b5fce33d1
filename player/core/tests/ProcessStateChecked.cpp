// Every test of this binary is held to leaving the process as it found it.
#include "ProcessStateCheck.h"

namespace {
const bool gChecked = (Sonvia::Testing::ProcessStateCheck::Install(), true);
}  // namespace
