#include "ControlManager.h"

#include "IPlugBase.h"
#include "ParamMap.h"

#include <cstddef>

void ControlManager::lockAllControls(int base, bool lock) {
    const bool lockable = base == ParamMap::kGate || base == ParamMap::kSwing || base == ParamMap::kOctaves ||
                          base == ParamMap::kTranspose || base == ParamMap::kRate;
    if (!plug || !lockable) return;
    for (int t = 0; t < ParamMap::kKeyAreas; ++t)
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            if (IParam* param = plug->GetParam(ParamMap::pattern(base, t, p))) param->mSkipOnRestore = lock;
}

int ControlManager::getControlParamIdx(int controlIndex) const {
    if (controlIndex < 0 || controlIndex >= getControlCount()) return -1;
    return controlParams[static_cast<std::size_t>(controlIndex)];
}

void ControlManager::setControlParamIdx(int controlIndex, int paramIdx) {
    if (controlIndex < 0) return;
    if (controlIndex >= getControlCount())
        controlParams.resize(static_cast<std::size_t>(controlIndex) + 1, -1);
    controlParams[static_cast<std::size_t>(controlIndex)] = paramIdx;
}
