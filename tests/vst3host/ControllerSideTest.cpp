// The bundles' edit-controller side as a host drives it: every parameter's information, the
// state a host saves and loads, the notifications a host receives and the editor view.
#include "BundleUnderTest.h"
#include "VST3Host.h"
#include "HostWindow.h"
#include "../x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <thread>

#include "../x11/HostErrorHandlers.h"

namespace {

using namespace vst3host;

std::u16string text16(const char16* s) {
    return std::u16string(s);
}

class ControllerSide : public ::testing::Test {
protected:
    void open(const std::string& bundle) {
        std::string error;
        ASSERT_TRUE(module.load(bundle, &error)) << error;
        ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    }
    void TearDown() override { plugin.shutdown(); }

    // component getState, then controller getState, as a host saves.
    static std::vector<char> save(Plugin& p) {
        MemoryStream component, controller;
        EXPECT_EQ(p.component()->getState(&component), kResultOk);
        EXPECT_TRUE(component.data.empty());
        EXPECT_EQ(p.controller()->getState(&controller), kResultOk);
        return controller.data;
    }

    // component setState, setComponentState, then controller setState, as a host loads.
    static tresult load(Plugin& p, const std::vector<char>& controllerState) {
        MemoryStream component;
        EXPECT_EQ(p.component()->setState(&component), kResultOk);
        component.position = 0;
        EXPECT_EQ(p.controller()->setComponentState(&component), kResultOk);
        MemoryStream controller;
        controller.data = controllerState;
        return p.controller()->setState(&controller);
    }

    Module module;
    HostApplication host;
    Plugin plugin;
};

class ControllerSideTest : public ControllerSide, public ::testing::WithParamInterface<BundleUnderTest> {
protected:
    void SetUp() override { open(GetParam().path); }
    bool isQuilo() const { return GetParam().name == "Quilo"; }
};

#ifdef QUILO_VST3_BUNDLE
class QuiloControllerTest : public ControllerSide {
protected:
    void SetUp() override { open(QUILO_VST3_BUNDLE); }
};
#endif

TEST_P(ControllerSideTest, EveryParameterPassesTheHostsChecks) {
    IEditController* controller = plugin.controller();
    const int32 count = controller->getParameterCount();
    if (isQuilo()) {
        EXPECT_EQ(count, 56738);
    }
    std::set<ParamID> ids;
    int failures = 0;
    for (int32 i = 0; i < count && failures < 10; ++i) {
        ParameterInfo info{};
        const bool ok = controller->getParameterInfo(i, info) == kResultOk;
        const bool readOnlyAutomated =
            (info.flags & ParameterInfo::kIsReadOnly) && (info.flags & ParameterInfo::kCanAutomate);
        const bool good = ok && ids.insert(info.id).second && info.id <= kMaxParamId && info.stepCount >= 0 &&
                          info.title[0] != 0 && info.defaultNormalizedValue >= 0.0 &&
                          info.defaultNormalizedValue <= 1.0 && info.unitId == kRootUnitId &&
                          !readOnlyAutomated;
        if (!good) {
            ++failures;
            ADD_FAILURE() << "parameter " << i << " (id " << info.id << ")";
        }
    }
    EXPECT_EQ(static_cast<int32>(ids.size()), count);

    IPtr<IUnitInfo> units = queryAs<IUnitInfo>(controller);
    ASSERT_TRUE(units);
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo root{};
    ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(root.id, kRootUnitId);
    EXPECT_EQ(root.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(text16(root.name), u"Root Unit");
    EXPECT_EQ(root.programListId, kNoProgramListId);
    EXPECT_EQ(units->getUnitInfo(1, root), kResultFalse);
}

#ifdef QUILO_VST3_BUNDLE
TEST_F(QuiloControllerTest, ParametersReportTheirInformationAndTexts) {
    IEditController* controller = plugin.controller();
    const int32 hiddenReadOnly = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    struct Case {
        int32 index;
        const char16* title;
        int32 stepCount;
        double defaultNormalized;
        int32 flags;
    };
    const Case cases[] = {
        {29, u"Gate T1 P1", 0, 0.45, ParameterInfo::kCanAutomate},
        {140, u"Rate T2 P4", 0, 12.0 / 22.0, ParameterInfo::kCanAutomate},
        {2817, u"Pattern steps", 31, 1.0, ParameterInfo::kCanAutomate},
        {17080, nullptr, 15, -1.0, ParameterInfo::kIsHidden},
        {30473, nullptr, -1, 0.0, ParameterInfo::kIsHidden},
        {2, u"Unused 2", 1, 0.0, hiddenReadOnly},
        {30485, u"MIDI learn 7", 100001, -1.0, ParameterInfo::kIsHidden},
    };
    for (const Case& c : cases) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
        if (c.title) {
            EXPECT_EQ(text16(info.title), c.title) << c.index;
        }
        if (c.stepCount >= 0) {
            EXPECT_EQ(info.stepCount, c.stepCount) << c.index;
        }
        if (c.defaultNormalized >= 0.0) {
            EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultNormalized) << c.index;
        }
        EXPECT_EQ(text16(info.units), u"") << c.index;
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, c.flags) << c.index;
    }

    struct Text {
        ParamID id;
        double normalized;
        const char16* text;
    };
    // 3254 at 0.5 is plain 5.5, whose text is found by truncation: that of 5.
    const Text texts[] = {{3254, 1.0, u"B"}, {3254, 0.5, u"F"}, {140, 0.5, u"11"}, {269, 0.5, u"0.50"}};
    for (const Text& t : texts) {
        String128 text{};
        ASSERT_EQ(controller->getParamStringByValue(t.id, t.normalized, text), kResultOk);
        EXPECT_EQ(text16(text), t.text) << t.id;
    }
    String128 abc = {u'a', u'b', u'c'};
    ParamValue value = -1.0;
    EXPECT_EQ(controller->getParamValueByString(140, abc, value), kResultOk);
    EXPECT_EQ(value, 0.0);

    const double before = controller->getParamNormalized(29);
    EXPECT_EQ(controller->setParamNormalized(29, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(29), before);
    EXPECT_EQ(controller->setParamNormalized(29, -0.5), kResultOk);
    EXPECT_EQ(controller->normalizedParamToPlain(29, controller->getParamNormalized(29)), -100.0);
    EXPECT_EQ(controller->getParamNormalized(56738), 0.0);
    EXPECT_EQ(controller->setParamNormalized(56738, 0.5), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(0x62706173), 0.0) << "'bpas' reads the bypass flag";
    EXPECT_EQ(controller->plainParamToNormalized(56738, 3.5), 3.5);
}

// A host makes an automation control for every automatable parameter (Ardour keeps about 7 KB
// for each and writes each into its session): only the first 17080, whose changes the host
// hears of, are offered. Every parameter stays registered under its index and title, so saved
// projects and states still find theirs.
TEST_F(QuiloControllerTest, OnlyTheHostVisibleParametersAreAutomatable) {
    IEditController* controller = plugin.controller();
    constexpr int32 kHostVisible = 17080;
    ASSERT_EQ(controller->getParameterCount(), 56738);
    const int32 hiddenReadOnly = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    struct Case {
        int32 index;
        const char16* title;
        int32 flags;
    };
    const Case boundary[] = {
        {0, u"Global volume", ParameterInfo::kCanAutomate},
        {221, u"Sort order T1 P1", ParameterInfo::kCanAutomate},
        {17079, u"Step source 3/11/31", ParameterInfo::kCanAutomate},
        {17080, u"Chord memory selection", ParameterInfo::kIsHidden},
        {17081, u"Unused 17081", hiddenReadOnly},
        {18173, u"Step CC  0/0/0", ParameterInfo::kIsHidden},
        {30475, u"Copy", ParameterInfo::kIsHidden},
        {56735, u"CM Trigger T4", ParameterInfo::kIsHidden},
        {56737, u"Unused 56737", hiddenReadOnly},
    };
    for (const Case& c : boundary) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
        EXPECT_EQ(text16(info.title), c.title) << c.index;
        EXPECT_EQ(info.flags, c.flags) << c.index;
    }

    int automatable = 0, misfits = 0;
    for (int32 i = 0; i < 56738 && misfits < 10; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        const bool hidden = info.flags & ParameterInfo::kIsHidden;
        const bool automated = info.flags & ParameterInfo::kCanAutomate;
        const bool readOnly = info.flags & ParameterInfo::kIsReadOnly;
        automatable += automated;
        // Below the count every defined parameter is offered as before; from it up none is.
        const bool fits =
            info.id == static_cast<ParamID>(i) &&
            (i < kHostVisible ? automated == !readOnly && hidden == readOnly : hidden && !automated);
        if (!fits) {
            ++misfits;
            ADD_FAILURE() << "parameter " << i << " (id " << info.id << ", flags " << info.flags << ")";
        }
    }
    EXPECT_EQ(automatable, kHostVisible - 387) << "all but the never defined 2 to 4 and 2869 to 3252";
}

TEST_F(QuiloControllerTest, StateLayoutAndARoundTripWithAnotherChordMemorySize) {
    std::vector<char> fresh = save(plugin);
    ASSERT_EQ(fresh.size(), 462167u);
    auto bytes = [&](const std::vector<char>& v, size_t from, size_t n) {
        return std::vector<unsigned char>(v.begin() + static_cast<long>(from),
                                          v.begin() + static_cast<long>(from + n));
    };
    EXPECT_EQ(bytes(fresh, 0, 4), (std::vector<unsigned char>{0, 0, 0, 5}));
    EXPECT_EQ(fresh[4], 0) << "no editor, so not compact";
    EXPECT_EQ(bytes(fresh, 631, 4), (std::vector<unsigned char>{16, 0, 0, 0}));
    EXPECT_EQ(bytes(fresh, 635, 8), (std::vector<unsigned char>{12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(fresh, fresh.size() - 4, 4), (std::vector<unsigned char>{0, 0, 0, 0}));

    // Chord 0 becomes {0, 4, 7}: its key count, then the keys after it.
    std::vector<char> chord = fresh;
    chord[639] = 3;
    const int keys[] = {0, 4, 7};
    chord.insert(chord.begin() + 643, reinterpret_cast<const char*>(keys),
                 reinterpret_cast<const char*>(keys) + 12);
    ASSERT_EQ(load(plugin, chord), kResultOk);
    std::vector<char> a = save(plugin);
    ASSERT_EQ(a.size(), 462179u);
    EXPECT_EQ(bytes(a, 639, 16), bytes(chord, 639, 16));

    Plugin b;
    std::string error;
    ASSERT_TRUE(b.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    ASSERT_EQ(load(b, a), kResultOk);
    EXPECT_EQ(save(b), a) << "the state restores exactly";

    // Without its flag the stream is refused whole: the answer is false and b keeps a's state.
    std::vector<char> noFlag(fresh.begin(), fresh.end() - 4);
    EXPECT_EQ(load(b, noFlag), kResultFalse);
    EXPECT_EQ(save(b), a);

    // "Disable Control Zone" (the next-to-last value) on in the longer state: its bytes lie
    // where a fresh instance's own chunk length would look for the flag.
    std::vector<char> zoneOff = a;
    const double on = 1.0;
    std::memcpy(zoneOff.data() + zoneOff.size() - 4 - 16, &on, sizeof on);
    ASSERT_EQ(load(b, zoneOff), kResultOk);
    EXPECT_EQ(b.controller()->getParamNormalized(0x62706173), 0.0) << "the bypass flag stays off";
    b.shutdown();
}

// A damaged copy of a user's state is refused whole: setState answers false and the state the
// host saves next is byte for byte the user's.
TEST_F(QuiloControllerTest, DamagedStatesAreRefusedAndChangeNothing) {
    IEditController* controller = plugin.controller();
    // The user's state: Gate T1 P1 and Rate T2 P4 moved.
    ASSERT_EQ(controller->setParamNormalized(29, 0.8), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(140, 0.25), kResultOk);
    const std::vector<char> user = save(plugin);
    // The chord count lies at bytes 631-634 of the chunk.
    ASSERT_EQ(std::vector<char>(user.begin() + 631, user.begin() + 635), (std::vector<char>{16, 0, 0, 0}));
    auto withChordCount = [&user](int32 count) {
        std::vector<char> damaged = user;
        std::memcpy(damaged.data() + 631, &count, sizeof count);
        return damaged;
    };
    auto cut = [&user](size_t n) {
        return std::vector<char>(user.begin(), user.begin() + static_cast<long>(n));
    };
    struct Case {
        const char* what;
        std::vector<char> state;
    };
    const Case cases[] = {
        {"chord count 0x7FFFFFFF", withChordCount(0x7FFFFFFF)},
        {"chord count -1", withChordCount(-1)},
        {"chord count 17", withChordCount(17)},
        {"cut to 1,000 bytes", cut(1000)},
        {"cut to half", cut(user.size() / 2)},
        {"cut to 100 bytes", cut(100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(plugin, c.state), kResultFalse) << c.what;
        EXPECT_EQ(save(plugin), user) << c.what;
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(29), 0.8) << c.what;
    }
    // The user's own state still loads.
    EXPECT_EQ(load(plugin, user), kResultOk);
}

// A user's state and four copies of it that storage damaged: each copy holds its layout up to
// where the damage moves or changes it, and none may be half applied. A byte gone anywhere after
// the head leaves the chunk whole but the flag short; a chord's key count raised by one makes
// the chunk swallow the flag; a third setting outside 0..1 would read every value one slot
// early. Each is refused, and the state saved next is the user's, byte for byte.
TEST_F(QuiloControllerTest, AUsersStateRestoresAndItsDamagedCopiesChangeNothing) {
    IEditController* controller = plugin.controller();
    ASSERT_EQ(controller->setParamNormalized(0, 0.25), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(29, 0.8), kResultOk);
    // The user's state as a host keeps it: saved after one restore.
    ASSERT_EQ(load(plugin, save(plugin)), kResultOk);
    const std::vector<char> user = save(plugin);
    ASSERT_EQ(user.size(), 462167u);
    ASSERT_EQ(load(plugin, user), kResultOk);
    ASSERT_EQ(save(plugin), user) << "the user's state restores to itself";

    // With 16 chords of no keys the 16th chord's key count lies at 759, the setting doubles at
    // 8235, 8243 and 8251, the parameter values from 8259 on.
    int32 keyCount = -1;
    std::memcpy(&keyCount, user.data() + 759, sizeof keyCount);
    ASSERT_EQ(keyCount, 0);
    double third = -1.0;
    std::memcpy(&third, user.data() + 8251, sizeof third);
    ASSERT_EQ(third, 0.0);
    auto removed = [&user](size_t at) {
        std::vector<char> damaged = user;
        damaged.erase(damaged.begin() + static_cast<long>(at));
        return damaged;
    };
    std::vector<char> keyCountRaised = user;
    const int32 one = 1;
    std::memcpy(keyCountRaised.data() + 759, &one, sizeof one);
    std::vector<char> thirdSetting = user;
    const double two = 2.0;
    std::memcpy(thirdSetting.data() + 8251, &two, sizeof two);
    struct Case {
        const char* what;
        std::vector<char> state;
    };
    const Case cases[] = {
        {"the byte at 9264 removed", removed(9264)},
        {"the byte at 43720 removed", removed(43720)},
        {"the 16th chord's key count raised to 1", keyCountRaised},
        {"the third setting 2.0", thirdSetting},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(plugin, c.state), kResultFalse) << c.what;
        EXPECT_EQ(save(plugin), user) << c.what;
    }
}
#endif

TEST_P(ControllerSideTest, StateMakesTheRoundTripIntoAFreshInstance) {
    // A restore limits values to their ranges, which a fresh instance's defaults need not be
    // in: the state is compared once it has been through one restore.
    ASSERT_EQ(load(plugin, save(plugin)), kResultOk);
    std::vector<char> saved = save(plugin);
    ASSERT_GT(saved.size(), 4u);
    Plugin fresh;
    std::string error;
    ASSERT_TRUE(fresh.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    EXPECT_EQ(load(fresh, saved), kResultOk);
    EXPECT_EQ(save(fresh), saved);
    // Anything a host may hand over is refused or applied, never a crash.
    for (std::vector<char> junk : {std::vector<char>{}, std::vector<char>{1}, std::vector<char>(9, '\xFF'),
                                   std::vector<char>(saved.begin(), saved.begin() + 700)})
        load(fresh, junk);
    fresh.shutdown();
}

TEST_P(ControllerSideTest, NotificationsReachTheHostOnTheUserInterfaceThreadOnly) {
    ComponentHandler handler;
    ASSERT_EQ(plugin.controller()->setComponentHandler(&handler), kResultOk);
    std::string error;
    ASSERT_TRUE(plugin.start(48000.0, 64, kSample32, &error)) << error;
    // Notes, and for the test plug-in a key that sets a parameter from the audio thread.
    std::thread audio([&] {
        EventList in;
        in.events = {noteOn(0, 0, 1, 0.5f), noteOn(0, 0, 60, 0.5f)};
        for (int i = 0; i < 50; ++i) {
            plugin.process(64, &in, nullptr, nullptr, nullptr);
            in.events.clear();
        }
    });
    audio.join();
    const bool testPlug = !isQuilo();
    if (testPlug) {
        EXPECT_TRUE(handler.recorded().empty()) << "nothing was delivered on the audio thread";
    }
    if (testPlug) {
        EXPECT_EQ(module.hostContext.timers.size(), 1u);
    }
    module.hostContext.runTimers();
    plugin.controller()->getParamNormalized(0);
    for (std::thread::id thread : handler.recordedThreads())
        EXPECT_EQ(thread, std::this_thread::get_id());
    if (testPlug) {
        EXPECT_EQ(handler.recorded(), (std::vector<std::string>{"begin 0", "perform 0 0.496063", "end 0"}));
    }
    plugin.controller()->setComponentHandler(nullptr);
}

// The host's sequence: createView, the platform type, setFrame, attached, getSize, onSize,
// removed, release. True when the editor opened a window.
bool runViewSequence(Plugin& plugin, bool quilo) {
    IPlugView* view = plugin.controller()->createView("editor");
    EXPECT_NE(view, nullptr);
    if (!view) return false;
    EXPECT_EQ(plugin.controller()->createView("other"), nullptr);
    const bool supported = view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue;
    EXPECT_TRUE(supported) << "both bundles have an editor";
    PlugFrame frame;
    HostWindow window;
    EXPECT_EQ(view->setFrame(&frame), supported ? kResultOk : kResultFalse);
    const bool opened = view->attached(window.id(), kPlatformTypeX11EmbedWindowID) == kResultOk;
    EXPECT_EQ(opened, supported && window.real())
        << "an editor opens in a real window, and a made-up id opens nothing";
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), supported ? kResultOk : kResultFalse);
    if (opened) {
        EXPECT_EQ(window.childSize(), std::make_pair(size.getWidth(), size.getHeight()));
        EXPECT_EQ(frame.runLoop.handlers.size(), 1u) << "the X connection is watched by the host's loop";
        EXPECT_EQ(frame.runLoop.timers.size(), 1u);
        for (const auto& timer : frame.runLoop.timers)
            EXPECT_EQ(timer.second, 100u);
        for (auto& handler : frame.runLoop.handlers)
            handler.first->onFDIsSet(handler.second);
        frame.runLoop.runTimers();
        if (!quilo) {
            EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse)
                << "no control of the test editor takes keys";
        }
    }
    EXPECT_EQ(view->onSize(&size), supported ? kResultOk : kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.runLoop.handlers.empty());
    EXPECT_TRUE(frame.runLoop.timers.empty());
    if (opened) {
        EXPECT_EQ(window.childSize(), std::make_pair(0, 0)) << "the child window is gone";
    }
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(frame.references(), 0u);
    return opened;
}

TEST_P(ControllerSideTest, ViewGoesThroughTheHostsSequence) {
    runViewSequence(plugin, isQuilo());
}

// The view sequence of a bundle's first class with an X server of the test's own, so the
// embedding is checked in every run.
void runViewSequenceOnAnXServerOfItsOwn(const char* bundle, bool quilo) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    Module module;
    std::string error;
    ASSERT_TRUE(module.load(bundle, &error)) << error;
    HostApplication host;
    Plugin plugin;
    ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    EXPECT_TRUE(runViewSequence(plugin, quilo));
    plugin.shutdown();
}

TEST(TestPlugView, EditorOpensAsAChildOfTheHostsX11Window) {
    runViewSequenceOnAnXServerOfItsOwn(QUILO_TEST_BUNDLE, false);
}

// Quilo's whole editor, embedded the same way.
TEST(QuiloView, EditorOpensAsAChildOfTheHostsX11Window) {
    runViewSequenceOnAnXServerOfItsOwn(QUILO_VST3_BUNDLE, true);
}

// The host's window goes wrong: an id that does not exist, then a parent destroyed while the
// editor is open. The process lives, the host's own X error handlers never hear of it and stay
// in place, and a normal attach works afterwards in the same process.
TEST(QuiloView, AMissingOrDestroyedParentNeverEndsTheHost) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    Module module;
    std::string error;
    ASSERT_TRUE(module.load(QUILO_VST3_BUNDLE, &error)) << error;
    HostApplication host;
    Plugin plugin;
    ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    HostErrorHandlers handlers;
    IPlugView* view = plugin.controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    PlugFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    const auto handlersUntouched = [] {
        return HostErrorHandlers::InPlace() && HostErrorHandlers::errors == 0;
    };

    {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const Window gone = X11MissingWindow(d);
        XCloseDisplay(d);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(gone), kPlatformTypeX11EmbedWindowID), kResultFalse);
        EXPECT_TRUE(frame.runLoop.handlers.empty());
        EXPECT_TRUE(frame.runLoop.timers.empty());
        EXPECT_TRUE(handlersUntouched()) << "a missing window";
    }
    {
        HostWindow window;
        ASSERT_EQ(view->attached(window.id(), kPlatformTypeX11EmbedWindowID), kResultOk);
        frame.runLoop.runTimers();
        window.destroy();
        // The editor's window went with its parent: the next tick closes the editor, whose
        // connection leaves the host's loop; the timer stays until removed.
        for (int tick = 0; tick < 50 && !frame.runLoop.handlers.empty(); ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame.runLoop.runTimers();
        }
        EXPECT_TRUE(frame.runLoop.handlers.empty());
        EXPECT_EQ(frame.runLoop.timers.size(), 1u);
        EXPECT_EQ(view->onSize(&size), kResultOk);
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_TRUE(frame.runLoop.timers.empty());
        EXPECT_TRUE(handlersUntouched()) << "a parent destroyed while open";
    }
    {
        HostWindow window;
        ASSERT_EQ(view->attached(window.id(), kPlatformTypeX11EmbedWindowID), kResultOk);
        EXPECT_EQ(window.childSize(), std::make_pair(size.getWidth(), size.getHeight()));
        frame.runLoop.runTimers();
        EXPECT_EQ(frame.runLoop.handlers.size(), 1u);
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(window.childSize(), std::make_pair(0, 0));
        EXPECT_TRUE(handlersUntouched()) << "a normal attach";
    }
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    plugin.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Bundles, ControllerSideTest, ::testing::ValuesIn(bundlesUnderTest()),
                         [](const auto& info) { return bundleTestName(info.param); });

} // namespace
