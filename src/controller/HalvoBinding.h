// The one place that decides which binding Halvo is built on, and with it the identity the
// instance reports. One compile definition chooses:
//
//   QUILO_VST3    IPlugVST3       the QuiloVST3 bundle
//   QUILO_AU      IPlugAU         the QuiloAU bundle
//   QUILO_MIDIFX  IPlugAUMIDIFX   the QuiloMIDIFX bundle
//   (none)        IPlugHeadless   tests, benchmarks and host-free tools, with QuiloVST3's identity
//
// The build makes one library of the controller, storage and view sources per definition
// (quilo_plugin_variant in CMakeLists.txt); quilo_plugin is the headless one.
#pragma once

#include "ParamMap.h"

#if defined(QUILO_VST3) + defined(QUILO_AU) + defined(QUILO_MIDIFX) > 1
#error "Define at most one of QUILO_VST3, QUILO_AU and QUILO_MIDIFX"
#endif

#if defined(QUILO_VST3)
#include "IPlugVST3.h"
using HalvoBinding = IPlugVST3;
#elif defined(QUILO_AU)
#include "IPlugAU.h"
using HalvoBinding = IPlugAU;
#elif defined(QUILO_MIDIFX)
#include "IPlugAUMIDIFX.h"
using HalvoBinding = IPlugAUMIDIFX;
#else
#include "IPlugHeadless.h"
using HalvoBinding = IPlugHeadless;
#endif

enum class QuiloDeliverable { kVST3, kAU, kMIDIFX };

// What differs between the deliverables; everything else of the identity is shared (QuiloIdentity.h).
struct HalvoIdentity {
    QuiloDeliverable deliverable;
    int hostVisibleParams;
    int uniqueId;
    // The editor's bundle, where it finds its resource files.
    const char* bundleId;
    // The values of "MIDI output": none in QuiloVST3 and QuiloMIDIFX; "Host" in QuiloAU, which
    // adds "Virtual output" when its virtual MIDI source can be made.
    int midiOutputChoices;
    // QuiloVST3 pushes every parameter at the end of its constructor; in the Audio Unit bundles
    // the component entry does it.
    bool pushesParametersWhenBuilt;
};

constexpr int fourCharCode(const char (&code)[5]) {
    return static_cast<int>(static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24 |
                            static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16 |
                            static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8 |
                            static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

inline constexpr int kQuiloMakerId = fourCharCode("HLVO");

inline constexpr HalvoIdentity kQuiloVST3Identity{QuiloDeliverable::kVST3,
                                                  ParamMap::kHostVisibleVST3,
                                                  fourCharCode("264y"),
                                                  "com.Halvo.vst3.Quilo",
                                                  0,
                                                  true};
inline constexpr HalvoIdentity kQuiloAUIdentity{QuiloDeliverable::kAU,
                                                ParamMap::kHostVisibleAU,
                                                fourCharCode("arpg"),
                                                "com.Halvo.audiounit.Quilo",
                                                1,
                                                false};
inline constexpr HalvoIdentity kQuiloMIDIFXIdentity{QuiloDeliverable::kMIDIFX,
                                                    ParamMap::kHostVisibleAU,
                                                    fourCharCode("arpx"),
                                                    "com.Halvo.audiounit.QuiloFX",
                                                    0,
                                                    false};

// The identity of this build.
#if defined(QUILO_AU)
inline constexpr const HalvoIdentity& kHalvoIdentity = kQuiloAUIdentity;
#elif defined(QUILO_MIDIFX)
inline constexpr const HalvoIdentity& kHalvoIdentity = kQuiloMIDIFXIdentity;
#else
inline constexpr const HalvoIdentity& kHalvoIdentity = kQuiloVST3Identity;
#endif
