/*
 * Implements the player's host loop. prepare sets the block size, a two-channel non-interleaved
 * float output format, optional transport callbacks and Initialize, then fetches the fast-dispatch
 * render procedure that renderNext calls directly with the instance storage. Each render advances
 * mRenders, which sets both the render's time stamp and the position the transport callbacks
 * report, so the unit sees the host move one block size per render. MIDI, note, parameter and
 * class-info calls go straight through the unit's API. MIDI the unit sends back arrives in
 * MidiOutput during a render and waits in mMidiOutput until taken.
 */
#include "AUPlayer.h"

#include "CoreMIDI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

OSStatus AUPlayer::prepare(Float64 sampleRate, UInt32 blockSize, bool withCallbacks) {
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mRenders = 0;
    // The render procedure takes this storage pointer in place of the unit, so it is fetched once
    // here rather than on each render.
    mStorage = GetComponentInstanceStorage(mUnit);
    // The host buffers get the block size as their length here, so frames passed to renderNext
    // must stay within it.
    for (std::vector<float>& data : mHostData)
        data.assign(blockSize, 1.0f);
    OSStatus status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice,
                                           kAudioUnitScope_Global, 0, &blockSize, sizeof blockSize);
    if (status != noErr) return status;
    // Non-interleaved, so each of the two buffers holds one channel: 4 bytes per frame and per
    // packet, one frame per packet, 32-bit floats.
    const AudioStreamBasicDescription format{sampleRate,
                                             kAudioFormatLinearPCM,
                                             kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                                 kAudioFormatFlagIsNonInterleaved,
                                             4,
                                             1,
                                             4,
                                             2,
                                             32,
                                             0};
    status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                  sizeof format);
    if (status != noErr) return status;
    // With withCallbacks false the property is never set, rather than set empty.
    if (withCallbacks) {
        HostCallbackInfo callbacks{this, BeatAndTempo, MusicalTimeLocation, TransportState, nullptr};
        status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0,
                                      &callbacks, sizeof callbacks);
        if (status != noErr) return status;
    }
    status = AudioUnitInitialize(mUnit);
    if (status != noErr) return status;
    // The render procedure is fetched only after Initialize succeeds; until a prepare gets this
    // far, mRender stays null and renderNext answers kAudio_ParamError.
    UInt32 size = sizeof mRender;
    return AudioUnitGetProperty(mUnit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                                kAudioUnitRenderSelect, &mRender, &size);
}

double AUPlayer::beat() const {
    // At 48000 Hz and 120 bpm with 512-frame blocks, after 10 renders: 5120 × 120 / 2880000 ≈
    // 0.2133 beats.
    return sampleTime() * mTransport.tempo / (60.0 * mSampleRate);
}

OSStatus AUPlayer::renderNext(UInt32 frames) {
    if (!mRender) return kAudio_ParamError;
    if (frames == 0) frames = mBlockSize;
    // Every other block the host lends its own buffers, filled with what it played before.
    const bool hostBuffers = mRenders % 2 == 1;
    // Null pointers on even renders (0, 2, …) ask the unit to supply buffers of its own.
    float* buffers[2] = {};
    if (hostBuffers)
        for (int c = 0; c < 2; ++c) {
            buffers[c] = mHostData[c].data();
            // Refilled to 1.0f on every use, so a unit that leaves them untouched shows up as a
            // block that is not silent.
            std::fill(buffers[c], buffers[c] + frames, 1.0f);
        }
    AudioBufferList& list = *mList.set(buffers[0], buffers[1], frames);
    AudioTimeStamp timeStamp{};
    // Stamped at renders × block size whatever frames is: with 512-frame blocks, render number 3
    // is stamped 1536.
    timeStamp.mSampleTime = sampleTime();
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = mRender(mStorage, &flags, &timeStamp, 0, frames, &list);
    // Read from the list after the render, where the unit may have put its own pointers; with
    // reading off, lastBlockSilent stays false.
    mLastBlockSilent = mReadsOutput;
    for (int c = 0; c < 2 && mReadsOutput; ++c) {
        const float* data = static_cast<const float*>(list.mBuffers[c].mData);
        // A buffer still null after the render counts as not silent.
        if (!data) {
            mLastBlockSilent = false;
            continue;
        }
        for (UInt32 s = 0; s < frames; ++s)
            mLastBlockSilent = mLastBlockSilent && data[s] == 0.0f;
    }
    // Counted even when the render fails, so time stamps and transport position keep moving.
    ++mRenders;
    return status;
}

OSStatus AUPlayer::midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
    return MusicDeviceMIDIEvent(mUnit, status, data1, data2, offset);
}

OSStatus AUPlayer::startNote(int key, int velocity, UInt32 offset) {
    // Argument count 2 means pitch and velocity only. The note ID the unit hands back is dropped,
    // and stopNote names the note by its key instead.
    MusicDeviceNoteParams note{2, static_cast<Float32>(key), static_cast<Float32>(velocity), {}};
    NoteInstanceID id = 0;
    return MusicDeviceStartNote(mUnit, 0, 0, &id, offset, &note);
}

OSStatus AUPlayer::stopNote(int key, UInt32 offset) {
    return MusicDeviceStopNote(mUnit, 0, static_cast<NoteInstanceID>(key), offset);
}

OSStatus AUPlayer::setParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    return AudioUnitSetParameter(mUnit, id, kAudioUnitScope_Global, 0, value, 0);
}

OSStatus AUPlayer::scheduleParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    // Zero-initialised, so the event targets element 0 at buffer offset 0.
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = id;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = value;
    return AudioUnitScheduleParameters(mUnit, &event, 1);
}

OSStatus AUPlayer::listenToMidiOutput() {
    const AUMIDIOutputCallbackStruct callback{MidiOutput, this};
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                &callback, sizeof callback);
}

std::vector<IMidiMsg> AUPlayer::takeMidiOutput() {
    std::vector<IMidiMsg> taken;
    // The swap empties the member, so the next take returns only what arrived after this one.
    taken.swap(mMidiOutput);
    return taken;
}

// Render thread, inside the render call. Packets may sit at any address (CoreMIDI.h), and one
// packet may hold several messages of one time stamp.
OSStatus AUPlayer::MidiOutput(void* player, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) {
    AUPlayer* self = static_cast<AUPlayer*>(player);
    // Counted before the null check, so a call without a list still counts.
    ++self->mMidiOutputCalls;
    if (!list) return noErr;
    UInt32 packets;
    // The count is copied byte-wise, like the packet fields below, because the list carries no
    // alignment guarantee.
    std::memcpy(&packets, list, sizeof packets);
    const MIDIPacket* packet = &list->packet[0];
    for (UInt32 i = 0; i < packets; ++i, packet = MIDIPacketNext(packet)) {
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(packet);
        MIDITimeStamp stamp;
        UInt16 length;
        std::memcpy(&stamp, raw + offsetof(MIDIPacket, timeStamp), sizeof stamp);
        std::memcpy(&length, raw + offsetof(MIDIPacket, length), sizeof length);
        const unsigned char* data = raw + offsetof(MIDIPacket, data);
        for (int at = 0; at < length;) {
            const int size = MidiMessageSize(data[at]);
            // A size of 0 or a message that would overrun ends this packet. For example, size 3
            // starting at offset 4 of a 6-byte packet gives 4 + 3 > 6.
            if (size == 0 || at + size > length) break;
            // Data bytes a shorter message lacks are passed as 0, and the packet's time stamp
            // becomes the message offset, cast to int.
            self->mMidiOutput.emplace_back(static_cast<int>(stamp), data[at], size > 1 ? data[at + 1] : 0,
                                           size > 2 ? data[at + 2] : 0);
            at += size;
        }
    }
    return noErr;
}

OSStatus AUPlayer::save(CFPropertyListRef* state) {
    // The property value is the reference itself, so its size is that of a pointer.
    UInt32 size = sizeof *state;
    return AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state, &size);
}

OSStatus AUPlayer::restore(CFPropertyListRef state) {
    // The address of the reference is passed, matching save, which receives the reference itself.
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof state);
}

OSStatus AUPlayer::BeatAndTempo(void* player, Float64* beat, Float64* tempo) {
    const AUPlayer* self = static_cast<const AUPlayer*>(player);
    // A stopped transport reports beat 0, but the tempo always.
    if (beat) *beat = self->mTransport.playing ? self->beat() : 0.0;
    if (tempo) *tempo = self->mTransport.tempo;
    return noErr;
}

OSStatus AUPlayer::MusicalTimeLocation(void* player, UInt32* toNextBeat, Float32* numerator,
                                       UInt32* denominator, Float64* downBeat) {
    const AUPlayer* self = static_cast<const AUPlayer*>(player);
    const Transport& t = self->mTransport;
    const double beat = t.playing ? self->beat() : 0.0;
    // Beats of the signature's own note value per bar.
    const double beatsPerBar = t.numerator * 4.0 / t.denominator;
    if (toNextBeat) {
        const double samplesPerBeat = 60.0 * self->mSampleRate / t.tempo;
        *toNextBeat = static_cast<UInt32>((std::ceil(beat) - beat) * samplesPerBeat);
    }
    if (numerator) *numerator = static_cast<Float32>(t.numerator);
    if (denominator) *denominator = static_cast<UInt32>(t.denominator);
    // Start of the current bar in beats: beat 7.5 in 4/4 gives floor(1.875) × 4 = 4.
    if (downBeat) *downBeat = std::floor(beat / beatsPerBar) * beatsPerBar;
    return noErr;
}

OSStatus AUPlayer::TransportState(void* player, Boolean* playing, Boolean* changed, Float64* sample,
                                  Boolean* cycling, Float64* cycleStart, Float64* cycleEnd) {
    const AUPlayer* self = static_cast<const AUPlayer*>(player);
    const Transport& t = self->mTransport;
    if (playing) *playing = t.playing;
    // The host never reports a change, even right after setTransport.
    if (changed) *changed = false;
    if (sample) *sample = t.playing ? self->sampleTime() : 0.0;
    if (cycling) *cycling = t.cycling;
    if (cycleStart) *cycleStart = t.cycleStart;
    if (cycleEnd) *cycleEnd = t.cycleEnd;
    return noErr;
}
