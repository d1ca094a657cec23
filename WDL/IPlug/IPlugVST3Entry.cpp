#include "IPlugVST3Entry.h"

#include <atomic>
#include <dlfcn.h>
#include <new>

using namespace Steinberg;

#define VST3_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The SDK version whose behaviour the binding follows; hosts read it from the class.
constexpr const char* kSdkVersion = "VST 3.6.5";

CPluginFactory& theFactory();

// The plug-in object as the host first holds it, with the host's run loop when the factory has
// one; null when it could not be made.
FUnknown* createInstance(void*) {
    try {
        IPlugVST3* plug = MakeVST3Plug();
        if (plug) plug->setHostRunLoop(theFactory().getRunLoop());
        return plug ? static_cast<Vst::IAudioProcessor*>(plug) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

PFactoryInfo factoryInfo() {
    PFactoryInfo info{};
    copyString8(info.vendor, kVST3ClassInfo.vendor, sizeof(info.vendor));
    copyString8(info.url, kVST3ClassInfo.url, sizeof(info.url));
    copyString8(info.email, kVST3ClassInfo.email, sizeof(info.email));
    info.flags = PFactoryInfo::kUnicode;
    return info;
}

PClassInfo2 classInfo() {
    PClassInfo2 info{};
    const uint32_t words[] = {GUID_DATA1, GUID_DATA2, GUID_DATA3, GUID_DATA4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            info.cid[4 * w + b] = static_cast<char>(words[w] >> (24 - 8 * b));
    info.cardinality = PClassInfo::kManyInstances;
    copyString8(info.category, Vst::kVstAudioEffectClass, sizeof(info.category));
    copyString8(info.name, kVST3ClassInfo.name, sizeof(info.name));
    info.classFlags = Vst::kSimpleModeSupported;
    copyString8(info.subCategories, kVST3ClassInfo.subCategories, sizeof(info.subCategories));
    // Empty: the factory's vendor applies.
    copyString8(info.vendor, "", sizeof(info.vendor));
    copyString8(info.version, kVST3ClassInfo.version, sizeof(info.version));
    copyString8(info.sdkVersion, kSdkVersion, sizeof(info.sdkVersion));
    return info;
}

std::atomic<bool> gFactoryBuilt{false};

// The module's one factory, built on first use and destroyed only when the module unloads.
CPluginFactory& theFactory() {
    static CPluginFactory factory(factoryInfo());
    static const bool registered = factory.registerClass(classInfo(), createInstance);
    (void)registered;
    gFactoryBuilt = true;
    return factory;
}

std::atomic<int> gModuleEntries{0};

} // namespace

bool InitModule() {
    return true;
}

bool DeinitModule() {
    return true;
}

std::string VST3BundleFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&VST3BundleFolder), &info) || !info.dli_fname) return std::string();
    // …/Name.vst3/Contents/x86_64-linux/Name.so: three components up.
    std::string path = info.dli_fname;
    for (int i = 0; i < 3; ++i) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return std::string();
        path.erase(slash);
    }
    return path;
}

std::string VST3ResourceFolder() {
    std::string bundle = VST3BundleFolder();
    return bundle.empty() ? bundle : bundle + "/Contents/Resources";
}

// One factory for the module's lifetime: the first call hands out its first reference and
// every later call adds one. Its release frees nothing, so no host ever holds a dangling
// factory.
VST3_EXPORT IPluginFactory* GetPluginFactory() {
    static std::atomic<bool> handedOut{false};
    try {
        CPluginFactory& factory = theFactory();
        if (handedOut.exchange(true)) factory.addRef();
        return &factory;
    } catch (...) {
        return nullptr;
    }
}

// May be called more than once: the first call initialises the module.
VST3_EXPORT bool ModuleEntry(void*) {
    if (gModuleEntries.fetch_add(1) == 0) return InitModule();
    return true;
}

// Counts the entries down; false when called more often than ModuleEntry.
VST3_EXPORT bool ModuleExit() {
    int entries = gModuleEntries.load();
    do {
        if (entries <= 0) return false;
    } while (!gModuleEntries.compare_exchange_weak(entries, entries - 1));
    if (entries > 1) return true;
    // The host's run loop may be gone once the module is closed.
    if (gFactoryBuilt) theFactory().setHostContext(nullptr);
    return DeinitModule();
}
