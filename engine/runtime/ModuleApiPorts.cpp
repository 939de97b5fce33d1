// The KDX_ port functions: modules' only way to their ports. Engine
// exceptions become result codes here and are logged (which also makes them
// the engine's last error); a failed transfer also asks for a posted stop.
#include "CPortManager.h"
#include "KdxPorts.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "PortApiHost.h"
#include "PortLogText.h"

#include <stdexcept>

namespace {

using kova::error::IKovaException;

// Looks the manager up again on each call, so installing or clearing the host takes effect with
// the next port call. The exception for a null manager is not an IKovaException, so handlers for
// engine exceptions do not take it. In KDX_CreateOutputPort, for example, it reaches the catch-all
// and becomes -KDX_PORT_UNKNOWN_ERROR.
CPortManager& ports()
{
    CPortManager* manager = GetPortApiHost().portManager;
    if (manager == nullptr)
        throw std::logic_error("the engine has no port manager");
    return *manager;
}

bool enginePlays()
{
    // The reference stays valid because the host lives in a function-local static, but its
    // contents change when a host is set or cleared.
    const PortApiHost& host = GetPortApiHost();
    // An empty callback counts as not playing. It has to be tested first, since calling an empty
    // std::function throws std::bad_function_call.
    return host.isPlaying && host.isPlaying();
}

void logError(IKovaException& error)
{
    kova::log::Error(error.GetMessage());
}

// Never blocks: the failing call may come from a render thread that the stop
// has to join.
int stopAndFail(IKovaException& error, int code)
{
    const PortApiHost& host = GetPortApiHost();
    // The callback is empty while no host is installed. The failure is then still logged and its
    // code still returned.
    if (host.requestStop)
        host.requestStop();
    logError(error);
    // The code goes back unchanged, so the calling handler picks both its value and its sign.
    return code;
}

// Used by catch-all handlers, which have no exception object to take a message from, so the line
// is built from the call and its ID. For example, L"DestroyInputPort", L"PID" and 7 give "An
// unknown error occurred in call to DestroyInputPort, PID=7". Both names must be wide strings, as
// the %s of PortLogText expects.
void logUnknown(const wchar_t* operation, const wchar_t* idName, int id)
{
    kova::log::Error(PortLogText(L"An unknown error occurred in call to %s, %s=%d", operation, idName, id));
}

}  // namespace

int KDX_CreateOutputPort(int mid, int portNumber, const wchar_t* name)
{
    try {
        // Refused before the manager is reached, so a create call made during playback leaves the
        // ports as they are. The test sits inside the try so that an exception from the isPlaying
        // callback also becomes a result code.
        if (enginePlays()) {
            kova::log::Error(L"Cannot create a port during playback.");
            // Codes are negated here but not in the destroy functions. Keep the sign when adding a
            // path, because callers see nothing but this number.
            return -KDX_PORT_NOT_CREATED;
        }
        // The manager's result is passed on as it is, including a failure it reports by value
        // instead of by exception. Such a failure is not logged here.
        return ports().CreateOutputPort(mid, portNumber, name);
    } catch (IKovaException& e) {
        logError(e);
        return -KDX_PORT_NOT_CREATED;
    } catch (...) {
        logUnknown(L"CreateOutputPort", L"MID", mid);
        return -KDX_PORT_UNKNOWN_ERROR;
    }
}

// Follows the same steps as KDX_CreateOutputPort, with the same negated codes, so a change to the
// playback rule or the error mapping belongs in both.
int KDX_CreateInputPort(int mid, int portNumber, const wchar_t* name)
{
    try {
        if (enginePlays()) {
            kova::log::Error(L"Cannot create a port during playback.");
            return -KDX_PORT_NOT_CREATED;
        }
        return ports().CreateInputPort(mid, portNumber, name);
    } catch (IKovaException& e) {
        logError(e);
        return -KDX_PORT_NOT_CREATED;
    } catch (...) {
        logUnknown(L"CreateInputPort", L"MID", mid);
        return -KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_DestroyOutputPort(int pid)
{
    try {
        // Destroying has the same playback rule as creating. The refusal is returned directly and
        // involves no exception, so it logs its own line.
        if (enginePlays()) {
            kova::log::Error(L"Cannot destroy a port during playback.");
            // Not negated, unlike the refusal in the create functions.
            return KDX_PORT_NOT_DESTROYED;
        }
        return ports().DestroyOutputPort(pid);
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_DESTROYED;
    } catch (...) {
        logUnknown(L"DestroyOutputPort", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

// The input-side twin of KDX_DestroyOutputPort: same playback rule, same unnegated codes.
int KDX_DestroyInputPort(int pid)
{
    try {
        if (enginePlays()) {
            kova::log::Error(L"Cannot destroy a port during playback.");
            return KDX_PORT_NOT_DESTROYED;
        }
        return ports().DestroyInputPort(pid);
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_DESTROYED;
    } catch (...) {
        logUnknown(L"DestroyInputPort", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

// The playing state is not consulted here, unlike in the create and destroy functions, so a module
// can reach the manager through this call during playback as well.
int KDX_InitializeOutputPort(int pid, int channels, int channelSize)
{
    try {
        return ports().InitializeOutputPort(pid, channels, channelSize);
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_INITIALIZED;
    }
}

int KDX_GetInputPortChannels(int pid)
{
    try {
        return ports().GetInputPortChannels(pid);
    } catch (IKovaException& e) {
        logError(e);
        return 0;
    } catch (...) {
        logUnknown(L"GetInputPortChannels", L"PID", pid);
        return -KDX_PORT_UNKNOWN_ERROR;
    }
}

// The size and the error codes share one return value, so both handlers negate their code, which a
// caller must check for before using the result as a size.
int KDX_GetInputPortChannelSize(int pid)
{
    try {
        return ports().GetInputPortChannelSize(pid);
    } catch (IKovaException& e) {
        logError(e);
        return -KDX_PORT_CHANNEL_SIZE_NOT_READ;
    } catch (...) {
        logUnknown(L"GetInputPortChannelSize", L"PID", pid);
        return -KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_LimitInputPortChannels(int pid, int channels)
{
    try {
        return ports().LimitInputPortChannels(pid, channels);
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_CREATED;
    } catch (...) {
        logUnknown(L"LimitInputPortChannels", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_GetOutputPortChannelLimit(int pid)
{
    try {
        return ports().GetOutputPortChannelLimit(pid);
    } catch (IKovaException& e) {
        logError(e);
        return -KDX_PORT_NOT_CREATED;
    } catch (...) {
        logUnknown(L"GetOutputPortChannelLimit", L"PID", pid);
        return -KDX_PORT_UNKNOWN_ERROR;
    }
}

// A failed flush is only logged and reported. It goes through logError and not stopAndFail, so it
// does not ask the engine to stop.
int KDX_FlushOutputPort(int pid)
{
    try {
        return ports().Flush(pid);
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_INITIALIZED;
    } catch (...) {
        logUnknown(L"FlushOutputPort", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_FlushAllPorts()
{
    try {
        return ports().FlushAll();
    } catch (IKovaException& e) {
        logError(e);
        return KDX_PORT_NOT_INITIALIZED;
    } catch (...) {
        // There is no port ID to report for a call that covers all ports, so the text is written
        // out here and logUnknown is not used.
        kova::log::Error(L"An unknown error occurred in call to FlushAllPorts");
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

// The address is handed to the manager by reference, and the handlers here do not set it. After a
// failure it holds whatever it held when the exception left the manager, so the caller must check
// the result before using it.
int KDX_PortWriteAddress(int pid, int channel, float*& address)
{
    try {
        return ports().PortWriteAddress(pid, channel, address);
    } catch (IKovaException& e) {
        // An engine exception goes through stopAndFail, which posts the stop, logs the message and
        // hands back the code given here.
        return stopAndFail(e, KDX_PORT_WRITE_FAILED);
    } catch (...) {
        logUnknown(L"PortWriteAddress", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

// Has the same contract for the address as KDX_PortWriteAddress: it means nothing until the result
// has been checked.
int KDX_PortReadAddress(int pid, int channel, float*& address)
{
    try {
        return ports().PortReadAddress(pid, channel, address);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_READ_FAILED);
    } catch (...) {
        logUnknown(L"PortReadAddress", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

// Passes the caller's own sample pointer on unchecked, whereas KDX_PortWriteAddress gives the
// caller an address to write to.
int KDX_PortWriteChannel(int pid, int channel, float* data)
{
    try {
        return ports().PortWriteChannel(pid, channel, data);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_WRITE_FAILED);
    } catch (...) {
        logUnknown(L"PortWriteChannel", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_PortReadChannel(int pid, int channel, float* data)
{
    try {
        return ports().PortReadChannel(pid, channel, data);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_READ_FAILED);
    } catch (...) {
        logUnknown(L"PortReadChannel", L"PID", pid);
        return KDX_PORT_UNKNOWN_ERROR;
    }
}

int KDX_PortReadDone(int pid)
{
    try {
        return ports().PortReadDone(pid);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_READ_DONE_FAILED);
    }
}

// Overload that also passes a count to the manager. It shares its failure code with the version
// without one, so the result does not tell which of the two failed.
int KDX_PortReadDone(int pid, int count)
{
    try {
        return ports().PortReadDone(pid, count);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_READ_DONE_FAILED);
    }
}

int KDX_PortWriteDone(int pid)
{
    try {
        return ports().PortWriteDone(pid);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_WRITE_DONE_FAILED);
    }
}

int KDX_PortWriteDone(int pid, int count)
{
    try {
        return ports().PortWriteDone(pid, count);
    } catch (IKovaException& e) {
        return stopAndFail(e, KDX_PORT_WRITE_DONE_FAILED);
    }
}
