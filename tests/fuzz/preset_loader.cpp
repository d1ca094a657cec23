// Fuzz target: a main preset's bytes from outside, through the header parser and the loader body
// into a real Halvo, then a few blocks. The first byte chooses what the file holds: the input as
// it is, the input gzip-compressed, or a 606-byte header from the input before the instance's own
// state with bytes of it changed by the input (plain, or compressed and cut). Checks: the preset
// texts stay terminated; a preset that is not applied leaves state and texts exactly as they
// were, says so and leaves the main box showing what it showed; an applied one takes the header's
// texts.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchSupport.h"

#include "FileResource.h"
#include "Halvo.h"
#include "IPlugStructs.h"
#include "PresetBoxes.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "QuiloIdentity.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

Halvo& plug() {
    static Halvo* instance = [] {
        useScratchSupportFolder();
        return new Halvo(IPlugInstanceInfo(), kQuiloVST3Identity);
    }();
    return *instance;
}

std::string stateOf(Halvo& h) {
    ByteChunk state;
    FUZZ_CHECK(h.SerializeState(&state), "SerializeState");
    return std::string(reinterpret_cast<const char*>(state.Data()), static_cast<std::size_t>(state.Size()));
}

std::string gzip(const std::string& content) {
    std::vector<unsigned char> out;
    FUZZ_CHECK(PresetFile::gzipCompress(content.data(), content.size(), &out), "gzipCompress");
    return std::string(out.begin(), out.end());
}

struct Texts {
    std::string name, author, description, usage;
    bool operator==(const Texts& o) const {
        return name == o.name && author == o.author && description == o.description && usage == o.usage;
    }
};

Texts textsOf(Halvo& h) {
    FUZZ_CHECK(std::memchr(h.presetName, 0, sizeof h.presetName) != nullptr, "name not terminated");
    FUZZ_CHECK(std::memchr(h.presetAuthor, 0, sizeof h.presetAuthor) != nullptr, "author not terminated");
    FUZZ_CHECK(std::memchr(h.presetDescription, 0, sizeof h.presetDescription) != nullptr, "description");
    FUZZ_CHECK(std::memchr(h.presetUsage, 0, sizeof h.presetUsage) != nullptr, "usage not terminated");
    return {h.presetName, h.presetAuthor, h.presetDescription, h.presetUsage};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Halvo& h = plug();
    FuzzInput in(data, size);
    const int mode = in.byte() % 4;
    std::string file;
    if (mode < 2) {
        file = in.rest();
    } else {
        std::string content = in.bytes(PresetFile::kHeaderSize);
        content.resize(PresetFile::kHeaderSize, '\0');
        std::string state = stateOf(h);
        for (int changes = in.below(16); changes > 0; --changes) {
            const std::size_t at = in.u32() % state.size();
            state[at] = static_cast<char>(in.byte());
        }
        content += state;
        file = content;
        if (mode == 3) file = file.substr(0, in.u32() % (file.size() + 1));
    }
    if (mode == 1 || mode == 3) file = gzip(file);
    const std::string path = fuzzScratchFolder() + "/Fuzz.k2z";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        FUZZ_CHECK(out.good(), "cannot write %s", path.c_str());
    }

    // Status texts appear once processing has started.
    h.runBlock(64);
    const std::string stateBefore = stateOf(h);
    const Texts textsBefore = textsOf(h);
    const std::string shownBefore = h.getMainPresetBox()->getShownName();
    const bool applied =
        FileLoaderRunnable::run(path, &h, static_cast<int>(file.size()), h.hostRestoreCount());
    const Texts textsAfter = textsOf(h);
    if (!applied) {
        FUZZ_CHECK(textsAfter == textsBefore, "a preset not applied changed the texts");
        FUZZ_CHECK(stateOf(h) == stateBefore, "a preset not applied changed the state");
        FUZZ_CHECK(h.getStatusText() == "Preset could not be loaded", "status %s", h.getStatusText().c_str());
        FUZZ_CHECK(h.getMainPresetBox()->getShownName() == shownBefore, "the box shows %s, not %s",
                   h.getMainPresetBox()->getShownName().c_str(), shownBefore.c_str());
    } else {
        std::string content;
        std::string p = path;
        ByteChunk chunk;
        FUZZ_CHECK(FileResource().decompress_one_file(&p, 0, &chunk), "an applied file is unreadable");
        const PresetFile::Header header =
            PresetFile::parseHeader(chunk.Data(), static_cast<std::size_t>(chunk.Size()));
        FUZZ_CHECK(textsAfter.name == header.name && textsAfter.usage == header.usage,
                   "an applied preset's texts differ from its header");
    }
    for (int b = 0; b < 3; ++b)
        h.runBlock(256);
    return 0;
}
