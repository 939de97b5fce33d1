#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Sonvia {
namespace IO {

// The folders a load reads its visual files into before they take the
// visual folder's place, beside it: "<visual>.loading-XXXXXX" (six letters or
// digits), and that name with "-old" while the two change places where the
// system cannot swap them in one step. A load's own thread makes them and
// what is in them, and removes them when it ends; a run killed meanwhile, or
// a close that does not wait for that thread, would leave them behind. So a
// close removes the stages of its own process (RemoveOwn), and the start of
// the one player removes all (RemoveAll): another run of the program may be
// at a load of its own. A stage that began before either adds nothing to any
// of them from then on.
namespace VisualStages {

// A stage's leave to add to its folder, taken as the stage begins, until
// the stages of its visual folder are removed. Any thread.
class Ticket {
public:
    // `visual`: the visual folder, without a trailing separator.
    explicit Ticket(std::string visual);

    // Runs `make`, which adds one entry (a folder or a file) to the stage's
    // folder, or makes that folder, and gives what it returned; -1 with errno
    // ECANCELED, and nothing run, once the stages were removed since.
    int Make(const std::function<int()>& make) const;
    // Makes the stage's own folder from `pattern` (mkdtemp's) as Make does,
    // and notes it as this process's until ForgetStage.
    int MakeStageFolder(std::string& pattern) const;
    bool IsRemoved() const;
    const std::string& Visual() const { return mVisual; }

private:
    const std::string mVisual;
    const std::uint64_t mRound;
};

// "<visual>.loading-": what every stage folder's name begins with.
std::string Prefix(const std::string& visual);
// Whether an entry of that name beside the visual folder `visualName` (its
// last part) is named as a stage folder is.
bool IsStageName(const std::string& name, const std::string& visualName);
// Removes every folder of this user named as a stage folder beside `visual`
// (without a trailing separator), with all that is in it, whatever its mode;
// another user's folder, a link or a file of such a name and anything named
// otherwise stays. The stages begun before make nothing more. How many it
// removed.
int RemoveAll(const std::string& visual);
// As RemoveAll, for the stage folders this process made (and their "-old"
// names) alone. How many it removed.
int RemoveOwn(const std::string& visual);
// The stage folder `folder`, made by MakeStageFolder, is gone or no stage
// any more (it became the visual folder): no longer this process's.
void ForgetStage(const std::string& visual, const std::string& folder);
// Removes the folder with everything in it, following no link; nothing when
// it is no folder of this user.
void RemoveFolder(const std::string& path);

}  // namespace VisualStages
}  // namespace IO
}  // namespace Sonvia
