/*
 * Writes and reads VST3 preset files and moves a plug-in's component and controller state through
 * memory streams. writePresetFile lays out a 48-byte header, then the component bytes, then the
 * controller bytes, then a two-entry chunk list whose offset the header holds. readPresetFile
 * checks every offset and size against the file before it copies any chunk. saveState and
 * loadState carry the same PluginState to and from the plug-in, and loadState also feeds the
 * component bytes to the controller. compareSavedAgain explains how a state saved again after
 * loading differs from the restored one, and describe turns that result into text.
 */
#include "StateFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vst3host {

namespace {

constexpr char kFileMagic[] = "VST3";
constexpr char kListMagic[] = "List";
constexpr char kComponentId[] = "Comp";
constexpr char kControllerId[] = "Cont";
// "VST3", version, class id text, list offset.
constexpr size_t kHeaderSize = 4 + 4 + 32 + 8;
// Id, offset, size.
constexpr size_t kListEntrySize = 4 + 8 + 8;
// The bypass flag behind Quilo's parameter values.
constexpr size_t kBypassFlagSize = 4;

// Appends the value's bytes in the machine's own byte order, with no conversion.
template <class T> void put(std::vector<char>* out, T value) {
    const char* bytes = reinterpret_cast<const char*>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

// Checks pos against the size before subtracting, so a pos past the end cannot wrap the unsigned
// difference; on failure *value is left unchanged.
template <class T> bool get(const std::vector<char>& in, size_t pos, T* value) {
    if (pos > in.size() || in.size() - pos < sizeof(T)) return false;
    std::memcpy(value, in.data() + pos, sizeof(T));
    return true;
}

bool hasTag(const std::vector<char>& in, size_t pos, const char* tag) {
    return pos <= in.size() && in.size() - pos >= 4 && std::memcmp(in.data() + pos, tag, 4) == 0;
}

// Yields 0.0 when fewer than 8 bytes remain at pos.
double valueAt(const std::vector<char>& state, size_t pos) {
    double value = 0.0;
    get(state, pos, &value);
    return value;
}

} // namespace

std::vector<char> writePresetFile(const PluginState& state) {
    std::vector<char> file(kFileMagic, kFileMagic + 4);
    put<int32>(&file, 1);
    std::string classId = state.classId;
    // The class id is cut or padded with '0' to exactly 32 characters, so the header stays 48
    // bytes and the offsets below stay correct.
    classId.resize(32, '0');
    file.insert(file.end(), classId.begin(), classId.end());
    // The chunks follow the header back to back: with a 100-byte component and a 20-byte
    // controller, the component sits at 48, the controller at 148 and the list at 168.
    const int64 componentAt = static_cast<int64>(kHeaderSize);
    const int64 controllerAt = componentAt + static_cast<int64>(state.component.size());
    const int64 listAt = controllerAt + static_cast<int64>(state.controller.size());
    put<int64>(&file, listAt);
    file.insert(file.end(), state.component.begin(), state.component.end());
    file.insert(file.end(), state.controller.begin(), state.controller.end());
    file.insert(file.end(), kListMagic, kListMagic + 4);
    put<int32>(&file, 2);
    file.insert(file.end(), kComponentId, kComponentId + 4);
    put<int64>(&file, componentAt);
    put<int64>(&file, static_cast<int64>(state.component.size()));
    file.insert(file.end(), kControllerId, kControllerId + 4);
    put<int64>(&file, controllerAt);
    put<int64>(&file, static_cast<int64>(state.controller.size()));
    return file;
}

bool readPresetFile(const std::vector<char>& file, PluginState* state, std::string* error) {
    auto fail = [&](const char* message) {
        if (error) *error = message;
        return false;
    };
    int32 version = 0;
    int64 listAt = 0;
    // The list offset sits at byte 40, after the 4-byte tag, the 4-byte version and the 32-byte
    // class id.
    if (!hasTag(file, 0, kFileMagic) || !get(file, 4, &version) || !get(file, 40, &listAt))
        return fail("no VST3 preset file (too short or no \"VST3\" at its start)");
    if (listAt < static_cast<int64>(kHeaderSize) || static_cast<uint64_t>(listAt) > file.size())
        return fail("the preset file's chunk list lies outside the file");
    const size_t list = static_cast<size_t>(listAt);
    int32 count = 0;
    // By here hasTag and get have shown at least 8 bytes from list, so the subtraction cannot
    // wrap; count may not exceed the 20-byte entries that fit after the list's tag and count.
    if (!hasTag(file, list, kListMagic) || !get(file, list + 4, &count) || count < 0 ||
        static_cast<size_t>(count) > (file.size() - list - 8) / kListEntrySize)
        return fail("the preset file's chunk list is damaged");

    // Chunks are gathered into a separate state, so *state stays as it was when any entry fails.
    PluginState read;
    read.classId.assign(file.data() + 8, 32);
    for (int32 i = 0; i < count; ++i) {
        const size_t entry = list + 8 + static_cast<size_t>(i) * kListEntrySize;
        int64 offset = 0, size = 0;
        get(file, entry + 4, &offset);
        get(file, entry + 12, &size);
        // The size is compared with the bytes left after offset rather than offset plus size with
        // the file size, so a huge size cannot overflow the sum.
        if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) > file.size() ||
            static_cast<uint64_t>(size) > file.size() - static_cast<uint64_t>(offset))
            return fail("a chunk of the preset file lies outside the file");
        // Entries with other ids are skipped; a repeated id replaces the earlier chunk's bytes.
        std::vector<char>* chunk = hasTag(file, entry, kComponentId)    ? &read.component
                                   : hasTag(file, entry, kControllerId) ? &read.controller
                                                                        : nullptr;
        if (chunk) chunk->assign(file.begin() + offset, file.begin() + offset + size);
    }
    *state = std::move(read);
    return true;
}

bool saveState(Plugin& plugin, PluginState* state) {
    // If either getState fails, the function returns false before *state is touched.
    MemoryStream component, controller;
    if (plugin.component()->getState(&component) != kResultOk ||
        plugin.controller()->getState(&controller) != kResultOk)
        return false;
    state->component = std::move(component.data);
    state->controller = std::move(controller.data);
    return true;
}

tresult loadState(Plugin& plugin, const PluginState& state) {
    MemoryStream component;
    component.data = state.component;
    // A single-component plug-in may keep nothing in its component state and refuse it.
    const tresult componentResult = plugin.component()->setState(&component);
    if (componentResult != kResultOk && componentResult != kNotImplemented) return componentResult;
    // Rewinds the stream so the controller reads the component bytes from their start after
    // setState has consumed them.
    component.position = 0;
    const tresult shared = plugin.controller()->setComponentState(&component);
    if (shared != kResultOk && shared != kNotImplemented) return shared;
    MemoryStream controller;
    controller.data = state.controller;
    return plugin.controller()->setState(&controller);
}

StateChange compareSavedAgain(IEditController* controller, const std::vector<char>& restored,
                              const std::vector<char>& saved) {
    StateChange change;
    if (restored == saved) {
        change.identical = true;
        return change;
    }
    // first is the first differing index within the shorter length; when one state is a prefix of
    // the other, it equals that length.
    const size_t common = std::min(restored.size(), saved.size());
    const size_t first = static_cast<size_t>(
        std::mismatch(restored.begin(), restored.begin() + static_cast<long>(common), saved.begin()).first -
        restored.begin());
    const size_t params = static_cast<size_t>(std::max(controller->getParameterCount(), 0));
    // Parameter values are read as 8-byte doubles, one per parameter in index order, ending just
    // before the 4-byte bypass flag; a size change or a state too small for that layout is
    // reported at the first differing byte.
    if (restored.size() != saved.size() || saved.size() < kBypassFlagSize + 8 * params) {
        change.other = static_cast<long>(first);
        return change;
    }
    // Example: 3 parameters and a 40-byte state put the values at bytes 12 to 35, so a difference
    // at byte 21 falls in parameter 1's slot at 20.
    const size_t valuesAt = saved.size() - kBypassFlagSize - 8 * params;
    for (size_t pos = first; pos < saved.size(); ++pos) {
        if (restored[pos] == saved[pos]) continue;
        if (pos < valuesAt || pos >= valuesAt + 8 * params) {
            change.other = static_cast<long>(pos);
            return change;
        }
        const size_t index = (pos - valuesAt) / 8;
        const size_t slot = valuesAt + 8 * index;
        ParameterInfo info{};
        controller->getParameterInfo(static_cast<int32>(index), info);
        const double low = controller->normalizedParamToPlain(info.id, 0.0);
        const double high = controller->normalizedParamToPlain(info.id, 1.0);
        const double was = valueAt(restored, slot), is = valueAt(saved, slot);
        // A change counts as limited only when the new value lies in the parameter's plain range
        // and is either the old value clamped to that range or replaces a NaN.
        const bool limited = is >= low && is <= high && (std::isnan(was) || is == std::clamp(was, low, high));
        if (!limited) {
            change.other = static_cast<long>(pos);
            return change;
        }
        change.limited.push_back(static_cast<int>(index));
        // Jumps to the slot's last byte so the loop's increment moves on to the next slot and each
        // parameter is recorded once.
        pos = slot + 7;
    }
    return change;
}

std::string describe(const StateChange& change) {
    if (change.identical) return "identical";
    if (change.other >= 0) return "differs at byte " + std::to_string(change.other);
    std::string text = std::to_string(change.limited.size()) + " value" +
                       (change.limited.size() == 1 ? "" : "s") + " limited to their range (parameter" +
                       (change.limited.size() == 1 ? "" : "s");
    constexpr size_t kListed = 12;
    // At most 12 indices are listed, and an ellipsis marks the rest.
    for (size_t i = 0; i < change.limited.size() && i < kListed; ++i)
        text += " " + std::to_string(change.limited[i]);
    return text + (change.limited.size() > kListed ? " ...)" : ")");
}

} // namespace vst3host
