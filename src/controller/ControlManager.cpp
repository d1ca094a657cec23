#include "ControlManager.h"

#include <cstddef>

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
