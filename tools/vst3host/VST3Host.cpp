/*
 * Implements the mock host objects and the load, create, start, process and shutdown sequences a
 * host runs on a VST3 module. Module::load maps a bundle to its .so through modulePath, opens it,
 * checks the three exports, calls ModuleEntry, takes the factory, collects each class's
 * description from the richest form the factory answers, then hands the factory the module's
 * RunLoop as host context; unload undoes this in reverse. Plugin::create needs a loaded module,
 * start needs create, and process needs start, because start builds the output buffers each block
 * writes into. The mock objects keep what the plug-in does in public vectors and maps for tests to
 * read, and ComponentHandler and RunLoop guard theirs with a mutex because plug-ins may call them
 * from other threads.
 */
#include "VST3Host.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace vst3host {

namespace {

// Copies at most n - 1 characters and zero-fills the rest, so the result is always terminated;
// e.g. "Quilo" into 128 units fills 5 and zeroes 123. Each byte is widened through unsigned char
// so bytes above 0x7F do not sign-extend.
void toString16(char16* dest, const std::string& src, size_t n) {
    size_t i = 0;
    for (; i < src.size() && i + 1 < n; ++i)
        dest[i] = static_cast<char16>(static_cast<unsigned char>(src[i]));
    for (; i < n; ++i)
        dest[i] = 0;
}

// Stops at the first zero unit or after n units. A unit outside ASCII becomes '?', so 0xE9 gives
// "?".
std::string fromString16(const char16* src, size_t n) {
    std::string text;
    for (size_t i = 0; i < n && src[i]; ++i)
        text += src[i] < 0x80 ? static_cast<char>(src[i]) : '?';
    return text;
}

std::string fromString8(const char* src, size_t n) {
    // strnlen bounds the length by n, so a field that fills its array with no terminator is still
    // read only within it.
    return std::string(src, strnlen(src, n));
}

// %g gives the shortest usual form, 0.5 as "0.5" and 1.0 as "1", which keeps recorded lines like
// "perform 3 0.5" short and exact.
std::string formatValue(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

// Each byte becomes two uppercase hex digits in stored order, 0x0A as "0A", for 32 digits in all;
// digits holds two characters plus the terminator.
std::string classIdText(const char cid[16]) {
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(cid[i]));
        text += digits;
    }
    return text;
}

// ---- Mock host objects

tresult HostApplication::getName(String128 out) {
    if (!out) return kInvalidArgument;
    // 128 is the length of String128 in char16 units, so a longer name is cut to 127 characters.
    toString16(out, name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
    // The out pointer is cleared so the plug-in never reads an uninitialised value; kResultFalse
    // tells it nothing was made.
    if (obj) *obj = nullptr;
    return kResultFalse;
}

tresult EventList::getEvent(int32 index, Event& e) {
    // The negative check comes first so the cast to size_t cannot turn -1 into a huge
    // valid-looking index.
    if (index < 0 || static_cast<size_t>(index) >= events.size()) return kInvalidArgument;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e) {
    // The event is copied in; nothing here clears the list, so the caller must empty events
    // between blocks.
    events.push_back(e);
    return kResultOk;
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return kInvalidArgument;
    sampleOffset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    // The index reported is the size before the push, which is the new point's position.
    index = static_cast<int32>(points.size());
    points.emplace_back(sampleOffset, value);
    return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    return index >= 0 && static_cast<size_t>(index) < queues.size() ? queues[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    // A linear search reuses an existing queue for the id, so a plug-in that asks twice for one
    // parameter gets one queue and its index.
    for (size_t i = 0; i < queues.size(); ++i) {
        if (queues[i]->id == id) {
            index = static_cast<int32>(i);
            return queues[i].get();
        }
    }
    // Set before add pushes, so it equals the new queue's position.
    index = static_cast<int32>(queues.size());
    return add(id, {});
}

ParamValueQueue* ParameterChanges::add(ParamID id, std::vector<std::pair<int32, ParamValue>> points) {
    // queues owns each queue; the returned pointer stays valid until clear() or destruction, since
    // a release by the plug-in never deletes a HostObject.
    queues.push_back(std::make_unique<ParamValueQueue>(id));
    queues.back()->points = std::move(points);
    return queues.back().get();
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (!buffer || numBytes < 0) return kInvalidArgument;
    // position may lie past the end after a seek, so available can be negative and is treated as
    // zero.
    int64 available = static_cast<int64>(data.size()) - position;
    // Reads the smaller of numBytes and what is left; at or past the end this returns kResultOk
    // with 0 bytes read. With 10 bytes and position 8, asking for 4 gives 2.
    int32 n = available <= 0 ? 0 : (available < numBytes ? static_cast<int32>(available) : numBytes);
    if (n > 0) std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (!buffer || numBytes < 0) return kInvalidArgument;
    // Grows data to cover the write; writing after a seek past the end leaves the gap zero, since
    // resize value-initialises. Size 4, position 10, 2 bytes: size becomes 12 and bytes 4 to 9 are
    // zero.
    if (static_cast<int64>(data.size()) < position + numBytes)
        data.resize(static_cast<size_t>(position + numBytes));
    std::memcpy(data.data() + position, buffer, static_cast<size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    // base is worked out before the mode is checked; an unknown mode is then rejected. A target
    // past the end is allowed, a negative one is not: kIBSeekEnd with -4 on 10 bytes gives 6.
    int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64>(data.size());
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0) return kInvalidArgument;
    position = base + pos;
    if (result) *result = position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult MemoryStream::getStreamSize(int64& size) {
    size = static_cast<int64>(data.size());
    return kResultOk;
}

tresult MemoryStream::setStreamSize(int64 size) {
    if (size < 0) return kInvalidArgument;
    // position is left as is and may end up past the new end, where reads return 0 bytes.
    data.resize(static_cast<size_t>(size));
    return kResultOk;
}

void ComponentHandler::record(std::string call) {
    // Both vectors grow under one lock, so entry i of calls and entry i of threads always belong
    // to the same call.
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
}

std::vector<std::string> ComponentHandler::recorded() const {
    std::lock_guard<std::mutex> lock(mutex);
    // Returned as a copy so the caller can inspect it while the plug-in keeps calling in.
    return calls;
}

std::vector<std::thread::id> ComponentHandler::recordedThreads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return threads;
}

void ComponentHandler::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    threads.clear();
}

tresult ComponentHandler::beginEdit(ParamID id) {
    record("begin " + std::to_string(id));
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
    record("perform " + std::to_string(id) + " " + formatValue(valueNormalized));
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
    record("end " + std::to_string(id));
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags) {
    record("restart " + std::to_string(flags));
    return kResultOk;
}

tresult ComponentHandler::setDirty(TBool state) {
    // TBool is written as a number, giving "dirty 1" or "dirty 0".
    record("dirty " + std::to_string(state));
    return kResultOk;
}

tresult ComponentHandler::requestOpenEditor(FIDString name) {
    // A null name is recorded as "open " with nothing after it.
    record(std::string("open ") + (name ? name : ""));
    return kResultOk;
}

tresult ComponentHandler::startGroupEdit() {
    record("group start");
    return kResultOk;
}

tresult ComponentHandler::finishGroupEdit() {
    record("group end");
    return kResultOk;
}

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler) return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mutex);
    // Keyed by pointer: registering the same handler again replaces its descriptor rather than
    // adding a second entry.
    handlers[handler] = fd;
    return kResultOk;
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    std::lock_guard<std::mutex> lock(mutex);
    // Unregistering a handler that was never registered answers kInvalidArgument.
    return handlers.erase(handler) ? kResultOk : kInvalidArgument;
}

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler) return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mutex);
    timers[handler] = milliseconds;
    return kResultOk;
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    std::lock_guard<std::mutex> lock(mutex);
    return timers.erase(handler) ? kResultOk : kInvalidArgument;
}

int RunLoop::runTimers() {
    // A timer may unregister itself while it runs.
    std::vector<Linux::ITimerHandler*> due;
    {
        // The due list is taken under the lock and the timers are called without it, so a timer
        // that unregisters itself (which locks) neither deadlocks nor invalidates the iteration. A
        // timer unregistered by another during the same pass is still called, as it is in the
        // list. Intervals are not consulted.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& timer : timers)
            due.push_back(timer.first);
    }
    for (Linux::ITimerHandler* handler : due)
        handler->onTimer();
    return static_cast<int>(due.size());
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj) {
    // IRunLoop requests are answered by runLoop, so the pointer and the reference count are
    // runLoop's; every other id goes to the base, which knows FUnknown and IPlugFrame.
    if (obj && iidEqual(iid, Linux::IRunLoop::iid)) return runLoop.queryInterface(iid, obj);
    return HostObject::queryInterface(iid, obj);
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || !newSize) return kInvalidArgument;
    // Every requested size is recorded and passed straight to the view's onSize, so any size is
    // granted; onSize's answer is returned.
    resizes.push_back(*newSize);
    return view->onSize(newSize);
}

// ---- Module

std::string modulePath(const std::string& bundleOrModule) {
    std::string bundle = bundleOrModule;
    // Trailing slashes are stripped, though a lone "/" is kept, so "/x/Quilo.vst3/" becomes
    // "/x/Quilo.vst3".
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    struct stat info {};
    // A missing path or one that is no directory comes back exactly as given, slashes included,
    // for dlopen to resolve.
    if (stat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return bundleOrModule;
    // When there is no slash, npos + 1 wraps to 0 and the whole name is the stem.
    std::string stem = bundle.substr(bundle.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    // The suffix is removed only when something precedes it, so a folder named ".vst3" keeps its
    // name as the stem.
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.erase(stem.size() - suffix.size());
    utsname machine{};
    uname(&machine);
    // On x86_64, "/x/Quilo.vst3" gives "/x/Quilo.vst3/Contents/x86_64-linux/Quilo.so".
    return bundle + "/Contents/" + machine.machine + "-linux/" + stem + ".so";
}

bool Module::load(const std::string& bundleOrModule, std::string* error) {
    // Unloading first lets one Module load again after an earlier load.
    unload();
    const std::string path = modulePath(bundleOrModule);
    // RTLD_NOW resolves all symbols now, so an unresolved one fails here rather than mid-run;
    // RTLD_LOCAL keeps this library's symbols out of later lookups.
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        if (error) *error = std::string("cannot load ") + path + ": " + dlerror();
        return false;
    }
    moduleEntry = reinterpret_cast<EntryFunction>(dlsym(mHandle, "ModuleEntry"));
    moduleExit = reinterpret_cast<ExitFunction>(dlsym(mHandle, "ModuleExit"));
    getPluginFactory = reinterpret_cast<FactoryFunction>(dlsym(mHandle, "GetPluginFactory"));
    // All three exports are checked before any is called; the error names the first one missing.
    for (const auto& [symbol, name] :
         {std::pair<void*, const char*>{reinterpret_cast<void*>(moduleEntry), "ModuleEntry"},
          {reinterpret_cast<void*>(moduleExit), "ModuleExit"},
          {reinterpret_cast<void*>(getPluginFactory), "GetPluginFactory"}}) {
        if (!symbol) {
            if (error) *error = path + " does not export " + name;
            return false;
        }
    }
    // ModuleEntry receives the dlopen handle.
    if (!moduleEntry(mHandle)) {
        if (error) *error = "ModuleEntry refused";
        return false;
    }
    mFactory = getPluginFactory();
    if (!mFactory) {
        if (error) *error = "GetPluginFactory gave no factory";
        return false;
    }
    mFactory->getFactoryInfo(&factoryInfo);
    // factory2 and factory3 live only through the class loop and are released at the resets below;
    // mFactory3 keeps the bare pointer and relies on the module's single reference to the factory.
    IPtr<IPluginFactory3> factory3 = queryAs<IPluginFactory3>(mFactory);
    IPtr<IPluginFactory2> factory2 = queryAs<IPluginFactory2>(mFactory);
    mFactory3 = factory3.get();

    const int32 count = mFactory->countClasses();
    for (int32 i = 0; i < count; ++i) {
        ClassInfo info{};
        PClassInfoW wide{};
        PClassInfo2 info2{};
        PClassInfo info1{};
        // Only kResultTrue counts, the Unicode form first.
        if (mFactory3 && mFactory3->getClassInfoUnicode(i, &wide) == kResultTrue) {
            std::memcpy(info.cid, wide.cid, 16);
            info.cardinality = wide.cardinality;
            info.category = fromString8(wide.category, sizeof(wide.category));
            info.name = fromString16(wide.name, 64);
            info.classFlags = wide.classFlags;
            info.subCategories = fromString8(wide.subCategories, sizeof(wide.subCategories));
            info.vendor = fromString16(wide.vendor, 64);
            info.version = fromString16(wide.version, 64);
            info.sdkVersion = fromString16(wide.sdkVersion, 64);
            info.form = "unicode";
        } else if (factory2 && factory2->getClassInfo2(i, &info2) == kResultTrue) {
            std::memcpy(info.cid, info2.cid, 16);
            info.cardinality = info2.cardinality;
            info.category = fromString8(info2.category, sizeof(info2.category));
            info.name = fromString8(info2.name, sizeof(info2.name));
            info.classFlags = info2.classFlags;
            info.subCategories = fromString8(info2.subCategories, sizeof(info2.subCategories));
            info.vendor = fromString8(info2.vendor, sizeof(info2.vendor));
            info.version = fromString8(info2.version, sizeof(info2.version));
            info.sdkVersion = fromString8(info2.sdkVersion, sizeof(info2.sdkVersion));
            info.form = "2";
        } else if (mFactory->getClassInfo(i, &info1) == kResultTrue) {
            std::memcpy(info.cid, info1.cid, 16);
            info.cardinality = info1.cardinality;
            info.category = fromString8(info1.category, sizeof(info1.category));
            info.name = fromString8(info1.name, sizeof(info1.name));
            info.form = "1";
        } else {
            // A class no form describes is skipped, so classes may hold fewer entries than
            // countClasses.
            continue;
        }
        // An empty class vendor means the factory's.
        if (info.vendor.empty()) info.vendor = fromString8(factoryInfo.vendor, sizeof(factoryInfo.vendor));
        classes.push_back(info);
    }
    factory2.reset();
    factory3.reset();
    // Only a factory with IPluginFactory3 gets the host context; if it refuses, load returns false
    // with the library still open until unload.
    if (mFactory3 && mFactory3->setHostContext(hostContext.unknown()) != kResultTrue) {
        if (error) *error = "setHostContext refused";
        return false;
    }
    return true;
}

void Module::unload() {
    // Cleared first because it borrows mFactory's reference. The factory is released before
    // ModuleExit, and ModuleExit runs before dlclose while the module's code is still mapped. A
    // second call only clears classes again.
    mFactory3 = nullptr;
    if (mFactory) {
        mFactory->release();
        mFactory = nullptr;
    }
    if (mHandle) {
        exitResult = moduleExit ? moduleExit() : false;
        dlclose(mHandle);
        mHandle = nullptr;
    }
    classes.clear();
}

// ---- Plugin

bool Plugin::create(Module& module, const char cid[16], FUnknown* context, std::string* error) {
    // An earlier instance is stopped, terminated and released before a new one is made.
    shutdown();
    void* obj = nullptr;
    if (!module.factory() ||
        module.factory()->createInstance(cid, IComponent::iid.bytes, &obj) != kResultOk || !obj) {
        if (error) *error = "createInstance gave no component";
        return false;
    }
    // adopt takes over the reference createInstance returned without adding another.
    mComponent = IPtr<IComponent>::adopt(static_cast<IComponent*>(obj));
    if (mComponent->initialize(context) != kResultOk) {
        if (error) *error = "initialize refused";
        // After a refused initialize, terminate is not called; the component is only released.
        mComponent.reset();
        return false;
    }
    // Both interfaces are queried from the same object, so only single-component plug-ins pass. On
    // failure the component stays initialized until the next shutdown, which create or the
    // destructor calls.
    mController = queryAs<IEditController>(mComponent.get());
    mProcessor = queryAs<IAudioProcessor>(mComponent.get());
    if (!mController || !mProcessor) {
        if (error) *error = "the component is no single component with a processor";
        return false;
    }
    return true;
}

bool Plugin::start(double sampleRate, int32 maxBlock, int32 size, std::string* error) {
    if (!mProcessor) return false;
    // Fields are in ProcessSetup order: mode, sample size, largest block, rate.
    ProcessSetup setup{kRealtime, size, maxBlock, sampleRate};
    if (mProcessor->setupProcessing(setup) != kResultOk) {
        if (error) *error = "setupProcessing refused";
        return false;
    }
    sampleSize = size;
    // Every bus of each media type and direction is activated before setActive.
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput})
            for (int32 i = 0; i < mComponent->getBusCount(type, dir); ++i)
                mComponent->activateBus(type, dir, i, true);
    if (mComponent->setActive(true) != kResultOk) {
        if (error) *error = "setActive refused";
        return false;
    }
    // The answer to setProcessing is not checked; processing is set so shutdown knows to undo both
    // steps.
    mProcessor->setProcessing(true);
    processing = true;

    // Each channel holds maxBlock samples preset to -1, so samples the plug-in never writes stay
    // at -1.
    floatOut.assign(2, std::vector<float>(static_cast<size_t>(maxBlock), -1.0f));
    doubleOut.assign(2, std::vector<double>(static_cast<size_t>(maxBlock), -1.0));
    // The channel arrays point into floatOut and doubleOut; replacing those vectors afterwards
    // would leave these pointers dangling.
    mFloatChannels = {floatOut[0].data(), floatOut[1].data()};
    mDoubleChannels = {doubleOut[0].data(), doubleOut[1].data()};
    return true;
}

tresult Plugin::process(int32 numSamples, IEventList* in, IEventList* out, IParameterChanges* changes,
                        ProcessContext* context) {
    AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    if (sampleSize == kSample64)
        outputs.channelBuffers64 = mDoubleChannels.data();
    else
        outputs.channelBuffers32 = mFloatChannels.data();
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = numSamples;
    data.numOutputs = 1;
    data.outputs = &outputs;
    data.inputParameterChanges = changes;
    data.inputEvents = in;
    data.outputEvents = out;
    data.processContext = context;
    return mProcessor->process(data);
}

void Plugin::shutdown() {
    // Deactivation happens only after a successful start. terminate follows whenever a component
    // exists, and the processor and controller references are dropped before the component's.
    if (mProcessor && processing) {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        processing = false;
    }
    if (mComponent) mComponent->terminate();
    mProcessor.reset();
    mController.reset();
    mComponent.reset();
}

Event noteOn(int32 offset, int16 channel, int16 pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // -1 means the note carries no id; every field not set here is zero from Event{}.
    e.noteOn.noteId = -1;
    return e;
}

Event noteOff(int32 offset, int16 channel, int16 pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    return e;
}

} // namespace vst3host
