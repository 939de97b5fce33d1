/*
 * Ties the engine's connection to an object: the constructor connects and builds the graph,
 * keeping the first failure as text, and the destructor undoes it.
 */
#include "EngineConnection.h"

#include "SonviaAPI.h"

#include "TextConversions.h"

#include <algorithm>

std::string LastEngineError()
{
    std::string text = Utf16ToUtf8(SNV_GetLastError(), -1);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

EngineConnection::EngineConnection(const EnginePaths& paths)
{
    const int connected = SNV_Connect(&paths);
    // Judged by the instance and not by the result, so an engine left behind by a failed start is
    // still disconnected.
    mConnected = SNV_GetEngineInstance() != nullptr;
    if (connected != 0) {
        mFailure = "the audio engine did not start (" + std::to_string(connected) + "): " + LastEngineError();
        return;
    }
    const int built = SNV_Initialize();
    if (built != 0)
        mFailure = "the audio engine could not build its graph (" + std::to_string(built) + "): " + LastEngineError();
}

EngineConnection::~EngineConnection()
{
    Disconnect();
}

void EngineConnection::Disconnect()
{
    if (!mConnected)
        return;
    // Cleared first, so the destructor does nothing after an explicit Disconnect.
    mConnected = false;
    SNV_Stop();
    SNV_Disconnect();
}
