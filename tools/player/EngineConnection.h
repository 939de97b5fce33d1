#pragma once

// The engine connected through the flat API for the life of this object,
// with the compiled-in graph built.
#include "EnginePaths.h"

#include <string>

class EngineConnection {
public:
    explicit EngineConnection(const EnginePaths& paths);
    ~EngineConnection();
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    // Empty when the engine is up, else what went wrong.
    const std::string& Failure() const { return mFailure; }

    // Stops and disconnects now (the output module closes its files).
    void Disconnect();

private:
    std::string mFailure;
    bool mConnected = false;
};

// The engine's last error as one line of UTF-8.
std::string LastEngineError();
