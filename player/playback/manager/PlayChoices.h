#pragma once

namespace Sonvia::Services {

// Which of the user's choices of what plays holds. A choice made now (a
// song picked, Play, Stop) holds at once. One that waits for something to
// come in (a list from the web, a page's streams, a file queued behind
// others) is numbered when it is made and holds once that comes in, unless
// a choice made after it holds already: then what came in does not start.
// What plays on by itself (the next entry, a list entry reached so) belongs
// to the choice that holds.
// An Echoverse from the web, and what is meant for the Echoverse shown (a
// picture), keep to one more rule: no other Echoverse was shown (loaded,
// cleared, made) or asked for after it. GUI thread only.
class PlayChoices {
public:
    // An Echoverse asked for that comes in later.
    struct Echoverse {
        unsigned choice;
        unsigned shown;
    };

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

    // An Echoverse was loaded, cleared or made.
    void ShowEchoverse() { ++mShown; }
    // Echoverses shown and asked for so far.
    unsigned Shown() const { return mShown; }
    // An Echoverse asked for now: with an entry that plays (`withEntry`) it
    // belongs to the choice that holds, else it is a choice made later.
    Echoverse AskEchoverse(bool withEntry) { return Echoverse{withEntry ? mHolding : MakeLater(), ++mShown}; }
    // The Echoverse asked for came in: true when no other Echoverse was
    // shown or asked for since, and Take says so.
    bool TakeEchoverse(const Echoverse& echoverse)
    {
        return echoverse.shown == mShown && Take(echoverse.choice);
    }

private:
    unsigned mMade = 0;
    unsigned mHolding = 0;
    unsigned mShown = 0;
};

}  // namespace Sonvia::Services
