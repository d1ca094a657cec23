// Stand-in for CoreMIDI's packet lists (MIDIServices): the list a MIDI effect hands its host.
#pragma once

#include "MacTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt64 MIDITimeStamp;
typedef UInt8 Byte;

// Packets follow one another without padding (MIDIPacketNext): read and write their fields
// through memcpy, since a packet after the first may sit at any address.
#pragma pack(push, 4)
typedef struct MIDIPacket {
    MIDITimeStamp timeStamp;
    UInt16 length;
    Byte data[256];
} MIDIPacket;

typedef struct MIDIPacketList {
    UInt32 numPackets;
    MIDIPacket packet[1];
} MIDIPacketList;
#pragma pack(pop)

// The room of a list that holds one full packet.
enum { kMIDIPacketListSize = 272 };

// Empties the list; the first packet, to pass to MIDIPacketListAdd.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist);
// Adds nData bytes at time: to curPacket when it has the same time and room, else as a new
// packet right after it. The packet that holds them, or null when the list of listSize bytes has
// no room.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, UInt32 listSize, MIDIPacket* curPacket,
                              MIDITimeStamp time, UInt32 nData, const Byte* data);
// The packet after pkt.
MIDIPacket* MIDIPacketNext(const MIDIPacket* pkt);

#ifdef __cplusplus
}
#endif

static_assert(sizeof(MIDIPacketList) == kMIDIPacketListSize, "a packet list of one full packet is 272 bytes");
