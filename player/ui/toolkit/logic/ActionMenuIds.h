#pragma once

#include <cstdint>
#include <map>

namespace Sonvia::UI {

// The menu ids of every action item of every action menu, program-wide:
// handed out from one counter that starts at 201 and is never reset, each
// remembered with a word that holds the action id in its high 16 bits and
// the owner index (the top-level menu's number, or the id of the item whose
// submenu holds the action) in its low 16 bits. GUI thread only.
class ActionMenuIds {
public:
    static constexpr int FirstId = 201;
    // The action ids of About and Preferences: their items keep them.
    static constexpr int AboutAction = 5013;
    static constexpr int PreferencesAction = 5019;
    // Selections that arrive with these are ignored (Exit, Help).
    static constexpr int ExitId = 5006;
    static constexpr int HelpId = 5009;

    static ActionMenuIds& Get();

    // The next menu id, remembered for the action and owner.
    int Allocate(int actionId, int ownerIndex);
    // The word of a menu id handed out here; false for any other id.
    bool Find(int menuId, std::uint32_t& word) const;
    int GetNextId() const { return mNextId; }

    static std::uint32_t MakeWord(int actionId, int ownerIndex);
    static int ActionOf(std::uint32_t word) { return static_cast<int>(word >> 16); }
    static int OwnerOf(std::uint32_t word) { return static_cast<int>(word & 0xFFFF); }

private:
    int mNextId = FirstId;
    std::map<int, std::uint32_t> mWords;
};

}  // namespace Sonvia::UI
