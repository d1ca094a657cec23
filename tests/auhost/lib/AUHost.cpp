/*
 * Loads a plug-in library, resolves its entry points and drives the unit through a host's calls.
 * load must succeed before open, because open uses the entry that load finds. One AUHost holds at
 * most one unit in mUnit: open closes any earlier unit, and the destructor closes the unit before
 * it unloads the library. runHostOrder opens, queries, configures, initializes and closes a unit
 * in a fixed order, and records each call's status as a Step. describe turns an open unit's codes,
 * channels, elements and parameters into text. DescriptionOf reads a component's codes from the
 * bundle's property list.
 */
#include "AUHost.h"

#include <dlfcn.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The host's transport for the units it hosts: stopped at the start, 120 BPM, 4/4.
OSStatus BeatAndTempo(void*, Float64* beat, Float64* tempo) {
    // Each out pointer is checked, so a unit may pass null for the values it does not want; the
    // answer never changes and is never an error.
    if (beat) *beat = 0.0;
    if (tempo) *tempo = 120.0;
    return noErr;
}

// Zero beats to the next beat and a downbeat at 0 place the unit at the start of a bar every time
// it asks.
OSStatus MusicalTimeLocation(void*, UInt32* toNextBeat, Float32* numerator, UInt32* denominator,
                             Float64* downBeat) {
    if (toNextBeat) *toNextBeat = 0;
    if (numerator) *numerator = 4.0f;
    if (denominator) *denominator = 4;
    if (downBeat) *downBeat = 0.0;
    return noErr;
}

// The transport is never playing and never reports a change; the cycle bounds are zeroed even
// though cycling is false.
OSStatus TransportState(void*, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                        Float64* cycleStart, Float64* cycleEnd) {
    if (playing) *playing = false;
    if (changed) *changed = false;
    if (sample) *sample = 0.0;
    if (cycling) *cycling = false;
    if (cycleStart) *cycleStart = 0.0;
    if (cycleEnd) *cycleEnd = 0.0;
    return noErr;
}

// runHostOrder adds and removes this around initialize only to see that the unit accepts a render
// notification; it does nothing and reports success.
OSStatus RenderNotify(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                      AudioBufferList*) {
    return noErr;
}

// The buffer holds the worst-case UTF-8 length plus one byte for the terminator; a null string or
// a failed conversion gives an empty string, so callers can print the result without checking it.
std::string cfText(CFStringRef s) {
    if (!s) return "";
    std::vector<char> buf(
        static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) +
        1);
    return CFStringGetCString(s, buf.data(), static_cast<CFIndex>(buf.size()), kCFStringEncodingUTF8)
               ? buf.data()
               : "";
}

// Names four units for describe; every other unit shows as "other", and describe appends the
// unit's own name to a custom unit.
const char* unitText(AudioUnitParameterUnit unit) {
    switch (unit) {
    case kAudioUnitParameterUnit_Generic:
        return "generic";
    case kAudioUnitParameterUnit_Indexed:
        return "indexed";
    case kAudioUnitParameterUnit_Boolean:
        return "boolean";
    case kAudioUnitParameterUnit_CustomUnit:
        return "custom";
    default:
        return "other";
    }
}

// The properties a host lists that hold a CF object it then owns.
void releaseArray(CFArrayRef array) {
    // Null is skipped because CFRelease does not accept null, and a failed property read leaves
    // the pointer null.
    if (array) CFRelease(array);
}

} // namespace

// Built from constants, unlike DescriptionOf, which reads the codes from a property list; the
// flags and flags mask stay zero.
ComponentDescription AUHost::QuiloDescription() {
    return ComponentDescription{kAudioUnitType_MusicDevice, 0x61727067 /* 'arpg' */, 0x484C564F /* 'HLVO' */,
                                0, 0};
}

// Goes two directories up from the library: /x/Q.component/Contents/MacOS/Q gives
// /x/Q.component/Contents/Info.plist.
std::string AUHost::InfoPlistOf(const std::string& library) {
    return (std::filesystem::path(library).parent_path().parent_path() / "Info.plist").string();
}

// Uses the first dictionary of the AudioComponents array and packs its type, subtype and
// manufacturer strings into codes. On any failure it returns false, puts the reason after the
// plist path into error when error is given, and leaves description untouched.
bool AUHost::DescriptionOf(const std::string& library, ComponentDescription* description,
                           std::string* error) {
    const std::string plist = InfoPlistOf(library);
    auto fail = [&](const std::string& why) {
        if (error) *error = plist + ": " + why;
        return false;
    };
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(plist.c_str()) != tinyxml2::XML_SUCCESS) return fail("no property list to read");
    // A dictionary's value of a key: the element after the <key> element holding that text.
    auto valueOf = [](const tinyxml2::XMLElement* dict, const char* key) -> const tinyxml2::XMLElement* {
        if (!dict) return nullptr;
        // Only <key> siblings are scanned, so a <string> whose text matches the key is never taken
        // for a key; a key that is the dictionary's last element yields null.
        for (const tinyxml2::XMLElement* e = dict->FirstChildElement("key"); e;
             e = e->NextSiblingElement("key")) {
            const char* text = e->GetText();
            if (text && std::strcmp(text, key) == 0) return e->NextSiblingElement();
        }
        return nullptr;
    };
    // A plist with no root element or no top dictionary passes null to valueOf, which ends in the
    // no-component failure below.
    const tinyxml2::XMLElement* root = doc.FirstChildElement("plist");
    const tinyxml2::XMLElement* components =
        valueOf(root ? root->FirstChildElement("dict") : nullptr, "AudioComponents");
    // Only an array value counts, and only its first dict is read; any later components are
    // ignored.
    const tinyxml2::XMLElement* component = components && std::strcmp(components->Name(), "array") == 0
                                                ? components->FirstChildElement("dict")
                                                : nullptr;
    if (!component) return fail("names no component in AudioComponents");
    UInt32 codes[3] = {};
    const char* keys[3] = {"type", "subtype", "manufacturer"};
    for (int i = 0; i < 3; ++i) {
        const tinyxml2::XMLElement* value = valueOf(component, keys[i]);
        // The value must be a <string> element; an <integer> value or a missing key fails the same
        // way as a wrong length.
        const char* text = value && std::strcmp(value->Name(), "string") == 0 ? value->GetText() : nullptr;
        if (!text || std::strlen(text) != 4)
            return fail(std::string("the component's ") + keys[i] + " is not four characters");
        // Packs the characters big-endian, first character in the top byte: "abcd" becomes
        // 0x61626364.
        for (int c = 0; c < 4; ++c)
            codes[i] = codes[i] << 8 | static_cast<unsigned char>(text[c]);
    }
    *description = ComponentDescription{codes[0], codes[1], codes[2], 0, 0};
    return true;
}

// Unpacks the top byte first, the reverse of DescriptionOf's packing. If any byte falls outside
// printable ASCII, the code prints as a decimal number instead, so a code of 1 shows as "1".
std::string FourCharText(UInt32 code) {
    char text[5] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                    static_cast<char>(code >> 8), static_cast<char>(code), 0};
    for (int i = 0; i < 4; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E) return std::to_string(code);
    return text;
}

// The major number comes from the top 16 bits, the minor and bug-fix numbers from the next two
// bytes: 0x00010203 prints 1.2.3. The masks keep every part non-negative, so -1 prints
// 65535.255.255.
std::string VersionText(SInt32 version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF,
                  version & 0xFF);
    return text;
}

// The unit's code lives in the library, so the unit is closed before dlclose.
AUHost::~AUHost() {
    close();
    if (mLibrary) dlclose(mLibrary);
}

bool AUHost::load(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolvable one fails here, and RTLD_LOCAL
    // keeps the library's symbols out of the global namespace for later loads.
    mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary) {
        const char* reason = dlerror();
        mError = reason ? reason : "cannot load " + path;
        return false;
    }
    // All three symbols are required; when one is missing the library stays loaded, and the
    // destructor unloads it.
    mEntry = reinterpret_cast<ComponentRoutineProcPtr>(dlsym(mLibrary, "Quilo_Entry"));
    mViewEntry = reinterpret_cast<ComponentRoutineProcPtr>(dlsym(mLibrary, "Quilo_ViewEntry"));
    mGetClass = reinterpret_cast<ObjCClassLookupProc>(dlsym(mLibrary, "objc_getClass"));
    if (!mEntry || !mViewEntry || !mGetClass) {
        mError = path + " lacks Quilo_Entry, Quilo_ViewEntry or objc_getClass";
        return false;
    }
    return true;
}

OSStatus AUHost::open(const ComponentDescription& description, const char* mainBundleID) {
    // Until load has found the entry, open fails with invalidComponentID. The main bundle
    // identifier is set before the entry runs, so it is already in place while the component
    // opens.
    if (!mEntry) return invalidComponentID;
    if (mUnit) close();
    CFBundleSetMainBundleIdentifier(mainBundleID);
    return OpenComponentWithEntry(&description, mEntry, &mUnit);
}

OSStatus AUHost::close() {
    // Closing with no unit succeeds and does nothing, so open and the destructor can call close at
    // any time. mUnit is cleared even when CloseComponent fails, so a failed close is never
    // retried.
    if (!mUnit) return noErr;
    OSStatus status = CloseComponent(mUnit);
    mUnit = nullptr;
    return status;
}

void AUHost::Listener(void* host, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    // host is the AUHost given as user data when the listener was added; every notice for any
    // watched property adds one to the count, which runHostOrder resets before it opens the unit.
    ++static_cast<AUHost*>(host)->mListenerCalls;
}

std::vector<AUHost::Step> AUHost::runHostOrder(const ComponentDescription& description) {
    std::vector<Step> steps;
    // Records each call's label, status and required flag, and returns the status so a call can be
    // tested where it is made. Optional properties pass false.
    auto step = [&steps](std::string what, OSStatus status, bool required) {
        steps.push_back(Step{std::move(what), status, required});
        return status;
    };
    mListenerCalls = 0;
    // When open fails, that single step is returned, since every later call needs the unit.
    if (step("open", open(description), true) != noErr) return steps;
    AudioUnit unit = mUnit;

    const OSStatus version = CallComponentVersion(unit);
    // A positive version is recorded as noErr; zero or a negative value is recorded as the status
    // itself.
    step("version " + VersionText(version), version > 0 ? noErr : version, true);
    for (SInt16 selector : {kAudioUnitInitializeSelect, kAudioUnitGetPropertySelect, kAudioUnitRenderSelect,
                            kAudioUnitScheduleParametersSelect}) {
        OSStatus can = CallComponentCanDo(unit, selector);
        step("can do " + std::to_string(selector), can == 1 ? noErr : can, true);
    }

    // Discovery.
    UInt32 size = 0;
    Boolean writable = false;
    step("13 info",
         AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                  &size, &writable),
         true);
    // The size from the info call sets how many channel pairs to fetch; if that call fails, size
    // stays 0 and the get receives an empty buffer.
    std::vector<AUChannelInfo> configurations(size / sizeof(AUChannelInfo));
    step("13",
         AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                              configurations.data(), &size),
         true);
    for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        UInt32 count = 0;
        size = sizeof count;
        step("11 scope " + std::to_string(scope),
             AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size), true);
    }
    AudioStreamBasicDescription format{};
    size = sizeof format;
    step("8",
         AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                              &size),
         true);
    step("3 info",
         AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                  &writable),
         true);
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    step("3",
         AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(),
                              &size),
         true);
    // Only the first failure of each kind is kept, so the two steps give one status for the whole
    // parameter list. A parameter without value strings answers kAudioUnitErr_InvalidProperty,
    // which is not counted as a failure.
    OSStatus infoStatus = noErr, stringsStatus = noErr;
    for (AudioUnitParameterID id : ids) {
        AudioUnitParameterInfo info{};
        size = sizeof info;
        OSStatus s = AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                          &info, &size);
        // The name string is released only when the unit's flag says the caller owns it.
        if (s == noErr && (info.flags & kAudioUnitParameterFlag_CFNameRelease)) CFRelease(info.cfNameString);
        if (infoStatus == noErr) infoStatus = s;
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        s = AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id,
                                 &strings, &size);
        if (s == noErr)
            releaseArray(strings);
        else if (s != kAudioUnitErr_InvalidProperty && stringsStatus == noErr)
            stringsStatus = s;
    }
    step("4 for " + std::to_string(ids.size()) + " ids", infoStatus, true);
    step("16 for " + std::to_string(ids.size()) + " ids", stringsStatus, true);
    CFArrayRef presets = nullptr;
    size = sizeof presets;
    // Factory presets and the present preset are optional, so they are recorded as not required,
    // and their CF objects are released only on success.
    OSStatus s = step("24",
                      AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                           &presets, &size),
                      false);
    if (s == noErr) releaseArray(presets);
    AUPreset preset{};
    size = sizeof preset;
    if (step("36",
             AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                                  &size),
             false) == noErr)
        CFRelease(preset.presetName);
    // These steps, like the listener steps below, are labelled with the property ID's decimal
    // number.
    for (AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_TailTime}) {
        Float64 seconds = 0.0;
        size = sizeof seconds;
        step(std::to_string(id), AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &seconds, &size),
             false);
    }
    UInt32 frames = 0;
    size = sizeof frames;
    step("14",
         AudioUnitGetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                              &frames, &size),
         true);
    CFArrayRef midiOutputs = nullptr;
    size = sizeof midiOutputs;
    if (step("47",
             AudioUnitGetProperty(unit, kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0,
                                  &midiOutputs, &size),
             false) == noErr)
        releaseArray(midiOutputs);
    AudioUnitCocoaViewInfo view{};
    size = sizeof view;
    if (step("31",
             AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view, &size),
             false) == noErr) {
        CFRelease(view.mCocoaAUViewBundleLocation);
        CFRelease(view.mCocoaAUViewClass[0]);
    }
    ComponentDescription viewComponent{};
    size = sizeof viewComponent;
    step("18",
         AudioUnitGetProperty(unit, kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                              &viewComponent, &size),
         false);
    UInt32 instruments = 0;
    size = sizeof instruments;
    step("1000",
         AudioUnitGetProperty(unit, kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0,
                              &instruments, &size),
         false);
    // FastDispatch is queried with each selector as the element. A success that returns a null
    // pointer is recorded as kAudioUnitErr_InvalidElement, so a unit passes only if it hands out a
    // real function pointer.
    for (AudioUnitElement element :
         {kAudioUnitRenderSelect, kAudioUnitSetParameterSelect, kAudioUnitGetParameterSelect}) {
        void* proc = nullptr;
        size = sizeof proc;
        OSStatus fast = AudioUnitGetProperty(unit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                                             element, &proc, &size);
        step("5 element " + std::to_string(element),
             fast == noErr && !proc ? kAudioUnitErr_InvalidElement : fast, true);
    }

    // Configuration.
    AUHostIdentifier identifier{CFSTR("Quilo AU host"), AUNumVersion{0, 0, 0x10, 1}};
    step("46",
         AudioUnitSetProperty(unit, kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0,
                              &identifier, sizeof identifier),
         false);
    // this is passed as the user data, which the callbacks ignore; the fifth callback slot stays
    // null.
    HostCallbackInfo callbacks{this, BeatAndTempo, MusicalTimeLocation, TransportState, nullptr};
    step("27",
         AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                              sizeof callbacks),
         true);
    // The listeners are added before configuration and removed after uninitialize, so the
    // sample-rate and format changes below can reach Listener.
    const AudioUnitPropertyID watched[] = {kAudioUnitProperty_SampleRate, kAudioUnitProperty_StreamFormat,
                                           kAudioUnitProperty_PresentPreset, kAudioUnitProperty_Latency};
    for (AudioUnitPropertyID id : watched)
        step("listen " + std::to_string(id), AudioUnitAddPropertyListener(unit, id, Listener, this), true);
    const Float64 rate = 48000.0;
    step("2",
         AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate,
                              sizeof rate),
         true);
    // 32-bit float, non-interleaved: each buffer holds one channel, so a packet and a frame are
    // each 4 bytes for one float, with 2 channels at 48 kHz.
    AudioStreamBasicDescription stereo{rate,
                                       kAudioFormatLinearPCM,
                                       kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                           kAudioFormatFlagIsNonInterleaved,
                                       4,
                                       1,
                                       4,
                                       2,
                                       32,
                                       0};
    step("8 stereo",
         AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &stereo,
                              sizeof stereo),
         true);
    // 512 frames, the block size the tests render in.
    const UInt32 maxFrames = 512;
    step("14 set",
         AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                              &maxFrames, sizeof maxFrames),
         true);
    step("render notify", AudioUnitAddRenderNotify(unit, RenderNotify, this), true);

    // Initializing and then at once uninitializing, after every property is set, checks that the
    // unit accepts this configuration without rendering anything.
    step("initialize", AudioUnitInitialize(unit), true);
    step("uninitialize", AudioUnitUninitialize(unit), true);
    // Each listener is removed with the same user data it was added with.
    for (AudioUnitPropertyID id : watched)
        step("unlisten " + std::to_string(id),
             AudioUnitRemovePropertyListenerWithUserData(unit, id, Listener, this), true);
    step("remove render notify", AudioUnitRemoveRenderNotify(unit, RenderNotify, this), true);
    // Closes the unit this method opened and leaves mUnit null.
    step("close", close(), true);
    return steps;
}

// Writes one line per fact about the open unit and returns an empty string when no unit is open. A
// failed property read leaves that field empty or zero instead of stopping the description.
std::string AUHost::describe() {
    std::string out;
    // A line longer than the fixed buffer is cut to 511 characters before the newline is added.
    auto line = [&out](const char* format, auto... args) {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        out += text;
        out += '\n';
    };
    if (!mUnit) return out;
    AudioUnit unit = mUnit;
    const ComponentDescription& cd = unit->description;
    line("%s %s %s", FourCharText(cd.componentType).c_str(), FourCharText(cd.componentSubType).c_str(),
         FourCharText(cd.componentManufacturer).c_str());
    line("version %s", VersionText(CallComponentVersion(unit)).c_str());

    UInt32 size = 0;
    Boolean writable = false;
    std::string configurations;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                 &size, &writable) == noErr) {
        std::vector<AUChannelInfo> pairs(size / sizeof(AUChannelInfo));
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                 pairs.data(), &size) == noErr)
            for (const AUChannelInfo& p : pairs)
                configurations += (configurations.empty() ? "" : ", ") + std::to_string(p.inChannels) +
                                  " in / " + std::to_string(p.outChannels) + " out";
    }
    line("channel configurations: %s", configurations.c_str());

    UInt32 counts[3] = {};
    // Scopes 0, 1 and 2 are global, input and output; a failed read leaves that count at 0.
    for (AudioUnitScope scope = 0; scope < 3; ++scope) {
        size = sizeof counts[scope];
        AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &counts[scope], &size);
    }
    line("elements: global %u, input %u, output %u", counts[0], counts[1], counts[2]);

    std::vector<AudioUnitParameterID> ids;
    // If the parameter list can't be read, the parameter count prints as 0 and no parameter lines
    // follow.
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 &writable) == noErr) {
        ids.resize(size / sizeof(AudioUnitParameterID));
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                 ids.data(), &size) != noErr)
            ids.clear();
    }
    line("parameters: %zu", ids.size());
    for (AudioUnitParameterID id : ids) {
        AudioUnitParameterInfo info{};
        size = sizeof info;
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info,
                                 &size) != noErr) {
            line("%5u  (no information)", id);
            continue;
        }
        // A CF name wins over the fixed C name. The CF string is copied to text first and only
        // then released, and only when the flag says the caller owns it.
        std::string name = info.cfNameString ? cfText(info.cfNameString) : info.name;
        if (info.flags & kAudioUnitParameterFlag_CFNameRelease) CFRelease(info.cfNameString);
        std::string unitName = unitText(info.unit);
        if (info.unit == kAudioUnitParameterUnit_CustomUnit) unitName += " \"" + cfText(info.unitName) + "\"";

        std::string texts;
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id,
                                 &strings, &size) == noErr) {
            // Value strings are joined after a "texts:" label, and only for parameters that have
            // them.
            for (CFIndex i = 0; i < CFArrayGetCount(strings); ++i)
                texts += (i ? ", " : "  texts: ") +
                         cfText(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, i)));
            CFRelease(strings);
        }
        // Each parameter line shows its ID, a padded name and unit, the range and default printed
        // with %g, and any value strings.
        line("%5u  %-32s %-10s %g to %g, default %g%s", id, name.c_str(), unitName.c_str(),
             static_cast<double>(info.minValue), static_cast<double>(info.maxValue),
             static_cast<double>(info.defaultValue), texts.c_str());
    }
    return out;
}
