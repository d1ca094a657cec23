// Every thread that meets the audio thread, at once, with Quilo as a MIDI effect opened through
// the component entry and its editor open: the editor ticks on its own thread; the render thread
// renders, applies the host's automation of parameters that have controls (among them the key
// area shown and the key areas' patterns, whose views the editor's tick switches), plays notes
// and moves a control through a learned controller, and steps the presets, which the preset
// worker loads; a host thread saves and restores the state. Under ThreadSanitizer this shows that
// everything the audio thread hands to the editor, the worker and back is handed over safely;
// afterwards the editor shows what the audio thread last set.
#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"
#include "MidiFXFixture.h"
#include "AUPlayer.h"
#include "ControlManager.h"
#include "PatternView.h"
#include "PresetLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr const char* kBundleID = "com.Halvo.audiounit.QuiloFX";
constexpr int kLearnedCC = 20;
// The gate of key area 1's first pattern: a host-visible parameter with a knob.
constexpr int kAutomated = ParamMap::kGate;
constexpr int kRenders = 600;
constexpr int kKeyAreas = ParamMap::kKeyAreas;
constexpr int kPatterns = ParamMap::kPatterns;

OSStatus IgnoreMidi(void*, const AudioTimeStamp*, UInt32, const MIDIPacketList*) {
    return noErr;
}

// A support folder and an editor bundle of the test's own for the instance it opens.
class Surroundings {
public:
    Surroundings() {
        root = std::filesystem::temp_directory_path() / ("quilo-all-threads-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "bundle" / "Contents");
        std::filesystem::create_symlink(QUILO_RESOURCE_DIR, root / "bundle" / "Contents" / "Resources");
        setenv("QUILO_SUPPORT_DIR", (root / "support").c_str(), 1);
        CFBundleRegisterFolder(kBundleID, (root / "bundle").c_str());
    }
    ~Surroundings() {
        CFBundleUnregister(kBundleID);
        unsetenv("QUILO_SUPPORT_DIR");
        std::filesystem::remove_all(root);
    }

private:
    std::filesystem::path root;
};

TEST(AllThreads, EditorRenderHostAndPresetWorkerShareTheInstanceSafely) {
    Surroundings surroundings;
    CFBundleSetMainBundleIdentifier("com.example.midifxhost");
    const ComponentDescription quiloFX = QuiloFXDescription();
    AudioUnit unit = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&quiloFX, IPlugAU::IPlugAUEntry, &unit));
    Halvo* halvo = static_cast<Halvo*>(GetComponentInstanceStorage(unit));
    ASSERT_NE(nullptr, halvo);
    auto* editor = dynamic_cast<IGraphicsLinux*>(halvo->GetGUI());
    ASSERT_NE(nullptr, editor) << "the editor is built from the test's bundle";
    const AUMIDIOutputCallbackStruct callback{IgnoreMidi, nullptr};
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global,
                                          0, &callback, sizeof callback));
    AUPlayer player(unit);
    ASSERT_EQ(noErr, player.prepare(48000.0, 64));
    AUPlayer::Transport transport;
    transport.playing = true;
    transport.tempo = 240.0;
    player.setTransport(transport);

    // The editor opens in the host's view; a preset to step to; a knob learned to a controller.
    void* factory = IPlugAUViewFactory::Init();
    ASSERT_NE(nullptr, IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{0, 0}));
    auto controlOf = [editor](int paramIdx) -> IControl* {
        for (int i = 0; i < editor->GetNControls(); ++i)
            if (editor->GetControl(i)->ParamIdx() == paramIdx) return editor->GetControl(i);
        return nullptr;
    };
    IControl* volumeKnob = controlOf(ParamMap::kGlobalVolume);
    IControl* gateKnob = controlOf(kAutomated);
    ASSERT_NE(nullptr, volumeKnob);
    ASSERT_NE(nullptr, gateKnob);
    halvo->setPendingMidiLearnControl(volumeKnob->controlIdx);
    ASSERT_EQ(noErr, player.midi(0xB0, kLearnedCC, 0));
    ASSERT_EQ(volumeKnob->controlIdx, halvo->GetParam(ParamMap::midiLearnSlot(kLearnedCC))->Value());
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, &size));
    ASSERT_TRUE(halvo->savePreset("Threads", "Quilo tests", "", "", 0));

    std::atomic<bool> rendering{true};
    std::thread render([&] {
        for (int i = 0; i < kRenders; ++i) {
            // A key struck every 16 blocks and let go 8 blocks later.
            const UInt32 key = 48 + static_cast<UInt32>((i / 16) % 12);
            if (i % 16 == 0 || i % 16 == 8) {
                EXPECT_EQ(noErr, player.midi(i % 16 == 0 ? 0x90 : 0x80, key, 100));
            }
            EXPECT_EQ(noErr, player.midi(0xB0, kLearnedCC, static_cast<UInt32>(i % 128)));
            EXPECT_EQ(noErr, AudioUnitSetParameter(unit, kAutomated, kAudioUnitScope_Global, 0,
                                                   static_cast<float>(i % 20), 0));
            EXPECT_EQ(noErr, AudioUnitSetParameter(unit, ParamMap::kBoxRight, kAudioUnitScope_Global, 0,
                                                   i % 100 == 50 ? 1.0f : 0.0f, 0));
            // The host switches the key area shown, and a key area's pattern, every few blocks.
            if (i % 8 == 0) {
                EXPECT_EQ(noErr,
                          AudioUnitSetParameter(unit, ParamMap::kKeyAreaSelection, kAudioUnitScope_Global, 0,
                                                static_cast<float>(i / 8 % kKeyAreas), 0));
            }
            if (i % 8 == 4) {
                const int k = i / 8 % kKeyAreas;
                EXPECT_EQ(noErr, AudioUnitSetParameter(unit, ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k),
                                                       kAudioUnitScope_Global, 0,
                                                       static_cast<float>(i / 32 % kPatterns), 0));
            }
            EXPECT_EQ(noErr, player.renderNext());
        }
        rendering = false;
    });
    std::thread host([&] {
        for (int i = 0; i < 3; ++i) {
            CFPropertyListRef saved = nullptr;
            UInt32 n = sizeof saved;
            EXPECT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                  0, &saved, &n));
            if (saved) CFRelease(saved);
            EXPECT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                  0, &state, sizeof state));
        }
    });
    while (rendering)
        editor->OnTimer();
    render.join();
    host.join();
    halvo->getPresetLoader()->waitUntilIdle();

    // With every thread done, the host restores the state without the preset's name and steps
    // to the preset again: the worker loads it.
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, sizeof state));
    EXPECT_STRNE("Threads", halvo->presetName);
    for (float pressed : {1.0f, 0.0f}) {
        ASSERT_EQ(noErr,
                  AudioUnitSetParameter(unit, ParamMap::kBoxRight, kAudioUnitScope_Global, 0, pressed, 0));
        ASSERT_EQ(noErr, player.renderNext());
    }
    halvo->getPresetLoader()->waitUntilIdle();
    EXPECT_STREQ("Threads", halvo->presetName);

    // The last values the audio thread set reach the editor at its tick.
    ASSERT_EQ(noErr, player.midi(0xB0, kLearnedCC, 127));
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, kAutomated, kAudioUnitScope_Global, 0, 7.0f, 0));
    ASSERT_EQ(noErr, player.renderNext());
    editor->OnTimer();
    EXPECT_EQ(1.0, volumeKnob->value.load());
    EXPECT_DOUBLE_EQ(halvo->GetParam(kAutomated)->GetNormalized(7.0), gateKnob->value.load());

    // The key area and pattern the host chose last are what the editor shows after its tick.
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 3),
                                           kAudioUnitScope_Global, 0, 6.0f, 0));
    ASSERT_EQ(noErr,
              AudioUnitSetParameter(unit, ParamMap::kKeyAreaSelection, kAudioUnitScope_Global, 0, 3.0f, 0));
    ASSERT_EQ(noErr, player.renderNext());
    editor->OnTimer();
    EXPECT_EQ(3, halvo->editorKeyArea());
    EXPECT_EQ(6, halvo->editorPattern());
    ASSERT_NE(nullptr, halvo->editor.patternView);
    EXPECT_EQ(3, halvo->editor.patternView->currentKeyArea);
    EXPECT_EQ(6, halvo->editor.patternView->currentPattern);
    const IControl* shownGate = halvo->getControlManager()->getKeyAreaPatternControl(3, 6, ParamMap::kGate);
    ASSERT_NE(nullptr, shownGate);
    EXPECT_FALSE(shownGate->hidden);
    EXPECT_TRUE(gateKnob->hidden) << "key area 1's first pattern is hidden";

    CFRelease(state);
    IPlugAUViewFactory::Release(factory);
    AudioUnitUninitialize(unit);
    EXPECT_EQ(noErr, CloseComponent(unit));
}

} // namespace
