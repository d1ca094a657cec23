/*
 * Holds the plug-in state shared by the API bindings: parameters, presets, channel buffers, state
 * chunks and the locks. initialize creates the parameters, the presets and one channel for each
 * channel of the widest I/O pair; each channel's pointer slot lives in mInData or mOutData, the
 * arrays the processing call receives. Bindings attach host buffers (double buffers in place,
 * float ones through per-channel scratch buffers), then call ProcessBuffers or PassThroughBuffers,
 * which for float copy the scratch out afterwards. State is a flat run of parameter doubles
 * written by SerializeParams and read by ReadParamValues, and presets keep such chunks. Host
 * parameter changes reach the editor on the next OnIdle, and input held by HoldMidiMsg and
 * HoldParamChange is replayed by ApplyHeldInput.
 */
#include "IPlugBase.h"

#include "IGraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The default processing: output i copies input i where both exist, every other output is
// silenced. Only channels present on both sides are copied.
template <class Sample>
void copyInputsOrSilence(Sample** inputs, Sample** outputs, int nIn, int nOut, int nFrames) {
    // With no frames or no output array nothing is written. With a null input array nCopied is 0,
    // so every output is silenced.
    if (nFrames <= 0 || !outputs) return;
    const int nCopied = inputs ? (nIn < nOut ? nIn : nOut) : 0;
    const size_t bytes = sizeof(Sample) * static_cast<size_t>(nFrames);
    for (int i = 0; i < nOut; ++i) {
        if (!outputs[i]) continue;
        if (i < nCopied && inputs[i]) {
            // memmove allows overlapping buffers, and identical pointers are skipped because
            // in-place processing already has the data.
            if (outputs[i] != inputs[i]) std::memmove(outputs[i], inputs[i], bytes);
        } else {
            std::memset(outputs[i], 0, bytes);
        }
    }
}

void copyName(char* dest, const char* source) {
    // snprintf cuts the name to kMaxNameSize - 1 characters, and a null source gives an empty
    // name.
    std::snprintf(dest, IPlugBase::kMaxNameSize, "%s", source ? source : "");
}

// The text all uninitialised presets get when RestorePreset fills them.
constexpr const char* kUserPresetName = "user preset";

// Resizes a scratch buffer to exactly n doubles, zero-filled, and moves the slot with it when
// the slot pointed at the old buffer.
void resizeScratch(WDL_TypedBuf<double>& scratch, double** slot, int n) {
    double* old = scratch.Get();
    scratch.Resize(n);
    if (scratch.GetSize() > 0)
        std::memset(scratch.Get(), 0, sizeof(double) * static_cast<size_t>(scratch.GetSize()));
    // A slot that pointed at the old scratch buffer, or at nothing, follows the new allocation. A
    // slot pointing at a host buffer is left alone.
    if (slot && (*slot == old || !*slot)) *slot = scratch.Get();
}

// Grows a scratch buffer to at least n doubles (the new part zero-filled) and moves the slot
// with it when the slot pointed at the old buffer or at nothing.
bool fitScratch(WDL_TypedBuf<double>& scratch, double** slot, int n) {
    double* old = scratch.Get();
    int size = scratch.GetSize();
    if (n > size) {
        // The buffer only ever grows here. A size that differs from n after Resize means the
        // allocation failed, and the caller learns of it through the false return.
        scratch.Resize(n, false);
        if (scratch.GetSize() != n) return false;
        std::memset(scratch.Get() + size, 0, sizeof(double) * static_cast<size_t>(n - size));
    }
    if (slot && (*slot == old || !*slot)) *slot = scratch.Get();
    return true;
}

void toFloat(float* dest, const double* source, int n) {
    for (int i = 0; i < n; ++i)
        dest[i] = static_cast<float>(source[i]);
}

} // namespace

IPlugBase::IPlugBase(int nHostParams, int nParams, const char*, int, const char*, const char*, const char*,
                     int version, int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                     bool isInstrument, EAPI api)
    : mNHostParams(nHostParams), mNParams(nParams), mUniqueID(uniqueId), mMfrID(makerId), mVersion(version),
      mAPI(api), mStateChunks(doesChunks), mIsInst(isInstrument), mLatency(latency), mDoesMIDI(doesMidi) {}

IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* makerName, int version, int uniqueId, int makerId,
                     int latency, bool doesMidi, bool doesChunks, bool isInstrument, EAPI api)
    : IPlugBase(nParams, nParams, channelIOStr, nPresets, effectName, productName, makerName, version,
                uniqueId, makerId, latency, doesMidi, doesChunks, isInstrument, api) {}

void IPlugBase::initialize(int nHostParams, int nParams, const char* channelIOStr, int nPresets,
                           const char* effectName, const char* productName, const char* makerName, int, int,
                           int, int, bool, bool, bool) {
    for (int i = 0; i < nParams; ++i) {
        IParam* param = mParams.Add(new IParam);
        // Parameters at index nHostParams and above exist for the plug-in but are marked as
        // excluded from the host.
        if (i >= nHostParams) param->mHostExcluded = 1;
    }
    for (int i = 0; i < nPresets; ++i)
        mPresets.Add(new IPreset);

    copyName(mEffectName, effectName);
    copyName(mProductName, productName);
    copyName(mMfrName, makerName);

    int nIn = 0, nOut = 0;
    // Pairs are space-separated "in-out" texts. Example: "1-1 2-2" adds pairs 1-1 and 2-2 and
    // gives 2 input and 2 output channels. An unparsable pair is added as 0-0, and a null string
    // adds none.
    for (const char* pair = channelIOStr; pair;) {
        ChannelIO io{0, 0};
        std::sscanf(pair, "%d-%d", &io.mIn, &io.mOut);
        mChannelIO.Add(io);
        if (io.mIn > nIn) nIn = io.mIn;
        if (io.mOut > nOut) nOut = io.mOut;
        pair = std::strchr(pair, ' ');
        if (pair) ++pair;
    }

    // The channel slot pointers are taken after these resizes. Resizing mInData or mOutData again
    // would move the memory they point into.
    mInData.Resize(nIn);
    mOutData.Resize(nOut);
    for (int i = 0; i < nIn; ++i) {
        mInData.Get()[i] = nullptr;
        InChannel* channel = mInChannels.Add(new InChannel);
        channel->mSrc = mInData.Get() + i;
    }
    for (int i = 0; i < nOut; ++i) {
        mOutData.Get()[i] = nullptr;
        OutChannel* channel = mOutChannels.Add(new OutChannel);
        channel->mDest = mOutData.Get() + i;
    }
    // There is room for one held change per parameter.
    mHeldParams.Resize(nParams);
}

IPlugBase::~IPlugBase() {
    delete mGraphics;
    mParams.Empty(true);
    mPresets.Empty(true);
    mInChannels.Empty(true);
    mOutChannels.Empty(true);
    mInputBusLabels.Empty(true);
    mOutputBusLabels.Empty(true);
}

// The default hooks do nothing but take and release the mutex.
void IPlugBase::Reset() {
    IMutexLock lock(this);
}

void IPlugBase::OnParamChange(int) {
    IMutexLock lock(this);
}

void IPlugBase::OnParamChange(int, int, int, int, int) {
    IMutexLock lock(this);
}

void IPlugBase::OnActivate(bool) {
    IMutexLock lock(this);
}

// The default processing passes audio through; see copyInputsOrSilence.
void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
    copyInputsOrSilence(inputs, outputs, NInChannels(), NOutChannels(), nFrames);
}

void IPlugBase::ProcessSingleReplacing(float** inputs, float** outputs, int nFrames) {
    copyInputsOrSilence(inputs, outputs, NInChannels(), NOutChannels(), nFrames);
}

void IPlugBase::ProcessMidiMsg(IMidiMsg* msg) {
    // Default MIDI handling forwards every incoming message out unchanged.
    SendMidiMsg(msg);
}

bool IPlugBase::MidiNoteName(int, char* name) {
    if (name) name[0] = '\0';
    return false;
}

bool IPlugBase::SerializeState(ByteChunk* chunk) {
    IMutexLock lock(this);
    return SerializeParams(chunk);
}

// UnserializeParams takes the lock itself, so this call does not.
int IPlugBase::UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged) {
    return UnserializeParams(chunk, startPos, skipFlagged);
}

void IPlugBase::AttachGraphics(IGraphics* graphics) {
    if (!graphics) return;
    IMutexLock lock(this);
    graphics->PrepDraw();
    // Only an instance with an editor keeps the set of parameters its next tick shows.
    if (mEditorDisplay.Size() != NParams()) mEditorDisplay.Resize(NParams());
    // Attaching the same editor again keeps it; attaching a different one deletes the old one.
    if (mGraphics != graphics) delete mGraphics;
    mGraphics = graphics;
}

void IPlugBase::SetBlockSize(int blockSize) {
    // Negative sizes become 0. An unchanged size returns early and keeps the scratch contents.
    if (blockSize < 0) blockSize = 0;
    if (blockSize == mBlockSize) return;
    for (int i = 0; i < NInChannels(); ++i) {
        InChannel* channel = mInChannels.Get(i);
        resizeScratch(channel->mScratchBuf, channel->mSrc, blockSize);
    }
    for (int i = 0; i < NOutChannels(); ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        resizeScratch(channel->mScratchBuf, channel->mDest, blockSize);
    }
    mBlockSize = blockSize;
}

bool IPlugBase::SerializeParams(ByteChunk* chunk) {
    if (!chunk) return false;
    IMutexLock lock(this);
    const int n = NParams();
    const int start = chunk->Size();
    // This guards against int overflow. Example: with start 100, the check allows n up to (INT_MAX
    // - 100) / 8 values when a double is 8 bytes.
    if (n > (INT_MAX - start) / static_cast<int>(sizeof(double))) return false;
    const int end = start + n * static_cast<int>(sizeof(double));
    if (chunk->Resize(end) != end) return false;
    unsigned char* values = chunk->Data() + start;
    for (int i = 0; i < n; ++i) {
        double v = mParams.Get(i)->Value();
        // Each value is copied as its raw bytes in native byte order, at offset i * sizeof(double)
        // after the existing data.
        std::memcpy(values + sizeof(double) * static_cast<size_t>(i), &v, sizeof(double));
    }
    return true;
}

int IPlugBase::UnserializeParams(ByteChunk* chunk, int startPos, bool skipFlagged) {
    if (!chunk) return -1;
    IMutexLock lock(this);
    const int pos = ReadParamValues(chunk, startPos, skipFlagged);
    // Every parameter gets OnParamChange, and then Reset runs, even when the read failed and pos
    // is -1.
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i);
    Reset();
    return pos;
}

int IPlugBase::ReadParamValues(const ByteChunk* chunk, int startPos, bool skipFlagged) {
    if (!chunk) return -1;
    IMutexLock lock(this);
    const int n = NParams();
    // A negative start or an empty parameter set returns startPos unchanged without reading.
    if (startPos < 0 || n == 0) return startPos;
    // The values the chunk holds whole are read straight from its bytes; the first one missing
    // reads as 0 and ends the reading.
    constexpr int kValueSize = static_cast<int>(sizeof(double));
    const int size = chunk->Size();
    // Example: 3 parameters, size 20, startPos 4: (20 - 4) / 8 = 2 whole values. Parameters 0 and
    // 1 get their values, parameter 2 gets 0, and the call returns -1. With size 28 all three are
    // read and 28 is returned.
    const int whole = startPos <= size ? std::min(n, (size - startPos) / kValueSize) : 0;
    const unsigned char* values = whole > 0 ? chunk->Data() + startPos : nullptr;
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        if (i < whole) std::memcpy(&v, values + static_cast<size_t>(i) * kValueSize, sizeof v);
        IParam* param = mParams.Get(i);
        // A skipped parameter still consumes its 8 bytes.
        if (!(skipFlagged && param->mSkipOnRestore)) param->SetLimited(v);
        if (i >= whole) return -1;
    }
    return startPos + n * kValueSize;
}

void IPlugBase::RedrawParamControls() {
    if (mGraphics) mGraphics->updateAfterSerialize();
}

void IPlugBase::SetInputBusLabel(int idx, const char* label) {
    // Only input labels 0 and 1 are accepted. Delete then Insert replaces any label already at
    // idx.
    if (idx != 0 && idx != 1) return;
    mInputBusLabels.Delete(idx, true);
    mInputBusLabels.Insert(idx, new WDL_String(label));
}

void IPlugBase::SetOutputBusLabel(int idx, const char* label) {
    if (idx < 0) return;
    mOutputBusLabels.Delete(idx, true);
    mOutputBusLabels.Insert(idx, new WDL_String(label));
}

void IPlugBase::SetHost(const char* hostName, int hostVersion) {
    mHost = LookUpHost(hostName);
    mHostVersion = hostVersion;
}

int IPlugBase::GetEffectVersion(bool decimal) const {
    if (!decimal) return mVersion;
    // Example: 0x010203 is major 1, minor 2, revision 3, so the decimal form is 10203 and the text
    // is "v1.2.3".
    int major = (mVersion >> 16) & 0xFFFF, minor = (mVersion >> 8) & 0xFF, revision = mVersion & 0xFF;
    return major * 10000 + minor * 100 + revision;
}

void IPlugBase::GetEffectVersionStr(char* buf) const {
    if (!buf) return;
    std::snprintf(buf, kVersionTextSize, "v%d.%d.%d", (mVersion >> 16) & 0xFFFF, (mVersion >> 8) & 0xFF,
                  mVersion & 0xFF);
}

double IPlugBase::GetSamplesPerBeat() {
    double tempo = GetTempo();
    // Example: 44100 Hz at 120 bpm gives 44100 * 60 / 120 = 22050. A tempo of zero or below gives
    // 0.
    return tempo > 0.0 ? mSampleRate * 60.0 / tempo : 0.0;
}

bool IPlugBase::LegalIO(int nIn, int nOut) const {
    const ChannelIO* pairs = mChannelIO.Get();
    for (int i = 0; i < mChannelIO.GetSize(); ++i)
        if ((nIn < 0 || nIn == pairs[i].mIn) && (nOut < 0 || nOut == pairs[i].mOut)) return true;
    return false;
}

void IPlugBase::SetInputChannelConnections(int idx, int n, bool connected) {
    // The range is clipped to [0, NInChannels). A disconnected input reads from its scratch
    // buffer.
    int end = idx + n < NInChannels() ? idx + n : NInChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        InChannel* channel = mInChannels.Get(i);
        channel->mConnected = connected;
        if (!connected) *channel->mSrc = channel->mScratchBuf.Get();
    }
}

void IPlugBase::SetOutputChannelConnections(int idx, int n, bool connected) {
    int end = idx + n < NOutChannels() ? idx + n : NOutChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        channel->mConnected = connected;
        if (!connected) {
            *channel->mDest = channel->mScratchBuf.Get();
            // Clearing mFDest stops WriteFloatOutputs and SilenceOutputs from writing to a float
            // buffer the channel no longer has.
            channel->mFDest = nullptr;
        }
    }
}

bool IPlugBase::FitScratchBuffers(int nFrames) {
    bool fits = true;
    for (int i = 0; i < NInChannels(); ++i) {
        InChannel* channel = mInChannels.Get(i);
        // fitScratch comes before "&& fits", so every channel is still grown after an earlier one
        // fails.
        fits = fitScratch(channel->mScratchBuf, channel->mSrc, nFrames) && fits;
    }
    for (int i = 0; i < NOutChannels(); ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        fits = fitScratch(channel->mScratchBuf, channel->mDest, nFrames) && fits;
    }
    return fits;
}

void IPlugBase::AttachInputBuffers(int idx, int n, double** buffers, int nFrames) {
    // A frame count of zero or below fits to 0 and grows nothing.
    bool fits = FitScratchBuffers(nFrames > 0 ? nFrames : 0);
    int end = idx + n < NInChannels() ? idx + n : NInChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        InChannel* channel = mInChannels.Get(i);
        if (!channel->mConnected) continue;
        // Host buffers are used one per connected channel, in order; a disconnected channel does
        // not use one up.
        double* host = buffers ? *buffers++ : nullptr;
        if (nFrames > 0 && host) {
            *channel->mSrc = host;
        } else {
            // A missing host buffer reads as silence.
            *channel->mSrc = channel->mScratchBuf.Get();
            if (fits && nFrames > 0)
                std::memset(channel->mScratchBuf.Get(), 0, sizeof(double) * static_cast<size_t>(nFrames));
        }
    }
}

void IPlugBase::AttachInputBuffers(int idx, int n, float** buffers, int nFrames) {
    bool fits = FitScratchBuffers(nFrames > 0 ? nFrames : 0);
    int end = idx + n < NInChannels() ? idx + n : NInChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        InChannel* channel = mInChannels.Get(i);
        if (!channel->mConnected) continue;
        float* host = buffers ? *buffers++ : nullptr;
        double* scratch = channel->mScratchBuf.Get();
        *channel->mSrc = scratch;
        if (!fits || nFrames <= 0) continue;
        if (host)
            for (int s = 0; s < nFrames; ++s)
                scratch[s] = host[s];
        else
            std::memset(scratch, 0, sizeof(double) * static_cast<size_t>(nFrames));
    }
}

void IPlugBase::AttachOutputBuffers(int idx, int n, double** buffers) {
    int end = idx + n < NOutChannels() ? idx + n : NOutChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        if (!channel->mConnected) continue;
        double* host = buffers ? *buffers++ : nullptr;
        // A missing host buffer is written to the scratch buffer and dropped.
        *channel->mDest = host ? host : channel->mScratchBuf.Get();
        channel->mFDest = nullptr;
    }
}

void IPlugBase::AttachOutputBuffers(int idx, int n, float** buffers) {
    int end = idx + n < NOutChannels() ? idx + n : NOutChannels();
    for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        if (!channel->mConnected) continue;
        *channel->mDest = channel->mScratchBuf.Get();
        // The plug-in writes doubles to the scratch buffer, and WriteFloatOutputs converts them
        // into mFDest after processing.
        channel->mFDest = buffers ? *buffers++ : nullptr;
    }
}

void IPlugBase::SilenceOutputs(int nFrames) {
    for (int i = 0; i < NOutChannels(); ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        if (!channel->mConnected) continue;
        // The host's buffer is zeroed: the float one, or the double one unless it is the scratch
        // buffer, whose contents are dropped anyway.
        if (channel->mFDest)
            std::memset(channel->mFDest, 0, sizeof(float) * static_cast<size_t>(nFrames));
        else if (*channel->mDest && *channel->mDest != channel->mScratchBuf.Get())
            std::memset(*channel->mDest, 0, sizeof(double) * static_cast<size_t>(nFrames));
    }
}

void IPlugBase::WriteFloatOutputs(int nFrames) {
    for (int i = 0; i < NOutChannels(); ++i) {
        OutChannel* channel = mOutChannels.Get(i);
        if (channel->mConnected && channel->mFDest)
            toFloat(channel->mFDest, channel->mScratchBuf.Get(), nFrames);
    }
}

void IPlugBase::ProcessBuffers(double, int nFrames) {
    // When the scratch buffers cannot grow, processing is skipped and the host outputs are
    // silenced.
    if (nFrames > 0 && !FitScratchBuffers(nFrames)) {
        SilenceOutputs(nFrames);
        return;
    }
    ProcessDoubleReplacing(mInData.Get(), mOutData.Get(), nFrames);
}

void IPlugBase::ProcessBuffers(float, int nFrames) {
    if (nFrames > 0 && !FitScratchBuffers(nFrames)) {
        SilenceOutputs(nFrames);
        return;
    }
    // Float blocks run the same double processing on scratch buffers before conversion.
    ProcessDoubleReplacing(mInData.Get(), mOutData.Get(), nFrames);
    WriteFloatOutputs(nFrames);
}

void IPlugBase::CopyInputsToOutputs(int nFrames) {
    copyInputsOrSilence(mInData.Get(), mOutData.Get(), NInChannels(), NOutChannels(), nFrames);
}

// Zero or negative frame counts do nothing, not even silencing.
void IPlugBase::PassThroughBuffers(double, int nFrames) {
    if (nFrames <= 0) return;
    if (!FitScratchBuffers(nFrames)) {
        SilenceOutputs(nFrames);
        return;
    }
    CopyInputsToOutputs(nFrames);
}

void IPlugBase::PassThroughBuffers(float, int nFrames) {
    if (nFrames <= 0) return;
    if (!FitScratchBuffers(nFrames)) {
        SilenceOutputs(nFrames);
        return;
    }
    CopyInputsToOutputs(nFrames);
    WriteFloatOutputs(nFrames);
}

void IPlugBase::ZeroScratchBuffers() {
    for (int i = 0; i < NInChannels(); ++i) {
        WDL_TypedBuf<double>& scratch = mInChannels.Get(i)->mScratchBuf;
        // The scratch buffers keep their size; only their contents are cleared.
        if (scratch.GetSize() > 0)
            std::memset(scratch.Get(), 0, sizeof(double) * static_cast<size_t>(scratch.GetSize()));
    }
    for (int i = 0; i < NOutChannels(); ++i) {
        WDL_TypedBuf<double>& scratch = mOutChannels.Get(i)->mScratchBuf;
        if (scratch.GetSize() > 0)
            std::memset(scratch.Get(), 0, sizeof(double) * static_cast<size_t>(scratch.GetSize()));
    }
}

void IPlugBase::SetParameterFromGUI(int paramIdx, double normalizedValue) {
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    // The host is told only of parameters below mNHostParams that are not excluded, while
    // OnParamChange runs for every parameter.
    if (!param->mHostExcluded && paramIdx < mNHostParams) InformHostOfParamChange(paramIdx, normalizedValue);
    OnParamChange(paramIdx);
}

void IPlugBase::SetParameterFromGUI(int controlIdx, int paramIdx, int secondParamIdx, double normalizedValue,
                                    int x, int y) {
    // The parameter changed is secondParamIdx. The change hook receives all three indices and the
    // position.
    IParam* param = GetParam(secondParamIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    if (!param->mHostExcluded && secondParamIdx < mNHostParams)
        InformHostOfParamChange(secondParamIdx, normalizedValue);
    OnParamChange(controlIdx, paramIdx, secondParamIdx, x, y);
}

void IPlugBase::OnParamReset() {
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i);
    Reset();
}

IPlugBase::IBlockLock::IBlockLock(IPlugBase* plug)
    : mpPlug(plug && plug->mMutex.TryEnterUnlessAwaited() ? plug : nullptr) {
    // Holding the mutex, no other thread is inside a block lock of this plug-in.
    if (mpPlug) mpPlug->mBlockThread.Enter();
}

IPlugBase::IBlockLock::~IBlockLock() {
    if (!mpPlug) return;
    // The lock is released in the reverse order of entry: the block thread first, then the mutex.
    mpPlug->mBlockThread.Leave();
    mpPlug->mMutex.Leave();
}

void IPlugBase::ShowInEditorLater(int paramIdx) {
    // The editor is attached while the instance is built, before any other thread calls.
    if (mGraphics) mEditorDisplay.Push(paramIdx, 0.0);
}

void IPlugBase::OnIdle() {
    if (!mGraphics) return;
    mEditorDisplay.Drain([this](int idx, double) {
        if (const IParam* param = GetParam(idx))
            mGraphics->SetParameterFromPlug(idx, param->GetNormalized(), true);
    });
}

void IPlugBase::SetParameterFromHost(int paramIdx, double normalizedValue) {
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    ShowInEditorLater(paramIdx);
    // The editor update is queued, not done now, so host threads do not call the editor directly.
    OnParamChange(paramIdx);
}

bool IPlugBase::HoldMidiMsg(const IMidiMsg& msg) {
    return mHeldMidi.Push(msg);
}

void IPlugBase::HoldParamChange(int paramIdx, double value) {
    mHeldParams.Push(paramIdx, value);
}

void IPlugBase::ApplyHeldInput() {
    mHeldParams.Drain([this](int idx, double value) { ApplyHeldParamChange(idx, value); });
    mHeldMidi.Drain([this](IMidiMsg msg) {
        // Held messages are played at the start of the block, so their old offsets are cleared.
        msg.mOffset = 0;
        ProcessMidiMsg(&msg);
    });
}

bool IPlugBase::RestorePreset(int idx) {
    IPreset* preset = mPresets.Get(idx);
    if (!preset) return false;
    if (!preset->mInitialized) {
        // User presets are counted by name. Example: with two names containing "user preset", this
        // one becomes "user preset 3" and takes the current parameter values.
        int nUserPresets = 0;
        for (int i = 0; i < NPresets(); ++i)
            if (std::strstr(mPresets.Get(i)->mName, kUserPresetName)) ++nUserPresets;
        preset->mChunk.Clear();
        if (!SerializeParams(&preset->mChunk)) {
            // Left as it was rather than initialised with partial values.
            preset->mChunk.Clear();
            return false;
        }
        preset->mInitialized = true;
        std::snprintf(preset->mName, IPreset::kNameSize, "%s %d", kUserPresetName, nUserPresets + 1);
    } else if (UnserializeParams(&preset->mChunk, 0, false) < 1) {
        return false;
    }
    mCurrentPresetIdx = idx;
    PresetsChangedByHost();
    RedrawParamControls();
    return true;
}

bool IPlugBase::RestorePreset(const char* name) {
    if (!name || !name[0]) return false;
    for (int i = 0; i < NPresets(); ++i)
        if (!std::strcmp(mPresets.Get(i)->mName, name)) return RestorePreset(i);
    return false;
}

const char* IPlugBase::GetPresetName(int idx) const {
    const IPreset* preset = mPresets.Get(idx);
    return preset ? preset->mName : "";
}

int IPlugBase::PruneUninitializedPresets() {
    // Deleting from the end keeps the indices of the presets not yet visited valid.
    for (int i = NPresets() - 1; i >= 0; --i)
        if (!mPresets.Get(i)->mInitialized) mPresets.Delete(i, true);
    return NPresets();
}

int IPlugBase::StateChunkLength(const unsigned char*, int size) {
    // Example: a size of 12 gives 8, and any size of 4 or less gives 0.
    return size > 4 ? size - 4 : 0;
}

void IPlugBase::UnnamedParamTitle(int paramIdx, char* title, int size) {
    if (!title || size <= 0) return;
    const IParam* param = GetParam(paramIdx);
    const bool unused = !param || param->Type() == IParam::kTypeNone;
    // Example: index 3 gives "Parameter 3", or "Unused 3" when the index has no parameter or its
    // type is kTypeNone.
    std::snprintf(title, static_cast<size_t>(size), "%s %d", unused ? "Unused" : "Parameter", paramIdx);
}
