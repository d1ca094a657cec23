// The buffer list a host hands to an Audio Unit's render: two non-interleaved buffers, the list
// allocated with room for its second buffer.
#pragma once

#include "AudioUnit.h"

class StereoBufferList {
public:
    StereoBufferList() = default;
    StereoBufferList(const StereoBufferList&) = delete;
    StereoBufferList& operator=(const StereoBufferList&) = delete;

    // Points the two buffers at frames samples each (null data for a buffer the unit lends).
    AudioBufferList* set(float* left, float* right, UInt32 frames) {
        AudioBufferList* l = list();
        l->mNumberBuffers = 2;
        l->mBuffers[0] = AudioBuffer{1, frames * static_cast<UInt32>(sizeof(float)), left};
        l->mBuffers[1] = AudioBuffer{1, frames * static_cast<UInt32>(sizeof(float)), right};
        return l;
    }
    AudioBufferList* list() { return static_cast<AudioBufferList*>(static_cast<void*>(room)); }
    const AudioBufferList* list() const {
        return static_cast<const AudioBufferList*>(static_cast<const void*>(room));
    }

private:
    alignas(AudioBufferList) unsigned char room[sizeof(AudioBufferList) + sizeof(AudioBuffer)] = {};
};
