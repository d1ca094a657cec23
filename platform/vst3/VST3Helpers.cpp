// Stands in for the VST 3 SDK's helper classes (see VST3Helpers.h).
#include "VST3Helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Steinberg {

// Each source byte goes through unsigned char first, so a byte above 0x7F becomes a unit of
// 0x80..0xFF and does not sign-extend. The copy stops at n - 1 units or at the source's end, and
// the rest of dest, up to n, is zero-filled. A null src gives n zero units. Example: src "Gain"
// with n 8 gives G, a, i, n and four zeros.
void copyToString16(char16* dest, const char* src, int n) {
    if (!dest || n <= 0) return;
    int i = 0;
    for (; src && i < n - 1 && src[i]; ++i)
        dest[i] = static_cast<char16>(static_cast<unsigned char>(src[i]));
    for (; i < n; ++i)
        dest[i] = 0;
}

// Units up to 0xFF are narrowed as they are, and any higher unit becomes '?'. Only one terminator
// is written after the copied text, so the rest of dest keeps whatever it held. A null src gives
// an empty string.
void copyFromString16(char* dest, const char16* src, int n) {
    if (!dest || n <= 0) return;
    int i = 0;
    for (; src && i < n - 1 && src[i]; ++i)
        dest[i] = src[i] <= 0xFF ? static_cast<char>(src[i]) : '?';
    dest[i] = '\0';
}

// Like copyToString16 without widening: at most n - 1 bytes are copied and the rest of dest, up to
// n, is set to zero, so fixed-size fields carry no leftover bytes.
void copyString8(char* dest, const char* src, int n) {
    if (!dest || n <= 0) return;
    int i = 0;
    for (; src && i < n - 1 && src[i]; ++i)
        dest[i] = src[i];
    for (; i < n; ++i)
        dest[i] = '\0';
}

namespace {

// A null on either side never matches, so isA and isTypeOf answer false for a null name.
bool sameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// ---- FObject

tresult FObject::queryInterface(const TUID iid, void** obj) {
    // The object hands out its IDependent side for both FUnknown and IDependent, and counts that
    // reference before returning it. For any other iid, obj is set to null.
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IDependent::iid)) {
        addRef();
        *obj = static_cast<IDependent*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FObject::addRef() {
    return ++mRefCount;
}

// The count is read once by the decrement, and that value is returned after the object may be
// gone, so nothing after the delete reads members.
uint32 FObject::release() {
    uint32 count = --mRefCount;
    if (count == 0) {
        // A stray release after this one reads a count that can never reach 0 again.
        mRefCount = 0xDEADBEEF;
        delete this;
    }
    return count;
}

// This compares against the virtual isA(), so it matches only the most derived class's own name
// and never a base class name.
bool FObject::isA(const char* name) const {
    return sameName(name, isA());
}

// The root of the isTypeOf chain: askBaseClass is ignored because FObject has no base to ask.
bool FObject::isTypeOf(const char* name, bool) const {
    return sameName(name, "FObject");
}

// ---- ComponentBase

tresult ComponentBase::queryInterface(const TUID iid, void** obj) {
    // The IPluginBase and IConnectionPoint sides are tried first; anything else falls through to
    // FObject's FUnknown and IDependent answers.
    if (!obj) return kInvalidArgument;
    if (answerInterface<IPluginBase>(iid, this, obj) ||
        answerInterface<Vst::IConnectionPoint>(iid, this, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

// One context at a time. A second initialize while a context is held returns kResultFalse until
// terminate drops it.
tresult ComponentBase::initialize(FUnknown* context) {
    if (mHostContext) return kResultFalse;
    mHostContext = IPtr<FUnknown>(context);
    return kResultOk;
}

// The peer is copied to a local before the member is reset. The local keeps the peer alive through
// its disconnect call. If that call reaches back into this object's disconnect, it finds no peer
// and returns kResultFalse instead of dropping it a second time.
tresult ComponentBase::terminate() {
    mHostContext.reset();
    if (mPeer) {
        IPtr<IConnectionPoint> peer = mPeer;
        mPeer.reset();
        peer->disconnect(this);
    }
    return kResultOk;
}

// Only one peer is kept. A second connect is refused with kResultFalse until disconnect or
// terminate clears the first.
tresult ComponentBase::connect(IConnectionPoint* other) {
    if (!other) return kInvalidArgument;
    if (mPeer) return kResultFalse;
    mPeer = IPtr<IConnectionPoint>(other);
    return kResultOk;
}

// Only the current peer can disconnect. A call with any other pointer, or with no peer held,
// returns kResultFalse and leaves the peer in place.
tresult ComponentBase::disconnect(IConnectionPoint* other) {
    if (!mPeer || other != mPeer.get()) return kResultFalse;
    mPeer.reset();
    return kResultOk;
}

// Every non-null message is declined with kResultFalse, and a null message is kInvalidArgument.
tresult ComponentBase::notify(Vst::IMessage* message) {
    return message ? kResultFalse : kInvalidArgument;
}

// The chain climbs only while askBaseClass is true. Example: for "FObject", a ComponentBase
// answers true with askBaseClass true and false with it false.
bool ComponentBase::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "ComponentBase") || (askBaseClass && FObject::isTypeOf(name, true));
}

namespace Vst {

// ---- Parameter

Parameter::Parameter() = default;

Parameter::Parameter(ParamID id) : mId(id) {}

// The whole information is copied, and the starting value is its default normalized value.
Parameter::Parameter(const ParameterInfo& info)
    : mId(info.id), mValueNormalized(info.defaultNormalizedValue),
      mInfo(std::make_unique<ParameterInfo>(info)) {}

// Title and units are widened into the 128-unit fields, so each keeps at most 127 characters. A
// null title or units leaves its field empty. The default is kept both as the current value and in
// the information.
Parameter::Parameter(const char* title, ParamID id, const char* units, ParamValue defaultNormalized,
                     int32 stepCount, int32 flags, UnitID unitId)
    : mId(id), mValueNormalized(defaultNormalized), mInfo(std::make_unique<ParameterInfo>()) {
    mInfo->id = id;
    copyToString16(mInfo->title, title, 128);
    copyToString16(mInfo->units, units, 128);
    mInfo->stepCount = stepCount;
    mInfo->defaultNormalizedValue = defaultNormalized;
    mInfo->unitId = unitId;
    mInfo->flags = flags;
}

// Without kept information, the host gets a zeroed ParameterInfo that carries only the id, so its
// step count and default are 0.
void Parameter::getInfo(ParameterInfo& info) const {
    if (mInfo) {
        info = *mInfo;
    } else {
        info = ParameterInfo{};
        info.id = mId;
    }
}

bool Parameter::setNormalized(ParamValue v) {
    if (!(v >= 0.0)) v = 0.0;
    if (v > 1.0) v = 1.0;
    if (v == mValueNormalized) return false;
    mValueNormalized = v;
    changed();
    return true;
}

// A toggle is a parameter with step count 1, and it reads "On" only above 0.5, so 0.5 itself shows
// "Off". Other values are printed with mPrecision decimals. Example: 0.25 with precision 4 gives
// "0.2500".
void Parameter::toString(ParamValue valueNormalized, String128 string) const {
    char text[128];
    if (getStepCount() == 1)
        std::snprintf(text, sizeof(text), "%s", valueNormalized > 0.5 ? "On" : "Off");
    else
        std::snprintf(text, sizeof(text), "%.*lf", static_cast<int>(mPrecision), valueNormalized);
    copyToString16(string, text, 128);
}

// The UTF-16 text is narrowed first, and sscanf takes the leading number. The parsed value is
// returned as parsed, without limiting it to 0..1.
bool Parameter::fromString(const TChar* string, ParamValue& valueNormalized) const {
    char text[128];
    copyFromString16(text, string, sizeof(text));
    return std::sscanf(text, "%lf", &valueNormalized) == 1;
}

bool Parameter::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "Parameter") || (askBaseClass && FObject::isTypeOf(name, true));
}

// ---- StringListParameter

StringListParameter::StringListParameter(const char* title, ParamID id, const char* units, int32 flags,
                                         UnitID unitId)
    : Parameter(title, id, units, 0.0, -1, flags, unitId) {}

// mInfo is always set by this class's constructor, so it is read without a null check. The count
// starts at -1, so n strings give n - 1 steps.
int32 StringListParameter::getStepCount() const {
    return mInfo->stepCount;
}

// The text is widened into a 128-unit buffer, and the u16string takes it up to its terminator, so
// at most 127 units are stored.
void StringListParameter::appendString(const char* text) {
    String128 wide;
    copyToString16(wide, text, 128);
    mStrings.emplace_back(wide);
    ++mInfo->stepCount;
}

// Back to -1 steps, so the next appendString starts again at 0.
void StringListParameter::clear() {
    mStrings.clear();
    mInfo->stepCount = -1;
}

// The normalized range is cut into steps + 1 equal slices, and the index is limited to 0..steps.
// Example: 3 strings give 2 steps; 0.5 gives floor(1.5) = 1; 1.0 gives floor(3) = 3, limited to 2.
// With 0 or 1 strings, the result is always 0.
ParamValue StringListParameter::toPlain(ParamValue valueNormalized) const {
    const int32 steps = mInfo->stepCount;
    if (steps <= 0) return 0;
    ParamValue index = std::floor(valueNormalized * (steps + 1));
    return index < steps ? (index < 0 ? 0 : index) : steps;
}

// This is the inverse at slice starts. Example: with 2 steps, plain 1 gives 0.5 and plain 2 gives
// 1.0. A list of 0 or 1 strings always gives 0.
ParamValue StringListParameter::toNormalized(ParamValue plainValue) const {
    const int32 steps = mInfo->stepCount;
    if (steps <= 0) return 0;
    return plainValue / steps;
}

void StringListParameter::toString(ParamValue valueNormalized, String128 string) const {
    // An index past the list shows as an empty string. At most 127 units are copied, and the rest
    // of the 128 is zero-filled.
    size_t index = static_cast<size_t>(toPlain(valueNormalized));
    std::u16string text = index < mStrings.size() ? mStrings[index] : std::u16string();
    size_t n = text.size() < 127 ? text.size() : 127;
    for (size_t i = 0; i < 128; ++i)
        string[i] = i < n ? text[i] : 0;
}

bool StringListParameter::fromString(const TChar* string, ParamValue& valueNormalized) const {
    if (!string) return false;
    // Only an exact, whole-text match counts, and the first match wins when two texts are equal.
    // Example: with three strings, a match at index 1 gives 0.5.
    for (size_t i = 0; i < mStrings.size(); ++i) {
        if (mStrings[i] == string) {
            valueNormalized = toNormalized(static_cast<ParamValue>(i));
            return true;
        }
    }
    return false;
}

bool StringListParameter::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "StringListParameter") || (askBaseClass && Parameter::isTypeOf(name, true));
}

// ---- ParameterContainer

void ParameterContainer::reserve(int32 n) {
    // Zero or negative counts are ignored, so nothing is reserved for them.
    if (n <= 0) return;
    mParams.reserve(static_cast<size_t>(n));
    mIndexById.reserve(static_cast<size_t>(n));
}

// The pointer is appended whatever its id. The id is either cleared from the index, when it equals
// its position, or pointed at this position, so a duplicate id always resolves to the latest
// parameter.
Parameter* ParameterContainer::addParameter(Parameter* p) {
    if (!p) return nullptr;
    const ParamID id = p->getId();
    const size_t position = mParams.size();
    mParams.push_back(p);
    if (id == position) {
        // A later parameter of the same id found in the index would otherwise still win.
        mIndexById.erase(id);
    } else {
        mIndexById[id] = position;
    }
    return p;
}

Parameter* ParameterContainer::addParameter(const char* title, const char* units, int32 stepCount,
                                            ParamValue defaultNormalized, int32 flags, int32 tag,
                                            UnitID unitId) {
    // A negative tag makes the id equal to the position the parameter is about to take, so it is
    // found without an index entry.
    ParamID id = tag < 0 ? static_cast<ParamID>(mParams.size()) : static_cast<ParamID>(tag);
    return addParameter(new Parameter(title, id, units, defaultNormalized, stepCount, flags, unitId));
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const {
    return index >= 0 && static_cast<size_t>(index) < mParams.size() ? mParams[static_cast<size_t>(index)]
                                                                     : nullptr;
}

// The index is checked first. Otherwise the id is tried as a position and accepted only if the
// parameter there has that id. Example: ids 0, 1 and 7 in order put 7 in the index;
// getParameter(2) finds id 7 at position 2 and returns null.
Parameter* ParameterContainer::getParameter(ParamID id) const {
    auto found = mIndexById.find(id);
    if (found != mIndexById.end()) return mParams[found->second];
    return id < mParams.size() && mParams[id]->getId() == id ? mParams[id] : nullptr;
}

// Each parameter gets one release, for the one reference addParameter took over. The destructor
// calls this too, so a second call on an empty container does nothing.
void ParameterContainer::removeAll() {
    for (Parameter* p : mParams)
        p->release();
    mParams.clear();
    mIndexById.clear();
}

// ---- Buses

Bus::Bus(const char* name, BusType busType, int32 flags) : mBusType(busType), mFlags(flags) {
    // The name goes through the 128-unit conversion, so a null name gives an empty name and a long
    // one is cut at 127 units.
    String128 wide;
    copyToString16(wide, name, 128);
    mName = wide;
}

void Bus::getInfo(BusInfo& info) const {
    // The name is cut to 127 units, and the rest of the 128-unit field is zeroed.
    size_t n = mName.size() < 127 ? mName.size() : 127;
    for (size_t i = 0; i < 128; ++i)
        info.name[i] = i < n ? mName[i] : 0;
    info.busType = mBusType;
    info.flags = static_cast<uint32>(mFlags);
}

void AudioBus::getInfo(BusInfo& info) const {
    Bus::getInfo(info);
    // The channel count is derived from the current arrangement, so it follows setBusArrangements.
    info.channelCount = SpeakerArr::getChannelCount(mArrangement);
}

void EventBus::getInfo(BusInfo& info) const {
    Bus::getInfo(info);
    info.channelCount = mChannelCount;
}

Bus* BusList::at(int32 index) const {
    return index >= 0 && static_cast<size_t>(index) < mBuses.size() ? mBuses[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

// An index outside the list is ignored, and the bus passed in is then destroyed when the call
// returns.
void BusList::replace(int32 index, std::unique_ptr<Bus> bus) {
    if (index >= 0 && static_cast<size_t>(index) < mBuses.size())
        mBuses[static_cast<size_t>(index)] = std::move(bus);
}

// ---- EditController

namespace {
// One knob mode for the whole module, as hosts set it.
std::atomic<KnobMode> gKnobMode{0};
} // namespace

tresult EditController::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (answerInterface<IEditController>(iid, this, obj) || answerInterface<IEditController2>(iid, this, obj))
        return kResultOk;
    return ComponentBase::queryInterface(iid, obj);
}

// No parameters are made here; a derived class adds them after this succeeds.
tresult EditController::initialize(FUnknown* context) {
    return ComponentBase::initialize(context);
}

// Parameters and handlers are dropped first, then ComponentBase drops the host context and the
// peer.
tresult EditController::terminate() {
    parameters.removeAll();
    mComponentHandler.reset();
    mComponentHandler2.reset();
    return ComponentBase::terminate();
}

// An index outside the container gives kResultFalse, and a parameter found by index gives
// kResultTrue.
tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    Parameter* p = parameters.getParameterByIndex(paramIndex);
    if (!p) return kResultFalse;
    p->getInfo(info);
    return kResultTrue;
}

// The parameter is looked up by id, not by index, so a duplicate id shows the latest parameter's
// text.
tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    Parameter* p = parameters.getParameter(id);
    if (!p || !string) return kResultFalse;
    p->toString(valueNormalized, string);
    return kResultTrue;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    Parameter* p = parameters.getParameter(id);
    if (!p || !string) return kResultFalse;
    return p->fromString(string, valueNormalized) ? kResultTrue : kResultFalse;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    Parameter* p = parameters.getParameter(id);
    return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    Parameter* p = parameters.getParameter(id);
    return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id) {
    Parameter* p = parameters.getParameter(id);
    return p ? p->getNormalized() : 0.0;
}

// kResultTrue whenever the id is known, even when the value was limited or did not change.
tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
    Parameter* p = parameters.getParameter(id);
    if (!p) return kResultFalse;
    p->setNormalized(value);
    return kResultTrue;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
    // Setting the same handler again keeps both pointers as they are. The second pointer holds the
    // handler's IComponentHandler2 side, if it answers to it.
    if (handler == mComponentHandler.get()) return kResultTrue;
    mComponentHandler = IPtr<IComponentHandler>(handler);
    mComponentHandler2 = queryAs<IComponentHandler2>(handler);
    return kResultTrue;
}

tresult EditController::setKnobMode(KnobMode mode) {
    // The mode is stored in the one module-wide value, so every controller in the module sees it.
    gKnobMode = mode;
    return kResultTrue;
}

tresult EditController::beginEdit(ParamID id) {
    // These forward to the handler when one is set, and return its result unchanged.
    return mComponentHandler ? mComponentHandler->beginEdit(id) : kResultFalse;
}

tresult EditController::performEdit(ParamID id, ParamValue valueNormalized) {
    return mComponentHandler ? mComponentHandler->performEdit(id, valueNormalized) : kResultFalse;
}

tresult EditController::endEdit(ParamID id) {
    return mComponentHandler ? mComponentHandler->endEdit(id) : kResultFalse;
}

bool EditController::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "EditController") || (askBaseClass && ComponentBase::isTypeOf(name, true));
}

// ---- SingleComponentEffect

SingleComponentEffect::SingleComponentEffect() : processSetup{kRealtime, kSample32, 1024, 44100.0} {}

tresult SingleComponentEffect::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // One object is component and controller: hosts must not connect it to itself.
    if (iidEqual(iid, IConnectionPoint::iid)) {
        *obj = nullptr;
        return kNoInterface;
    }
    // The component and processor sides come before EditController's answers, which in turn fall
    // back to ComponentBase and FObject.
    if (answerInterface<IComponent>(iid, this, obj) || answerInterface<IAudioProcessor>(iid, this, obj))
        return kResultOk;
    return EditController::queryInterface(iid, obj);
}

tresult SingleComponentEffect::terminate() {
    // Parameters are removed here, and again in EditController::terminate, where the now-empty
    // container makes that second pass do nothing. Buses are removed before the base drops the
    // context and the peer.
    parameters.removeAll();
    removeAudioBusses();
    removeEventBusses();
    return EditController::terminate();
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir) {
    // Any other media type or direction gives null, which the bus calls turn into a count of 0 or
    // kInvalidArgument.
    if (type == kAudio) return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (type == kEvent) return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
    return nullptr;
}

int32 SingleComponentEffect::getBusCount(MediaType type, BusDirection dir) {
    BusList* list = getBusList(type, dir);
    return list ? list->size() : 0;
}

tresult SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) {
    BusList* list = getBusList(type, dir);
    Bus* bus = list ? list->at(index) : nullptr;
    if (!bus) return kInvalidArgument;
    // Bus::getInfo does not fill the media type or direction, so they are set here from the query.
    info.mediaType = type;
    info.direction = dir;
    bus->getInfo(info);
    return kResultTrue;
}

tresult SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    BusList* list = getBusList(type, dir);
    Bus* bus = list ? list->at(index) : nullptr;
    if (!bus) return kInvalidArgument;
    bus->setActive(state != 0);
    return kResultTrue;
}

tresult SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) {
    // The checks run in this order: negative counts are invalid, more arrangements than buses are
    // refused with kResultFalse, and only then are null arrays checked. Buses past the given
    // counts keep their arrangements.
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if (numIns > audioInputs.size() || numOuts > audioOutputs.size()) return kResultFalse;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    // The audio lists are filled only by addAudioInput and addAudioOutput with AudioBus objects,
    // which these casts rely on.
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(audioInputs.at(i))->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(audioOutputs.at(i))->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    // Only audio buses have arrangements, so only audio lists are searched here.
    BusList* list = getBusList(kAudio, dir);
    AudioBus* bus = list ? static_cast<AudioBus*>(list->at(index)) : nullptr;
    if (!bus) return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    // Only 32-bit samples are accepted.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult SingleComponentEffect::setupProcessing(ProcessSetup& setup) {
    // A refused setup leaves the stored processSetup unchanged.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

AudioBus* SingleComponentEffect::addAudioInput(const char* name, SpeakerArrangement arr, BusType busType,
                                               int32 flags) {
    auto bus = std::make_unique<AudioBus>(name, busType, flags, arr);
    // The raw pointer is taken before the move, and the list owns the bus. The pointer stays valid
    // until the list is cleared by removeAudioBusses or terminate.
    AudioBus* added = bus.get();
    audioInputs.append(std::move(bus));
    return added;
}

AudioBus* SingleComponentEffect::addAudioOutput(const char* name, SpeakerArrangement arr, BusType busType,
                                                int32 flags) {
    auto bus = std::make_unique<AudioBus>(name, busType, flags, arr);
    AudioBus* added = bus.get();
    audioOutputs.append(std::move(bus));
    return added;
}

EventBus* SingleComponentEffect::addEventInput(const char* name, int32 channels, BusType busType,
                                               int32 flags) {
    // Event buses default to 16 channels, which getInfo reports as their channel count.
    auto bus = std::make_unique<EventBus>(name, busType, flags, channels);
    EventBus* added = bus.get();
    eventInputs.append(std::move(bus));
    return added;
}

EventBus* SingleComponentEffect::addEventOutput(const char* name, int32 channels, BusType busType,
                                                int32 flags) {
    auto bus = std::make_unique<EventBus>(name, busType, flags, channels);
    EventBus* added = bus.get();
    eventOutputs.append(std::move(bus));
    return added;
}

void SingleComponentEffect::removeAudioBusses() {
    audioInputs.clear();
    audioOutputs.clear();
}

void SingleComponentEffect::removeEventBusses() {
    eventInputs.clear();
    eventOutputs.clear();
}

bool SingleComponentEffect::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "SingleComponentEffect") || (askBaseClass && EditController::isTypeOf(name, true));
}

} // namespace Vst

// ---- CPluginFactory

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    // Both forms are built once at registration. Category and subcategories stay 8-bit, and name,
    // vendor, version and sdkVersion are widened into 64-unit fields. Duplicate class ids are
    // kept, but createInstance only ever uses the first.
    ClassEntry entry{};
    entry.info8 = info;
    entry.create = create;
    entry.context = context;
    PClassInfoW& wide = entry.info16;
    std::memcpy(wide.cid, info.cid, sizeof(TUID));
    wide.cardinality = info.cardinality;
    copyString8(wide.category, info.category, sizeof(wide.category));
    copyToString16(wide.name, info.name, 64);
    wide.classFlags = info.classFlags;
    copyString8(wide.subCategories, info.subCategories, sizeof(wide.subCategories));
    copyToString16(wide.vendor, info.vendor, 64);
    copyToString16(wide.version, info.version, 64);
    copyToString16(wide.sdkVersion, info.sdkVersion, 64);
    mClasses.push_back(entry);
    return true;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // The same IPluginFactory3 pointer answers all four ids, because each factory interface
    // extends the one before it.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginFactory::iid) ||
        iidEqual(iid, IPluginFactory2::iid) || iidEqual(iid, IPluginFactory3::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef() {
    return ++mRefCount;
}

// The module's one factory lives as long as the module: the count only tells the references.
uint32 CPluginFactory::release() {
    // The count drops by one but never below zero. A failed exchange reloads count and the loop
    // tries again. Example: from 1 it goes to 0 and returns 0; at 0 it stays 0 and returns 0. The
    // factory is never deleted here.
    uint32 count = mRefCount.load();
    while (count > 0 && !mRefCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    // The first sizeof(PClassInfo) bytes of the PClassInfo2 entry are copied; its leading fields
    // line up with PClassInfo.
    std::memcpy(info, &mClasses[static_cast<size_t>(index)].info8, sizeof(PClassInfo));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = mClasses[static_cast<size_t>(index)].info8;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = mClasses[static_cast<size_t>(index)].info16;
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // The first entry with a matching class id is used. An unknown id gives kNoInterface.
    for (const ClassEntry& entry : mClasses) {
        if (!iidEqual(cid, entry.info8.cid)) continue;
        FUnknown* instance = entry.create ? entry.create(entry.context) : nullptr;
        if (!instance) return kOutOfMemory;
        void* itf = nullptr;
        tresult result = iid ? instance->queryInterface(iid, &itf) : kNoInterface;
        // Example: the object is created with 1 reference, the query adds one, and this release
        // leaves 1 for the caller. When the query fails, this release drops the only reference.
        instance->release();
        if (result != kResultOk || !itf) {
            *obj = nullptr;
            return kNoInterface;
        }
        *obj = itf;
        return kResultOk;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context) {
    // Each call replaces the kept run loop with whatever the new context answers.
    mRunLoop = queryAs<Linux::IRunLoop>(context);
    return kResultTrue;
}

// ---- CPluginView

CPluginView::CPluginView(const ViewRect* rect) {
    // A null rect keeps the default ViewRect.
    if (rect) mRect = *rect;
}

tresult CPluginView::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (answerInterface<IPlugView>(iid, this, obj)) return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult CPluginView::attached(void* parent, FIDString) {
    // The window is stored before the hook runs, so attachedToParent can read it. The platform
    // type is ignored.
    mSystemWindow = parent;
    attachedToParent();
    return kResultOk;
}

tresult CPluginView::removed() {
    // The window is cleared before the hook, so removedFromParent sees a null system window.
    mSystemWindow = nullptr;
    removedFromParent();
    return kResultOk;
}

tresult CPluginView::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    *size = mRect;
    return kResultTrue;
}

tresult CPluginView::onSize(ViewRect* newSize) {
    // A null size is ignored but still answers kResultTrue.
    if (newSize) mRect = *newSize;
    return kResultTrue;
}

tresult CPluginView::setFrame(IPlugFrame* frame) {
    // A null frame clears the kept frame.
    mPlugFrame = IPtr<IPlugFrame>(frame);
    return kResultTrue;
}

bool CPluginView::isTypeOf(const char* name, bool askBaseClass) const {
    return sameName(name, "CPluginView") || (askBaseClass && FObject::isTypeOf(name, true));
}

} // namespace Steinberg
