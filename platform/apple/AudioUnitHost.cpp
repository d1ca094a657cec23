// Stand-in for the host side of AudioToolbox: each call marshals its arguments into the unit's
// component entry, one slot per argument in the order of the call.
#include "AudioUnit.h"

namespace {

// Each argument becomes one uintptr_t slot through ComponentArg. The trailing 0 keeps the array
// nonempty for calls without arguments and is left out of the count.
template <class... Args> OSStatus dispatch(AudioUnit unit, SInt16 what, Args... args) {
    uintptr_t slots[] = {ComponentArg(args)..., 0};
    return CallComponentDispatch(unit, what, slots, static_cast<int>(sizeof...(Args)));
}

} // namespace

OSStatus AudioUnitInitialize(AudioUnit unit) {
    // No arguments: slots holds only the trailing 0, and the count passed is 0.
    return dispatch(unit, kAudioUnitInitializeSelect);
}

OSStatus AudioUnitUninitialize(AudioUnit unit) {
    return dispatch(unit, kAudioUnitUninitializeSelect);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable) {
    // Five slots in call order, id, scope, element, outDataSize and outWritable, which the unit's
    // entry reads back in that order.
    return dispatch(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    return dispatch(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize) {
    return dispatch(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    return dispatch(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset) {
    // The Float32 value goes through ComponentArg into one slot, like the integers around it.
    return dispatch(unit, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffset);
}

OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 count) {
    // Two slots: the pointer to the first event and the count.
    return dispatch(unit, kAudioUnitScheduleParametersSelect, events, count);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    return dispatch(unit, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData) {
    // Three slots; the user data travels with the proc so the unit can pass it back to it.
    return dispatch(unit, kAudioUnitAddPropertyListenerSelect, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc) {
    return dispatch(unit, kAudioUnitRemovePropertyListenerSelect, id, proc);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    // The only removal that passes userData, so it can tell apart two registrations of one proc.
    return dispatch(unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* refCon) {
    return dispatch(unit, kAudioUnitAddRenderNotifySelect, proc, refCon);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* refCon) {
    return dispatch(unit, kAudioUnitRemoveRenderNotifySelect, proc, refCon);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* timeStamp, UInt32 outputBus, UInt32 nFrames,
                         AudioBufferList* ioData) {
    // Five slots, starting with ioActionFlags. The unit is passed to the dispatch on its own, not
    // as a slot.
    return dispatch(unit, kAudioUnitRenderSelect, ioActionFlags, timeStamp, outputBus, nFrames, ioData);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame) {
    // Each MIDI byte takes a full slot, followed by the frame offset.
    return dispatch(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
}

OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length) {
    return dispatch(unit, kMusicDeviceSysExSelect, data, length);
}

OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                              const MusicDeviceNoteParams* params) {
    // outNoteInstanceID goes in the third slot as a pointer for the unit to fill in.
    return dispatch(unit, kMusicDeviceStartNoteSelect, instrument, group, outNoteInstanceID,
                    offsetSampleFrame, params);
}

OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                             UInt32 offsetSampleFrame) {
    // Three slots; the group and note instance ID together name the note that StartNote made.
    return dispatch(unit, kMusicDeviceStopNoteSelect, group, noteInstanceID, offsetSampleFrame);
}
