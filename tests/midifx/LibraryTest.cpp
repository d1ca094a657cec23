// The QuiloMIDIFX library as a host loads it: found by its entry, opened as a MIDI effect, and
// handing the MIDI of a render to the host's callback.
#include "AUHost.h"
#include "AUPlayer.h"
#include "MidiFXFixture.h"
#include "RestoreDuringRenders.h"
#include "support/BundleResources.h"
#include "support/StereoBufferList.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What Collect records in one test: the number of calls, every decoded packet in order, and the
// stamp of the render in progress.
struct Received {
    int calls = 0;
    std::vector<Packet> packets;
    const AudioTimeStamp* renderStamp = nullptr;
};

// Checks that each call carries the render's own AudioTimeStamp pointer and output 0, then counts
// the call and appends every packet of the list.
OSStatus Collect(void* user, const AudioTimeStamp* timeStamp, UInt32 midiOutNum, const MIDIPacketList* list) {
    Received* r = static_cast<Received*>(user);
    EXPECT_EQ(r->renderStamp, timeStamp);
    EXPECT_EQ(0u, midiOutNum);
    ++r->calls;
    for (const Packet& p : Decode(list))
        r->packets.push_back(p);
    return noErr;
}

TEST(QuiloMIDIFXLibrary, PassesTheHostsMidiThroughItsCallback) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_MIDIFX_LIBRARY)) << host.error();
    // Counted after the library loads but before the unit opens, so the final comparison catches
    // only CF objects left alive between open and close.
    const long liveBefore = CFGetLiveObjectCount();
    const ComponentDescription quiloFX = QuiloFXDescription();
    ASSERT_EQ(noErr, host.open(quiloFX, "com.example.midifxhost"));
    AudioUnit unit = host.unit();
    Received received;
    const AUMIDIOutputCallbackStruct callback{Collect, &received};
    // The callback is set before AudioUnitInitialize; the record points at received, which must
    // outlive every render.
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global,
                                          0, &callback, sizeof callback));
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    // Controller 7, value 100 (0x64), at frame offset 5: it must come back as one packet stamped 5
    // with the same three bytes.
    ASSERT_EQ(noErr, MusicDeviceMIDIEvent(unit, 0xB0, 7, 100, 5));

    constexpr UInt32 kFrames = 512;
    std::vector<float> left(kFrames), right(kFrames);
    StereoBufferList buffers;
    AudioBufferList* list = buffers.set(left.data(), right.data(), kFrames);
    AudioTimeStamp stamp{};
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // Set before the render so Collect can compare the pointer it is handed with this stamp.
    received.renderStamp = &stamp;
    ASSERT_EQ(noErr, AudioUnitRender(unit, &flags, &stamp, 0, kFrames, list));
    EXPECT_EQ(1, received.calls);
    EXPECT_EQ((std::vector<Packet>{{5, {0xB0, 0x07, 0x64}}}), received.packets);

    AudioUnitUninitialize(unit);
    EXPECT_EQ(noErr, host.close());
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

// Copies through a 512-byte UTF-8 buffer and does not release its argument, so the caller keeps
// ownership. A failed conversion returns an empty string.
std::string Text(CFStringRef s) {
    char buf[512] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    return buf;
}

// The bundle carries the editor's resources, as QuiloAU's does, so a host that asks for the
// editor gets it: the view component (18), the Cocoa view (31) naming this bundle and the view
// factory's class, and the factory's view, as large as the editor.
TEST(QuiloMIDIFXLibrary, OffersItsEditorToTheHost) {
    namespace fs = std::filesystem;
    ExpectBundleCarriesEveryResource(QUILO_MIDIFX_BUNDLE, QUILO_RESOURCE_DIR);

    AUHost host;
    ASSERT_TRUE(host.load(QUILO_MIDIFX_LIBRARY)) << host.error();
    const long liveBefore = CFGetLiveObjectCount();
    const ComponentDescription quiloFX = QuiloFXDescription();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(noErr, host.open(quiloFX, "com.example.midifxhost"));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr()) << "the editor's resources were not found";
    AudioUnit unit = host.unit();

    ComponentDescription ui{};
    UInt32 size = sizeof ui;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global,
                                          0, &ui, &size));
    EXPECT_EQ(0x61757677u /* 'auvw' */, ui.componentType);
    EXPECT_EQ(0x61727078u /* 'arpx' */, ui.componentSubType);
    AudioUnitCocoaViewInfo cocoa{};
    size = sizeof cocoa;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &cocoa,
                                          &size));
    // CFURLCopyFileSystemPath returns a string the test owns, released below. Both paths are made
    // canonical so a relative or linked bundle path still compares equal.
    CFStringRef path = CFURLCopyFileSystemPath(cocoa.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    EXPECT_EQ(fs::canonical(QUILO_MIDIFX_BUNDLE), fs::canonical(Text(path)));
    const std::string viewClass = Text(cocoa.mCocoaAUViewClass[0]);
    EXPECT_EQ("Quilo_View_64_au_midifx", viewClass);
    CFRelease(path);
    // The Cocoa view record's URL and class name belong to the caller too; without these releases
    // the live-object count at the end would differ.
    CFRelease(cocoa.mCocoaAUViewBundleLocation);
    CFRelease(cocoa.mCocoaAUViewClass[0]);

    // getClass() yields a lookup function. Called with the class name from the Cocoa view record,
    // it gives the factory's function table, which is used as a host would: init, ask for a view,
    // release.
    const AUCocoaUIBaseClass* factoryClass = host.getClass()(viewClass.c_str());
    ASSERT_NE(nullptr, factoryClass);
    void* factory = factoryClass->init();
    NSView* view = factoryClass->uiViewForAudioUnit(factory, unit, NSSize{0, 0});
    ASSERT_NE(nullptr, view);
    // A requested size of zero still yields a view of the editor's own 1000 by 680.
    EXPECT_EQ(1000.0, view->frameSize.width);
    EXPECT_EQ(680.0, view->frameSize.height);
    factoryClass->release(factory);

    EXPECT_EQ(noErr, host.close());
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

// What the callback hands the host, from the render thread.
struct Collected {
    // Guards packets, which CollectFromRender appends during AUPlayer's renders while the test
    // reads them.
    std::mutex lock;
    std::vector<Packet> packets;
    // Returns only the message bytes, copied under the lock, for the note counting helpers.
    std::vector<std::vector<int>> messages() {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::vector<int>> bytes;
        for (const Packet& p : packets)
            bytes.push_back(p.bytes);
        return bytes;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock);
        return packets.size();
    }
};

// Unlike Collect, it checks neither the stamp nor the output number, since these renders are
// driven by AUPlayer; it only appends under the lock.
OSStatus CollectFromRender(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) {
    Collected* c = static_cast<Collected*>(user);
    std::lock_guard<std::mutex> hold(c->lock);
    for (const Packet& p : Decode(list))
        c->packets.push_back(p);
    return noErr;
}

// A restore while the arpeggio plays: renders that come while the restore holds the unit come
// back at once, silent and handing the host nothing, and the keys released there (MIDI on the
// render thread) are let go with the next render: the arpeggio stops and every note ends.
TEST(QuiloMIDIFXLibrary, RendersDuringARestoreReturnAtOnceAndTheKeysReleasedThereEndTheirNotes) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_MIDIFX_LIBRARY)) << host.error();
    const ComponentDescription quiloFX = QuiloFXDescription();
    ASSERT_EQ(noErr, host.open(quiloFX, "com.example.midifxhost"));
    AudioUnit unit = host.unit();
    Collected collected;
    const AUMIDIOutputCallbackStruct callback{CollectFromRender, &collected};
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global,
                                          0, &callback, sizeof callback));
    AUPlayer player(unit);
    ASSERT_EQ(noErr, player.prepare(48000.0, 64));
    AUPlayer::Transport transport;
    transport.playing = true;
    player.setTransport(transport);
    // The state to restore is read as an owned property list before any key goes down, and
    // released once the restore is over.
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, &size));
    // Note-ons for keys 48, 52 and 55; then 64 renders of 64 frames, 4096 frames in all, let the
    // arpeggio play.
    for (UInt32 key : {48u, 52u, 55u})
        ASSERT_EQ(noErr, player.midi(0x90, key, 100));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(noErr, player.renderNext());
    ASSERT_GT(NoteOns(collected.messages()), 0) << "the arpeggio plays before the restore";

    // before is counted after those renders and during is counted inside the restore. Their
    // equality shows that no packet reached the host in between, although the note-offs at offset
    // 10 arrived there.
    const size_t before = collected.count();
    size_t during = 0;
    const RendersDuringRestore seen = RestoreWhileRendering(unit, player, state, 8, [&] {
        for (UInt32 key : {48u, 52u, 55u})
            EXPECT_EQ(noErr, player.midi(0x80, key, 0, 10));
        during = collected.count();
    });
    CFRelease(state);
    EXPECT_EQ(noErr, seen.restored);
    ASSERT_TRUE(seen.returnedWhileHeld) << "a render waited for the restore";
    EXPECT_EQ(0, seen.failedRenders);
    EXPECT_EQ(0, seen.noisyBlocks);
    EXPECT_EQ(before, during) << "the host is handed nothing while the restore holds the unit";

    // One render after the restore takes in the released keys; the note-on count after it is the
    // reference.
    ASSERT_EQ(noErr, player.renderNext());
    const int noteOnsAfterRelease = NoteOns(collected.messages());
    // 750 renders of 64 frames are 48000 frames, one second at 48 kHz; no new note-on in that
    // second shows the arpeggio has stopped.
    for (int i = 0; i < 750; ++i)
        ASSERT_EQ(noErr, player.renderNext());
    EXPECT_EQ(noteOnsAfterRelease, NoteOns(collected.messages()))
        << "the keys released during the restore are up";
    EXPECT_EQ(0, NotesStillSounding(collected.messages())) << "every note that played has ended";
    AudioUnitUninitialize(unit);
    EXPECT_EQ(noErr, host.close());
}

} // namespace
