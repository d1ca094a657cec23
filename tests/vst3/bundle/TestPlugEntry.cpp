// The test plug-in as a VST3 bundle of its own, for the test host's checks of the binding.
#include "IPlugVST3Entry.h"
#include "VST3TestPlug.h"

const uint32_t GUID_DATA1 = 0xF2AEE70D;
const uint32_t GUID_DATA2 = 0x00DE4F4E;
const uint32_t GUID_DATA3 = VST3TestPlug::kMakerId;
const uint32_t GUID_DATA4 = VST3TestPlug::kUniqueId;

const IPlugVST3ClassInfo kVST3ClassInfo = {
    "Halvo", "https://halvo.example", "support@halvo.example", "Quilo Test", "Instrument|Fx", "1.2.4",
};

IPlugVST3* MakeVST3Plug() {
    return new VST3TestPlug(0, true, "0-2", true);
}
