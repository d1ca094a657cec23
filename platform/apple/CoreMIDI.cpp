/*
 * Builds and walks MIDI packet lists laid out as raw bytes: a packet count, then packets of a
 * timestamp, a length and that many data bytes, each packet starting right after the previous
 * one's data. MIDIPacketListInit zeroes the count and gives the first packet; each
 * MIDIPacketListAdd then takes the packet it returned last, either grows it or writes a new packet
 * after it, and bumps the count. All field access goes through memcpy because packets after the
 * first are unaligned.
 */
#include "CoreMIDI.h"

#include <cstddef>
#include <cstring>

namespace {

// 10 under the 4-byte packing: 8 bytes of timestamp and 2 of length.
constexpr size_t kDataOffset = offsetof(MIDIPacket, data);
constexpr UInt32 kMaxPacketData = sizeof(MIDIPacket::data);

Byte* bytesOf(const void* p) {
    return static_cast<Byte*>(const_cast<void*>(p));
}

// Read through memcpy, since the packet may sit at any address.
UInt16 lengthOf(const MIDIPacket* pkt) {
    UInt16 length;
    std::memcpy(&length, bytesOf(pkt) + offsetof(MIDIPacket, length), sizeof length);
    return length;
}

MIDITimeStamp timeOf(const MIDIPacket* pkt) {
    MIDITimeStamp time;
    std::memcpy(&time, bytesOf(pkt) + offsetof(MIDIPacket, timeStamp), sizeof time);
    return time;
}

} // namespace

MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist) {
    if (!pktlist) return nullptr;
    const UInt32 none = 0;
    std::memcpy(pktlist, &none, sizeof none);
    return reinterpret_cast<MIDIPacket*>(bytesOf(pktlist) + offsetof(MIDIPacketList, packet));
}

MIDIPacket* MIDIPacketNext(const MIDIPacket* pkt) {
    // A packet of 3 data bytes is followed by the next one 13 bytes later.
    return reinterpret_cast<MIDIPacket*>(bytesOf(pkt) + kDataOffset + lengthOf(pkt));
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, UInt32 listSize, MIDIPacket* curPacket,
                              MIDITimeStamp time, UInt32 nData, const Byte* data) {
    // More than 256 bytes never fits one packet, so it is refused at once.
    if (!pktlist || !curPacket || (nData > 0 && !data) || nData > kMaxPacketData) return nullptr;
    UInt32 numPackets;
    std::memcpy(&numPackets, pktlist, sizeof numPackets);
    Byte* const end = bytesOf(pktlist) + listSize;
    if (numPackets > 0) {
        const UInt16 length = lengthOf(curPacket);
        Byte* const room = bytesOf(curPacket) + kDataOffset + length;
        // Data joins curPacket only when the time matches and both the packet's 256 bytes and the
        // list's listSize bytes have room.
        if (timeOf(curPacket) == time && length + nData <= kMaxPacketData && room + nData <= end) {
            std::memcpy(room, data, nData);
            const UInt16 grown = static_cast<UInt16>(length + nData);
            std::memcpy(bytesOf(curPacket) + offsetof(MIDIPacket, length), &grown, sizeof grown);
            return curPacket;
        }
    }
    // With an empty list, curPacket is the first packet itself, as MIDIPacketListInit returned it.
    Byte* const packet = numPackets > 0 ? bytesOf(MIDIPacketNext(curPacket)) : bytesOf(curPacket);
    // The new packet's header and data must end within listSize bytes of the list, or nothing is
    // written and the count stays.
    if (packet < bytesOf(pktlist) || packet + kDataOffset + nData > end) return nullptr;
    const UInt16 length = static_cast<UInt16>(nData);
    std::memcpy(packet + offsetof(MIDIPacket, timeStamp), &time, sizeof time);
    std::memcpy(packet + offsetof(MIDIPacket, length), &length, sizeof length);
    if (nData > 0) std::memcpy(packet + kDataOffset, data, nData);
    ++numPackets;
    std::memcpy(pktlist, &numPackets, sizeof numPackets);
    return reinterpret_cast<MIDIPacket*>(packet);
}
