// The bundles through their exported entry points and factory, loaded as a host loads them.
#include "BundleUnderTest.h"
#include "VST3Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using namespace vst3host;

// Each test loads its bundle afresh and requires the factory to report exactly one class.
class ModuleTest : public ::testing::TestWithParam<BundleUnderTest> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.load(GetParam().path, &error)) << error;
        ASSERT_EQ(module.classes.size(), 1u);
    }

    Module module;
};

TEST_P(ModuleTest, FactoryTellsItsOneClassAlikeInAllThreeForms) {
    EXPECT_STREQ(module.factoryInfo.vendor, "Halvo");
    // The flags must be exactly kUnicode, with no other bit set.
    EXPECT_EQ(module.factoryInfo.flags, PFactoryInfo::kUnicode);
    EXPECT_GT(std::strlen(module.factoryInfo.url), 0u);
    EXPECT_GT(std::strlen(module.factoryInfo.email), 0u);
    // factory3 must not be null, because getClassInfoUnicode below exists only on IPluginFactory3.
    IPluginFactory3* factory = module.factory3();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 1);

    const ClassInfo& info = module.classes[0];
    EXPECT_EQ(info.form, "unicode");
    EXPECT_EQ(classIdText(info.cid), GetParam().cid);
    EXPECT_EQ(info.name, GetParam().name);

    // The same class is fetched in all three info forms, and the loops below require them to agree
    // on class id, cardinality and category.
    PClassInfo one{};
    PClassInfo2 two{};
    PClassInfoW wide{};
    ASSERT_EQ(factory->getClassInfo(0, &one), kResultTrue);
    ASSERT_EQ(factory->getClassInfo2(0, &two), kResultTrue);
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultTrue);
    for (const char* cid : {one.cid, two.cid, wide.cid})
        EXPECT_EQ(classIdText(cid), GetParam().cid);
    for (int32 cardinality : {one.cardinality, two.cardinality, wide.cardinality})
        EXPECT_EQ(cardinality, 0x7FFFFFFF);
    for (const char* category : {one.category, two.category, wide.category})
        EXPECT_STREQ(category, "Audio Module Class");
    EXPECT_EQ(one.name, GetParam().name);
    EXPECT_EQ(two.name, GetParam().name);
    EXPECT_EQ(two.classFlags, 2u);
    EXPECT_EQ(wide.classFlags, 2u);
    EXPECT_STREQ(two.subCategories, "Instrument|Fx");
    EXPECT_STREQ(wide.subCategories, "Instrument|Fx");
    EXPECT_STREQ(two.vendor, "");
    EXPECT_EQ(wide.vendor[0], 0);
    EXPECT_STREQ(two.version, "1.2.4");
    EXPECT_STREQ(two.sdkVersion, "VST 3.6.5");
    EXPECT_EQ(info.vendor, "Halvo") << "an empty class vendor is the factory's";
    EXPECT_EQ(info.version, "1.2.4");
    EXPECT_EQ(info.sdkVersion, "VST 3.6.5");
    // The expected name is widened one char at a time, which matches only for ASCII names.
    EXPECT_EQ(std::u16string(wide.name), std::u16string(GetParam().name.begin(), GetParam().name.end()));

    // Index 1 is one past the only class and -1 is negative; every form must reject both.
    for (int32 index : {1, -1}) {
        EXPECT_EQ(factory->getClassInfo(index, &one), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfo2(index, &two), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfoUnicode(index, &wide), kInvalidArgument) << index;
    }
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
}

TEST_P(ModuleTest, FactoryIsOneObjectThatLivesAsLongAsTheModule) {
    IPluginFactory* again = module.getPluginFactory();
    EXPECT_EQ(again, module.factory());
    // A release returning 1 shows that the extra reference from getPluginFactory is gone while the
    // module's own reference remains.
    EXPECT_EQ(again->release(), 1u);
    for (const InterfaceID* iid :
         {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid}) {
        void* obj = nullptr;
        ASSERT_EQ(again->queryInterface(iid->bytes, &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(module.factory3()));
        // Each successful queryInterface adds a reference, so each one is released to keep the
        // count balanced.
        static_cast<FUnknown*>(obj)->release();
    }
    // Pre-set to a non-null value, so a failed query is seen to write nullptr.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(again->queryInterface(Vst::IComponent::iid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
}

TEST_P(ModuleTest, CreateInstanceAnswersEveryInterfaceOfTheObjectAndNothingElse) {
    char unknownCid[16] = {};
    struct Case {
        const char* cid;
        const InterfaceID& iid;
        tresult result;
    };
    const Case cases[] = {
        {module.classes[0].cid, IComponent::iid, kResultOk},
        {module.classes[0].cid, FUnknown::iid, kResultOk},
        {module.classes[0].cid, IAudioProcessor::iid, kResultOk},
        {module.classes[0].cid, IEditController::iid, kResultOk},
        {module.classes[0].cid, IConnectionPoint::iid, kNoInterface},
        {module.classes[0].cid, IPluginFactory::iid, kNoInterface},
        {unknownCid, IComponent::iid, kNoInterface},
    };
    for (const Case& c : cases) {
        // A non-null start value, so every failing case must clear obj.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(module.factory()->createInstance(c.cid, c.iid.bytes, &obj), c.result);
        if (c.result == kResultOk) {
            ASSERT_NE(obj, nullptr);
            // Reaching 0 shows that createInstance returned exactly one reference and kept none
            // itself.
            EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u) << "the host held the only reference";
        } else {
            EXPECT_EQ(obj, nullptr);
        }
    }
}

// The counts show that load made one entry: the entry here makes two, two exits bring the count to
// 0, and a third exit fails. After one more entry, unload's exit returns true.
TEST_P(ModuleTest, ModuleEntryAndExitAreCounted) {
    EXPECT_TRUE(module.moduleEntry(module.handle()));
    EXPECT_TRUE(module.moduleExit());
    EXPECT_TRUE(module.moduleExit());
    EXPECT_FALSE(module.moduleExit()) << "more exits than entries";
    EXPECT_TRUE(module.moduleEntry(module.handle()));
    module.unload();
    EXPECT_TRUE(module.exitResult);
}

TEST_P(ModuleTest, InstancesMadeOnTwoThreadsAtOnceAreIndependent) {
    HostApplication host;
    Plugin plugins[2];
    bool made[2] = {false, false};
    std::string errors[2];
    // Two instances are created at the same time from one module and one host context; both must
    // succeed and be distinct objects.
    std::thread other(
        [&] { made[1] = plugins[1].create(module, module.classes[0].cid, host.unknown(), &errors[1]); });
    made[0] = plugins[0].create(module, module.classes[0].cid, host.unknown(), &errors[0]);
    other.join();
    ASSERT_TRUE(made[0]) << errors[0];
    ASSERT_TRUE(made[1]) << errors[1];
    EXPECT_NE(plugins[0].component(), plugins[1].component());
    EXPECT_EQ(plugins[0].controller()->getParameterCount(), plugins[1].controller()->getParameterCount());
    // Shutting down the first instance must leave the second one's controller working.
    plugins[0].shutdown();
    EXPECT_GT(plugins[1].controller()->getParameterCount(), 0) << "terminating one leaves the other";
}

INSTANTIATE_TEST_SUITE_P(Bundles, ModuleTest, ::testing::ValuesIn(bundlesUnderTest()),
                         [](const auto& info) { return bundleTestName(info.param); });

} // namespace
