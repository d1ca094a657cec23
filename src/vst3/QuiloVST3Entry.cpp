// What the QuiloVST3 bundle's factory tells a host, and its plug-in object: Halvo on IPlugVST3.
#include "Halvo.h"
#include "IPlugVST3Entry.h"
#include "QuiloIdentity.h"

const uint32_t GUID_DATA1 = 0xF2AEE70D;
const uint32_t GUID_DATA2 = 0x00DE4F4E;
const uint32_t GUID_DATA3 = static_cast<uint32_t>(kQuiloMakerId);
const uint32_t GUID_DATA4 = static_cast<uint32_t>(kQuiloVST3Identity.uniqueId);

const IPlugVST3ClassInfo kVST3ClassInfo = {
    kQuiloMaker, "https://www.halvo.com", "support@halvo.com", kQuiloName, "Instrument|Fx", "1.2.4",
};

IPlugVST3* MakeVST3Plug() {
    return MakePlug();
}
