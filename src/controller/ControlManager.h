// The control registry, as far as the controller needs it before the editor exists: the editor's
// control list seen only as "control i changes parameter p". The editor's assembly fills the
// real registry; until then a test files stand-in controls here.
#pragma once

#include <vector>

class IPlugBase;

class ControlManager {
public:
    // plug: the parameters the locks mark (may be null: locks then change nothing).
    explicit ControlManager(IPlugBase* plug = nullptr) : plug(plug) {}

    // A lock (Gate 29, Swing 269, Octaves 317, Transpose 365, Rate 125): the 48 parameters
    // base + 12t + p keep their values when a state or preset is restored while it is on.
    // Other bases are ignored.
    void lockAllControls(int base, bool lock);

    // Control index -> its parameter, or -1 for a control without one and an index the list
    // does not hold.
    int getControlParamIdx(int controlIndex) const;
    // Files control index with its parameter (-1: none); the list grows to hold the index.
    // Negative indices are ignored.
    void setControlParamIdx(int controlIndex, int paramIdx);
    int getControlCount() const { return static_cast<int>(controlParams.size()); }

private:
    IPlugBase* plug; // not owned
    std::vector<int> controlParams;
};
