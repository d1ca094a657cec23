// The test plug-in as a host holds it: initialised with a host context, set up at 44100 Hz for
// 64-sample 32-bit blocks, with the test host's event lists, parameter changes and buffers.
#pragma once

#include "VST3Host.h"
#include "VST3TestPlug.h"

#include <gtest/gtest.h>

class VST3Fixture : public ::testing::Test {
protected:
    using Event = Steinberg::Vst::Event;

    void SetUp() override { plug = new VST3TestPlug; }
    void TearDown() override {
        if (started) plug->setActive(false);
        plug->terminate();
        plug->release();
    }

    // initialize with the host context, buses active, set up and active.
    void start(int32_t maxBlock = 64, int32_t sampleSize = Steinberg::Vst::kSample32, double rate = 44100.0) {
        ASSERT_EQ(plug->initialize(host.unknown()), Steinberg::kResultOk);
        for (Steinberg::int32 type : {Steinberg::Vst::kAudio, Steinberg::Vst::kEvent})
            for (Steinberg::int32 dir : {Steinberg::Vst::kInput, Steinberg::Vst::kOutput})
                for (int i = 0; i < plug->getBusCount(type, dir); ++i)
                    plug->activateBus(type, dir, i, true);
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, maxBlock, rate};
        ASSERT_EQ(plug->setupProcessing(setup), Steinberg::kResultOk);
        ASSERT_EQ(plug->setActive(true), Steinberg::kResultOk);
        started = true;
        float32Out.assign(2, std::vector<float>(static_cast<size_t>(maxBlock) * 2, -1.0f));
        float64Out.assign(2, std::vector<double>(static_cast<size_t>(maxBlock) * 2, -1.0));
        channels32 = {float32Out[0].data(), float32Out[1].data()};
        channels64 = {float64Out[0].data(), float64Out[1].data()};
    }

    // One block into the stereo output, with the fixture's lists; the output events of the
    // block are in out.
    Steinberg::tresult process(int32_t numSamples, Steinberg::Vst::ProcessContext* context = nullptr,
                               Steinberg::int32 sampleSize = Steinberg::Vst::kSample32) {
        out.events.clear();
        Steinberg::Vst::AudioBusBuffers outputs{};
        outputs.numChannels = 2;
        if (sampleSize == Steinberg::Vst::kSample64)
            outputs.channelBuffers64 = channels64.data();
        else
            outputs.channelBuffers32 = channels32.data();
        Steinberg::Vst::ProcessData data{};
        data.symbolicSampleSize = sampleSize;
        data.numSamples = numSamples;
        data.numOutputs = 1;
        data.outputs = &outputs;
        data.inputParameterChanges = &changes;
        data.inputEvents = &in;
        data.outputEvents = &out;
        data.processContext = context;
        Steinberg::tresult result = plug->process(data);
        in.events.clear();
        changes.clear();
        return result;
    }

    VST3TestPlug* plug = nullptr;
    bool started = false;
    vst3host::HostApplication host{"REAPER"};
    // Outlives the plug-in's terminate in TearDown, which drops it.
    vst3host::ComponentHandler handler;
    vst3host::EventList in, out;
    vst3host::ParameterChanges changes;
    std::vector<std::vector<float>> float32Out;
    std::vector<std::vector<double>> float64Out;
    std::vector<float*> channels32;
    std::vector<double*> channels64;
};
