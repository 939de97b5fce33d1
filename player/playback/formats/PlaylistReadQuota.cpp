/*
 * Decides for a reader whether to go on and which entries to take; a stop once seen stays, and
 * entries past the limit never reach the `wanted` check.
 */
#include "formats/PlaylistReadQuota.h"

namespace Sonvia::Services {

bool PlaylistReadQuota::Stopped()
{
    if (!mOutcome.stopped && mLimits.stop != nullptr && mLimits.stop->load(std::memory_order_relaxed))
        mOutcome.stopped = true;
    return mOutcome.stopped;
}

bool PlaylistReadQuota::Take(const std::wstring& location, const std::vector<std::wstring>& others)
{
    if (!HasRoom())
        return false;
    if (mLimits.wanted && !mLimits.wanted(location, others)) {
        ++mOutcome.unwanted;
        return false;
    }
    ++mTaken;
    return true;
}

}  // namespace Sonvia::Services
