// A small VST3 host of our own for tests and the command quilo-vst3-host: it loads a bundle with
// dlopen and drives it through the interfaces in the order a host does, with mock host
// objects (host application, event lists, parameter changes, memory stream, component
// handler, plug frame with a run loop).
#pragma once

#include "VST3Interfaces.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A host object the host itself owns: counted for the plug-in's sake, never deleted by a
// release. Answers FUnknown and each of its interfaces.
template <class... Interfaces> class HostObject : public Interfaces... {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() = default;

    tresult queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (iidEqual(iid, FUnknown::iid)) *obj = static_cast<FUnknown*>(firstInterface());
        ((*obj == nullptr && iidEqual(iid, Interfaces::iid) ? (*obj = static_cast<Interfaces*>(this))
                                                            : nullptr),
         ...);
        if (!*obj) return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }

    // References the plug-in still holds (the host's own is not counted).
    uint32 references() const { return refs.load(); }
    FUnknown* unknown() { return firstInterface(); }

private:
    template <class First, class...> struct FirstOf { using type = First; };
    typename FirstOf<Interfaces...>::type* firstInterface() { return this; }

    std::atomic<uint32> refs{0};
};

class HostApplication : public HostObject<IHostApplication> {
public:
    explicit HostApplication(const char* name = "Quilo VST3 Host") : name(name) {}
    tresult getName(String128 out) override;
    // This host makes no messages or attribute lists for the plug-in.
    tresult createInstance(TUID, TUID, void** obj) override;

    std::string name;
};

class EventList : public HostObject<IEventList> {
public:
    EventList() { events.reserve(1024); }
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Event& e) override;
    tresult addEvent(Event& e) override;

    std::vector<Event> events;
};

class ParamValueQueue : public HostObject<IParamValueQueue> {
public:
    explicit ParamValueQueue(ParamID id) : id(id) {}
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

class ParameterChanges : public HostObject<IParameterChanges> {
public:
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

    // A queue for id with the given points (offset, value); an empty list gives a queue
    // without points.
    ParamValueQueue* add(ParamID id, std::vector<std::pair<int32, ParamValue>> points);
    void clear() { queues.clear(); }

    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

class MemoryStream : public HostObject<IBStream, ISizeableStream> {
public:
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;
    tresult getStreamSize(int64& size) override;
    tresult setStreamSize(int64 size) override;

    std::vector<char> data;
    int64 position = 0;
};

// Records every call as a line: "begin 3", "perform 3 0.5", "end 3", "restart 8", "dirty 1",
// and the thread it came on. Any thread may call it.
class ComponentHandler : public HostObject<IComponentHandler, IComponentHandler2> {
public:
    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32 flags) override;
    tresult setDirty(TBool state) override;
    tresult requestOpenEditor(FIDString name) override;
    tresult startGroupEdit() override;
    tresult finishGroupEdit() override;

    // Copies, taken under the lock.
    std::vector<std::string> recorded() const;
    std::vector<std::thread::id> recordedThreads() const;
    void clear();

    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;

private:
    void record(std::string call);
    mutable std::mutex mutex;
};

// The host's run loop: timers and file handlers the plug-in registers, run on demand. Any thread
// may register and unregister.
class RunLoop : public HostObject<Linux::IRunLoop> {
public:
    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult unregisterTimer(Linux::ITimerHandler* handler) override;

    // Calls every registered timer once; the number called.
    int runTimers();

    // Read by the tests while no instance is made or torn down on another thread.
    std::map<Linux::ITimerHandler*, Linux::TimerInterval> timers;
    std::map<Linux::IEventHandler*, Linux::FileDescriptor> handlers;

private:
    // Tests make instances on several threads at once.
    std::mutex mutex;
};

// The editor's frame: resizes the view as asked and hands out the run loop.
class PlugFrame : public HostObject<IPlugFrame> {
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    tresult resizeView(IPlugView* view, ViewRect* newSize) override;

    RunLoop runLoop;
    std::vector<ViewRect> resizes;
};

// One class as the factory describes it, from the richest form it answers.
struct ClassInfo {
    char cid[16];
    int32 cardinality;
    std::string category;
    std::string name;
    uint32 classFlags;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    // Which form answered: "unicode", "2" or "1".
    std::string form;
};

// The text form of a class id: its 16 bytes in order as hex digits.
std::string classIdText(const char cid[16]);

// The bundle's .so: <bundle>/Contents/<machine>-linux/<stem>.so; a path that is no bundle is
// taken as the .so itself.
std::string modulePath(const std::string& bundleOrModule);

// A loaded module: dlopen, ModuleEntry, GetPluginFactory and the factory's information; the
// reverse on unload.
class Module {
public:
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module() { unload(); }

    // False with a message when a step fails.
    bool load(const std::string& bundleOrModule, std::string* error);
    // Releases the factory, calls ModuleExit (its answer is kept) and closes the library.
    void unload();

    IPluginFactory* factory() const { return mFactory; }
    IPluginFactory3* factory3() const { return mFactory3; }
    void* handle() const { return mHandle; }

    PFactoryInfo factoryInfo{};
    std::vector<ClassInfo> classes;
    RunLoop hostContext;
    bool exitResult = false;

    using EntryFunction = bool (*)(void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*)();
    EntryFunction moduleEntry = nullptr;
    ExitFunction moduleExit = nullptr;
    FactoryFunction getPluginFactory = nullptr;

private:
    void* mHandle = nullptr;
    IPluginFactory* mFactory = nullptr;
    // Through the module's one reference to the factory.
    IPluginFactory3* mFactory3 = nullptr;
};

// One plug-in instance driven as a host drives it. Its audio buffers are two stereo channels
// of the announced block size, in the sample size of the set-up.
class Plugin {
public:
    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin() { shutdown(); }

    // createInstance with the IComponent id, initialize with the context, then the controller
    // and processor interfaces of the same object.
    bool create(Module& module, const char cid[16], FUnknown* context, std::string* error);
    // setupProcessing, every bus active, setActive(true), setProcessing(true).
    bool start(double sampleRate, int32 maxBlock, int32 sampleSize, std::string* error);
    // One block: the events, parameter changes and context given (each may be null), the
    // buffers as set up, numSamples frames.
    tresult process(int32 numSamples, IEventList* in, IEventList* out, IParameterChanges* changes,
                    ProcessContext* context);
    // setProcessing(false), setActive(false), terminate, the releases.
    void shutdown();

    IComponent* component() const { return mComponent.get(); }
    IEditController* controller() const { return mController.get(); }
    IAudioProcessor* processor() const { return mProcessor.get(); }

    std::vector<std::vector<float>> floatOut;
    std::vector<std::vector<double>> doubleOut;
    int32 sampleSize = kSample32;
    bool processing = false;

private:
    IPtr<IComponent> mComponent;
    IPtr<IEditController> mController;
    IPtr<IAudioProcessor> mProcessor;
    std::vector<float*> mFloatChannels;
    std::vector<double*> mDoubleChannels;
};

// A note event at an offset, as the host sends it: channel 0..15, velocity 0..1.
Event noteOn(int32 offset, int16 channel, int16 pitch, float velocity);
Event noteOff(int32 offset, int16 channel, int16 pitch, float velocity = 0.0f);

} // namespace vst3host
