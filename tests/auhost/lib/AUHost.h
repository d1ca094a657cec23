// A test host for Audio Unit libraries: loads one with dlopen, resolves its two component
// entries and its class lookup by name, opens an instance and drives it in the order a host
// follows, reporting every request and its status.
#pragma once

#include "AUCocoaUIView.h"
#include "AudioUnit.h"

#include <string>
#include <vector>

class AUHost {
public:
    // Quilo as a host finds it: an instrument 'aumu' 'arpg' 'HLVO'.
    static ComponentDescription QuiloDescription();
    // The component a library implements, as its bundle's Contents/Info.plist names it (the
    // library lies in Contents/<arch>-linux/): the first entry of AudioComponents, with its type,
    // subtype and manufacturer of four characters each. False, with the reason in error, for a
    // library outside a bundle or a list that names no such component.
    static std::string InfoPlistOf(const std::string& library);
    static bool DescriptionOf(const std::string& library, ComponentDescription* description,
                              std::string* error);

    AUHost() = default;
    ~AUHost();
    AUHost(const AUHost&) = delete;
    AUHost& operator=(const AUHost&) = delete;

    // False, with the reason in error(), when the library or one of its exports is missing.
    bool load(const std::string& path);
    const std::string& error() const { return mError; }

    // Sets the main bundle's identifier, then opens an instance through the entry.
    OSStatus open(const ComponentDescription& description,
                  const char* mainBundleID = "com.Halvo.quilo-auhost");
    OSStatus close();
    AudioUnit unit() const { return mUnit; }
    ComponentRoutineProcPtr entry() const { return mEntry; }
    ComponentRoutineProcPtr viewEntry() const { return mViewEntry; }
    ObjCClassLookupProc getClass() const { return mGetClass; }

    // One request of the host's order and what the unit answered.
    struct Step {
        std::string what;
        OSStatus status;
        bool required; // a host gives up when a required request fails
    };
    // Open, version and can-do, discovery, configuration (host identifier, host callbacks,
    // sample rate 48000, a stereo float output format, 512 frames, listeners, render
    // notification), Initialize, Uninitialize, removal of the listeners, close.
    std::vector<Step> runHostOrder(const ComponentDescription& description);
    // How often the host's property listener was called during runHostOrder.
    int listenerCalls() const { return mListenerCalls; }

    // What a host lists about the open unit: name and codes, version, channel configurations,
    // element counts and every parameter with name, unit, range, default and value texts.
    std::string describe();

private:
    static void Listener(void* host, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                         AudioUnitElement element);

    void* mLibrary = nullptr;
    ComponentRoutineProcPtr mEntry = nullptr;
    ComponentRoutineProcPtr mViewEntry = nullptr;
    ObjCClassLookupProc mGetClass = nullptr;
    AudioUnit mUnit = nullptr;
    std::string mError;
    int mListenerCalls = 0;
};

// The four characters of a code ('arpg'), or its number when they are not printable.
std::string FourCharText(UInt32 code);
// "v1.2.4" style text of a version word: "1.2.4".
std::string VersionText(SInt32 version);
