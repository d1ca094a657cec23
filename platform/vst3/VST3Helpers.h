// Stands in for the VST 3 SDK's helper classes: counted objects, the single-component effect with its buses
// and parameters, the plug-in factory and the plug-in view.
#pragma once

#include "VST3Interfaces.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Steinberg {

// UTF-16 text of at most n - 1 units and a terminator, from 8-bit text (each byte widened; the
// names given here are ASCII).
void copyToString16(char16* dest, const char* src, int n);
// 8-bit text of at most n - 1 characters from UTF-16 (units above 0xFF become '?').
void copyFromString16(char* dest, const char16* src, int n);
// 8-bit text of at most n - 1 characters, zero-filled to n.
void copyString8(char* dest, const char* src, int n);

// A counted object: the count starts at 1 and release deletes the object when it reaches 0.
// Answers FUnknown and IDependent; runtime type names through isA and isTypeOf.
class FObject : public IDependent {
public:
    FObject() = default;
    virtual ~FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    void update(FUnknown*, int32) override {}

    virtual const char* isA() const { return "FObject"; }
    virtual bool isA(const char* name) const;
    virtual bool isTypeOf(const char* name, bool askBaseClass = true) const;

    // Tells dependents of a change: there is no update handler, so nothing happens.
    virtual void changed(int32 = 0) {}

    FUnknown* unknown() { return static_cast<IDependent*>(this); }
    uint32 refCount() const { return mRefCount.load(); }

private:
    std::atomic<uint32> mRefCount{1};
};

// Keeps the host context and a connection peer.
class ComponentBase : public FObject, public IPluginBase, public Vst::IConnectionPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    // kResultFalse when already initialised.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    tresult notify(Vst::IMessage* message) override;

    const char* isA() const override { return "ComponentBase"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

    FUnknown* getHostContext() const { return mHostContext.get(); }

protected:
    IPtr<FUnknown> mHostContext;
    IPtr<IConnectionPoint> mPeer;
};

namespace Vst {

// One parameter as the host sees it: its id, current normalized value and information. A
// parameter made with its information keeps it; one made with only an id keeps none, and a
// derived class builds the information on request (getInfo).
class Parameter : public FObject {
public:
    Parameter();
    explicit Parameter(ParamID id);
    explicit Parameter(const ParameterInfo& info);
    // Title and units as 8-bit text.
    Parameter(const char* title, ParamID id, const char* units = nullptr, ParamValue defaultNormalized = 0.,
              int32 stepCount = 0, int32 flags = ParameterInfo::kCanAutomate, UnitID unitId = kRootUnitId);

    ParamID getId() const { return mId; }
    // The information kept, or only the id when none is kept.
    virtual void getInfo(ParameterInfo& info) const;
    virtual int32 getStepCount() const { return mInfo ? mInfo->stepCount : 0; }
    void setUnitID(UnitID id) {
        if (mInfo) mInfo->unitId = id;
    }
    void setPrecision(int32 precision) { mPrecision = precision; }
    int32 getPrecision() const { return mPrecision; }

    // Limited to 0..1; false when the value did not change.
    virtual bool setNormalized(ParamValue v);
    virtual ParamValue getNormalized() const { return mValueNormalized; }
    // "On"/"Off" for a toggle, else the value with the precision's decimals.
    virtual void toString(ParamValue valueNormalized, String128 string) const;
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
    virtual ParamValue toPlain(ParamValue valueNormalized) const { return valueNormalized; }
    virtual ParamValue toNormalized(ParamValue plainValue) const { return plainValue; }

    const char* isA() const override { return "Parameter"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

protected:
    ParamID mId = 0;
    int32 mPrecision = 4;
    ParamValue mValueNormalized = 0.;
    std::unique_ptr<ParameterInfo> mInfo;
};

// A list of texts; n texts give n - 1 steps.
class StringListParameter : public Parameter {
public:
    StringListParameter(const char* title, ParamID id, const char* units = nullptr,
                        int32 flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList,
                        UnitID unitId = kRootUnitId);

    void appendString(const char* text);
    void clear();
    int32 getStepCount() const override;

    void toString(ParamValue valueNormalized, String128 string) const override;
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

    const char* isA() const override { return "StringListParameter"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

private:
    std::vector<std::u16string> mStrings;
};

// The parameters in order, found by id: a parameter whose id is its position is found there,
// the others through an index made as they are added.
class ParameterContainer {
public:
    ParameterContainer() = default;
    ~ParameterContainer() { removeAll(); }
    ParameterContainer(const ParameterContainer&) = delete;
    ParameterContainer& operator=(const ParameterContainer&) = delete;

    void reserve(int32 n);
    // Takes over the caller's reference; a later parameter of the same id takes over the look-up.
    Parameter* addParameter(Parameter* p);
    Parameter* addParameter(const char* title, const char* units, int32 stepCount,
                            ParamValue defaultNormalized, int32 flags, int32 tag,
                            UnitID unitId = kRootUnitId);
    int32 getParameterCount() const { return static_cast<int32>(mParams.size()); }
    Parameter* getParameterByIndex(int32 index) const;
    Parameter* getParameter(ParamID id) const;
    void removeAll();

private:
    std::vector<Parameter*> mParams;
    std::unordered_map<ParamID, size_t> mIndexById;
};

// A bus: its name, type and flags, and whether the host made it active (false at first).
class Bus {
public:
    Bus(const char* name, BusType busType, int32 flags);
    virtual ~Bus() = default;

    // Fills name, bus type, flags and channel count; the caller sets media type and direction.
    virtual void getInfo(BusInfo& info) const;
    bool isActive() const { return mActive; }
    void setActive(bool state) { mActive = state; }
    const std::u16string& getName() const { return mName; }

protected:
    std::u16string mName;
    BusType mBusType;
    int32 mFlags;
    bool mActive = false;
};

class AudioBus : public Bus {
public:
    AudioBus(const char* name, BusType busType, int32 flags, SpeakerArrangement arr)
        : Bus(name, busType, flags), mArrangement(arr) {}

    void getInfo(BusInfo& info) const override;
    SpeakerArrangement getArrangement() const { return mArrangement; }
    void setArrangement(SpeakerArrangement arr) { mArrangement = arr; }

private:
    SpeakerArrangement mArrangement;
};

class EventBus : public Bus {
public:
    EventBus(const char* name, BusType busType, int32 flags, int32 channelCount)
        : Bus(name, busType, flags), mChannelCount(channelCount) {}

    void getInfo(BusInfo& info) const override;

private:
    int32 mChannelCount;
};

// The buses of one media type and direction, in order.
class BusList {
public:
    BusList(MediaType type, BusDirection direction) : mType(type), mDirection(direction) {}

    MediaType getType() const { return mType; }
    BusDirection getDirection() const { return mDirection; }
    int32 size() const { return static_cast<int32>(mBuses.size()); }
    // Null outside the list.
    Bus* at(int32 index) const;
    void append(std::unique_ptr<Bus> bus) { mBuses.push_back(std::move(bus)); }
    void replace(int32 index, std::unique_ptr<Bus> bus);
    void clear() { mBuses.clear(); }

private:
    MediaType mType;
    BusDirection mDirection;
    std::vector<std::unique_ptr<Bus>> mBuses;
};

// IEditController's own setState and getState slots, under names of their own: a class that
// is also a component has two state pairs in two vtables, which one C++ name would merge.
class EditControllerStateSlots : public IEditController {
public:
    tresult setState(IBStream* state) final { return setEditorState(state); }
    tresult getState(IBStream* state) final { return getEditorState(state); }
    virtual tresult setEditorState(IBStream*) { return kNotImplemented; }
    virtual tresult getEditorState(IBStream*) { return kNotImplemented; }
};

// IComponent's setState and getState slots, likewise.
class ComponentStateSlots : public IComponent {
public:
    tresult setState(IBStream* state) final { return setComponentData(state); }
    tresult getState(IBStream* state) final { return getComponentData(state); }
    virtual tresult setComponentData(IBStream*) { return kNotImplemented; }
    virtual tresult getComponentData(IBStream*) { return kNotImplemented; }
};

// The controller side: the parameters the host sees and the host's component handler.
class EditController : public ComponentBase, public EditControllerStateSlots, public IEditController2 {
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    tresult initialize(FUnknown* context) override;
    // Removes the parameters and drops the handlers.
    tresult terminate() override;

    tresult setComponentState(IBStream*) override { return kNotImplemented; }
    int32 getParameterCount() override { return parameters.getParameterCount(); }
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    // An unknown id gives the value back unchanged.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    // 0 for an unknown id.
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString) override { return nullptr; }

    tresult setKnobMode(KnobMode mode) override;
    tresult openHelp(TBool) override { return kResultFalse; }
    tresult openAboutBox(TBool) override { return kResultFalse; }

    // To the host's handler; kResultFalse without one.
    virtual tresult beginEdit(ParamID id);
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized);
    virtual tresult endEdit(ParamID id);

    IComponentHandler* getComponentHandler() const { return mComponentHandler.get(); }

    const char* isA() const override { return "EditController"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

protected:
    ParameterContainer parameters;
    IPtr<IComponentHandler> mComponentHandler;
    IPtr<IComponentHandler2> mComponentHandler2;
};

// One object that is component, audio processor and edit controller at once.
class SingleComponentEffect : public EditController, public ComponentStateSlots, public IAudioProcessor {
public:
    SingleComponentEffect();

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    tresult initialize(FUnknown* context) override { return EditController::initialize(context); }
    // Removes every parameter and bus: initialize makes them anew.
    tresult terminate() override;

    tresult getControllerClassId(TUID) override { return kNotImplemented; }
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override;
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool) override { return kResultOk; }

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool) override { return kNotImplemented; }
    tresult process(ProcessData&) override { return kNotImplemented; }
    uint32 getTailSamples() override { return kNoTail; }

    const char* isA() const override { return "SingleComponentEffect"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

protected:
    BusList* getBusList(MediaType type, BusDirection dir);
    AudioBus* addAudioInput(const char* name, SpeakerArrangement arr, BusType busType = kMain,
                            int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput(const char* name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventInput(const char* name, int32 channels = 16, BusType busType = kMain,
                            int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventOutput(const char* name, int32 channels = 16, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    void removeAudioBusses();
    void removeEventBusses();

    BusList audioInputs{kAudio, kInput};
    BusList audioOutputs{kAudio, kOutput};
    BusList eventInputs{kEvent, kInput};
    BusList eventOutputs{kEvent, kOutput};
    ProcessSetup processSetup;
};

} // namespace Vst

// The module's plug-in factory: its information, its classes and their creation functions.
class CPluginFactory : public IPluginFactory3 {
public:
    // Makes one object with a count of 1, or null.
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory() = default;
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override { return static_cast<int32>(mClasses.size()); }
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    // Makes the object, asks it for iid and drops the creation reference: the caller holds one.
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    // Keeps the host's run loop, when the context offers one.
    tresult setHostContext(FUnknown* context) override;

    Linux::IRunLoop* getRunLoop() const { return mRunLoop.get(); }
    uint32 refCount() const { return mRefCount.load(); }

private:
    struct ClassEntry {
        PClassInfo2 info8;
        PClassInfoW info16;
        CreateFunction create;
        void* context;
    };

    std::atomic<uint32> mRefCount{1};
    PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    IPtr<Linux::IRunLoop> mRunLoop;
};

// A plug-in view: its size, the host's parent window and plug frame.
class CPluginView : public FObject, public IPlugView {
public:
    explicit CPluginView(const ViewRect* rect = nullptr);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    tresult isPlatformTypeSupported(FIDString) override { return kNotImplemented; }
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;
    tresult onFocus(TBool) override { return kResultFalse; }
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultFalse; }

    const char* isA() const override { return "CPluginView"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

    void* getSystemWindow() const { return mSystemWindow; }
    const ViewRect& getRect() const { return mRect; }
    void setRect(const ViewRect& rect) { mRect = rect; }
    IPlugFrame* getFrame() const { return mPlugFrame.get(); }

protected:
    virtual void attachedToParent() {}
    virtual void removedFromParent() {}

    ViewRect mRect;
    void* mSystemWindow = nullptr;
    IPtr<IPlugFrame> mPlugFrame;
};

} // namespace Steinberg
