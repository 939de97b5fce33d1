#include "helpers/RandomInRange.h"

#include <mutex>
#include <random>

namespace Sonvia {

int RandomInRange(int low, int high)
{
    if (high <= low)
        return 0;
    static std::mutex lock;
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    const unsigned span = static_cast<unsigned>(static_cast<long long>(high) - low);
    std::lock_guard<std::mutex> guard(lock);
    std::uniform_int_distribution<unsigned> pick(0, span - 1);
    return static_cast<int>(static_cast<long long>(low) + pick(generator));
}

}  // namespace Sonvia
