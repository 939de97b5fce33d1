#pragma once

namespace Sonvia::Services {

// Which of the user's choices of what plays holds. A choice made now (a
// song picked, Play, Stop) holds at once. One that waits for something to
// come in (a list from the web, a page's streams, a file queued behind
// others) is numbered when it is made and holds once that comes in, unless
// a choice made after it holds already: then what came in does not start.
// What plays on by itself (the next entry, a list entry reached so) belongs
// to the choice that holds. GUI thread only.
class PlayChoices {
public:
    // A choice that holds from now on.
    unsigned MakeNow()
    {
        mHolding = ++mMade;
        return mHolding;
    }
    // A choice that holds once Take says so.
    unsigned MakeLater() { return ++mMade; }
    // The choice that holds.
    unsigned Holding() const { return mHolding; }
    // What `choice` waited for came in: true when nothing chosen after it
    // holds, and the choice holds from now on.
    bool Take(unsigned choice)
    {
        if (choice < mHolding)
            return false;
        mHolding = choice;
        return true;
    }

private:
    unsigned mMade = 0;
    unsigned mHolding = 0;
};

}  // namespace Sonvia::Services
