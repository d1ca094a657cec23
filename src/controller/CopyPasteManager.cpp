/*
 * Pastes the pattern clipboard through the control manager into every pattern of one key area,
 * except the one it was copied from.
 */
#include "CopyPasteManager.h"

#include "ControlManager.h"

void CopyPasteManager::pastePatternToAll(int keyArea) {
    if (!controlManager || patternClipboard.Size() == 0) return;
    if (keyArea < 0 || keyArea >= Dimensions::kKeyAreas) return;
    // In another key area, the source pattern's index is pasted too.
    for (int p = 0; p < Dimensions::kPatterns; ++p)
        if (keyArea != patternSourceKeyArea || p != patternSource)
            controlManager->pastePattern(keyArea, p, &patternClipboard);
}
