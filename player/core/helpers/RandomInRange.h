#pragma once

namespace Sonvia {

// low + a pseudo-random number below (high - low); 0 when high <= low. One
// process-wide generator, seeded once; callable from any thread.
int RandomInRange(int low, int high);

}  // namespace Sonvia
