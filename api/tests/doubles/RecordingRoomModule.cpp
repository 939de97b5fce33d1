// A room module that renders nothing and records every parameter change it is
// told of, in order, so a test sees exactly which changes reached the room and
// in which order. Ports, parameters and item counts are the real module's.
#include "KdxApi.h"
#include "ModuleLibrary.h"
#include "PortTypes.h"

#include "RecordedDelivery.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// Guards gDeliveries, which UpdateParameter fills and RecordingRoom_Take empties, possibly on
// different threads.
std::mutex gMutex;
// Lives at file scope so that the exported function can reach it without a module pointer. Room
// instances in the same loaded library therefore share one log.
std::vector<RecordedDelivery> gDeliveries;

struct ParameterSpec {
    const wchar_t* name;
    // Also the value given to each item that Create adds.
    float initial;
    int items;  // the listener, the room size and six sources where per position
};

// The table holds no ids: Create learns each one from the parameter it gets back.
// DrainRoomDeliveries in the test support relies on "EarPos" having id 207, so check that before
// adding, removing or moving entries.
constexpr ParameterSpec kParameters[] = {
    {L"Spherical Head Enable", 1.0f, 1}, {L"PosX", 0.5f, 8},         {L"PosY", 0.5f, 8},
    {L"PosZ", 0.5f, 8},                  {L"SourceUpdate", -1.0f, 8}, {L"SourceUpdateSingle", -1.0f, 7},
    {L"NumSources", 6.0f, 1},            {L"EarPos", 72.0f, 1},      {L"ReflecCoeff", 0.0f, 7},
    {L"MotionRecord", 0.0f, 8},          {L"MotionPlay", 0.0f, 8},   {L"MotionClear", 0.0f, 2},
    {L"MotionReset", 0.0f, 2},           {L"MotionSerialize", -1.0f, 5}, {L"MotionLoop", 0.0f, 7},
    {L"EnableMaxResample", 1.0f, 1},
};

struct PortSpec {
    bool output;
    int type;
    const wchar_t* name;
};

constexpr PortSpec kPorts[] = {
    {false, PORT_TYPE_RING_BUFFER, L"AudioIn"},
    {false, PORT_TYPE_ISENSE_HT, L"HeadIn"},
    {false, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust Reverb"},
    {false, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Gain Adjust Source"},
    {true, PORT_TYPE_SINGLE_BUFFER, L"OutL"},
    {true, PORT_TYPE_SINGLE_BUFFER, L"OutR"},
};

constexpr int kSeekControl = 4;
constexpr int kMuteControl = 6;

class CRecordingRoom : public IModuleBase, public IParameterUpdate {
public:
    explicit CRecordingRoom(int mid) : mMid(mid) {}

    // Builds ports first, then the module's own parameters, then attaches to two controls it does
    // not create. The first parameter that cannot be created ends it with 1.
    int Create() override
    {
        for (const PortSpec& port : kPorts) {
            if (port.output)
                KDX_CreateOutputPort(mMid, port.type, port.name);
            else
                KDX_CreateInputPort(mMid, port.type, port.name);
        }
        for (const ParameterSpec& spec : kParameters) {
            IParameter* parameter = nullptr;
            if (KDX_CreateParameter(mMid, spec.name, spec.initial, this, parameter, true) != 0)
                return 1;
            // Grows the parameter to the wanted size whatever it starts with. If "PosX" begins
            // with one item, seven more are added to reach 8.
            while (parameter->GetParameterItemCount() < spec.items)
                parameter->AddParameterItem(spec.initial);
            mParameters[parameter->GetParameterID()] = parameter;
        }
        // These parameters are looked up, not created, with this object passed as the one to
        // update. A control that is not found is left out of the map and does not fail Create.
        for (int id : {kSeekControl, kMuteControl}) {
            IParameter* parameter = nullptr;
            KDX_GetParameter(mMid, id, this, parameter);
            if (parameter != nullptr)
                mParameters[id] = parameter;
        }
        return 0;
    }
    int Destroy() override { return 0; }
    // Never played.
    int InitializeRun() override { return 1; }
    int Run() override { return 1; }
    int ExitRun() override { return 0; }

    int UpdateParameter(int id) override
    {
        // Ids that Create did not store are ignored and still reported as handled with 0.
        auto found = mParameters.find(id);
        if (found == mParameters.end())
            return 0;
        IParameter* parameter = found->second;
        // The call carries only an id, so the item and its value are asked of the parameter now.
        // The record thus holds the value at delivery, not necessarily the one at the time of the
        // request.
        const int index = parameter->GetChangedParameterIndex();
        const float value = parameter->GetParameterValue(index);
        // Taken after the parameter has been read, so the lock covers just the append.
        std::lock_guard<std::mutex> lock(gMutex);
        gDeliveries.push_back({id, index, value});
        return 0;
    }

private:
    int mMid;
    std::map<int, IParameter*> mParameters;
};

}  // namespace

SONVIA_MODULE_LIBRARY(CRecordingRoom, L"SphericalHead", L"Records the changes it is told of", L"")

SONVIA_MODULE_ENTRY std::vector<RecordedDelivery> RecordingRoom_Take()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Hands over the whole log and leaves an empty one under the same lock, so a delivery is
    // returned once and none slips in between copying and clearing.
    return std::exchange(gDeliveries, {});
}
