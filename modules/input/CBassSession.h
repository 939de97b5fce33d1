#pragma once

// BASS for this process: initialised without an output device when the input
// module is created, freed with every add-on when it goes.
class CBassSession {
public:
    CBassSession() = default;
    ~CBassSession() { End(); }
    CBassSession(const CBassSession&) = delete;
    CBassSession& operator=(const CBassSession&) = delete;

    // True when BASS can be used, also when it was set up already in this
    // process (then it is left to its owner). Otherwise code holds BASS's error.
    bool Start(int& code);
    // Unloads the add-ons and ends BASS, if this session started it.
    void End();

private:
    bool mStarted = false;
};
