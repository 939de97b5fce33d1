#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sonvia::bass {

// Objects behind 32-bit handles. A handle carries its kind, its slot and the
// slot's generation, so a freed handle stays invalid after the slot is reused
// and a handle of one kind is never taken for another. Lookups hand out shared
// ownership: an object removed while another thread uses it lives until that
// use ends.
template <class T>
class HandleTable {
public:
    enum Kind : uint32_t { Stream = 1, Plugin = 2, Sync = 3 };

    explicit HandleTable(Kind kind) : mKind(kind) {}

    // 0 when every slot is taken.
    uint32_t add(std::shared_ptr<T> object)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        uint32_t slot;
        if (!mFreeSlots.empty()) {
            slot = mFreeSlots.front();
            mFreeSlots.pop_front();
        } else {
            if (mSlots.size() >= kMaxSlots)
                return 0;
            slot = static_cast<uint32_t>(mSlots.size());
            mSlots.emplace_back();
        }
        mSlots[slot].object = std::move(object);
        return makeHandle(slot, mSlots[slot].generation);
    }

    std::shared_ptr<T> find(uint32_t handle) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int64_t slot = slotIndexOf(handle);
        return slot < 0 ? nullptr : mSlots[slot].object;
    }

    // The object that was removed, or null for an invalid handle.
    std::shared_ptr<T> remove(uint32_t handle)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int64_t slot = slotIndexOf(handle);
        return slot < 0 ? nullptr : release(static_cast<uint32_t>(slot));
    }

    std::vector<std::shared_ptr<T>> removeAll()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::shared_ptr<T>> removed;
        for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
            if (mSlots[slot].object)
                removed.push_back(release(slot));
        }
        return removed;
    }

    // Every live object with its handle, in slot order.
    std::vector<std::pair<uint32_t, std::shared_ptr<T>>> snapshot() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::pair<uint32_t, std::shared_ptr<T>>> live;
        for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
            if (mSlots[slot].object)
                live.emplace_back(makeHandle(slot, mSlots[slot].generation), mSlots[slot].object);
        }
        return live;
    }

private:
    static constexpr uint32_t kSlotBits = 16;
    static constexpr uint32_t kGenerationBits = 14;
    static constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1;
    static constexpr uint32_t kMaxGeneration = (1u << kGenerationBits) - 1;

    struct Slot {
        std::shared_ptr<T> object;
        uint32_t generation = 1;
    };

    uint32_t makeHandle(uint32_t slot, uint32_t generation) const
    {
        return (static_cast<uint32_t>(mKind) << (kSlotBits + kGenerationBits)) | (generation << kSlotBits) | (slot + 1);
    }

    // -1 unless the handle names a live object of this table's kind and generation.
    int64_t slotIndexOf(uint32_t handle) const
    {
        if ((handle >> (kSlotBits + kGenerationBits)) != mKind)
            return -1;
        const uint32_t slotNumber = handle & ((1u << kSlotBits) - 1);
        const uint32_t generation = (handle >> kSlotBits) & kMaxGeneration;
        if (slotNumber == 0 || slotNumber > mSlots.size())
            return -1;
        const Slot& slot = mSlots[slotNumber - 1];
        if (!slot.object || slot.generation != generation)
            return -1;
        return slotNumber - 1;
    }

    std::shared_ptr<T> release(uint32_t slot)
    {
        std::shared_ptr<T> object = std::move(mSlots[slot].object);
        mSlots[slot].object.reset();
        mSlots[slot].generation = mSlots[slot].generation % kMaxGeneration + 1;
        // Reusing the longest-free slot first keeps stale handles invalid for longest.
        mFreeSlots.push_back(slot);
        return object;
    }

    const Kind mKind;
    mutable std::mutex mMutex;
    std::vector<Slot> mSlots;
    std::deque<uint32_t> mFreeSlots;
};

} // namespace sonvia::bass
