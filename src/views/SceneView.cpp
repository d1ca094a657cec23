/*
 * Draws and edits the scene strip for the key area chosen with setCurrentScene, looking up that
 * key area's PatternEngine through the PatternManager on every click and every draw. A click turns
 * its x position into a step index and stores it in lastSceneStep. Drawing fills a bar up to that
 * step and, in scene mode, highlights currentSceneStep; while the pattern is stopped the highlight
 * blinks. Every step index is clamped to 0..kSceneSteps-1 before use.
 */
#include "SceneView.h"

#include "IGraphics.h"
#include "PatternEngine.h"
#include "PatternManager.h"

namespace {

// Clamps any index into 0..kSceneSteps-1, so a value outside that range stored in the engine still
// draws inside the strip.
int limitToSceneSteps(int v) {
    return v < 0 ? 0 : v >= PatternEngine::kSceneSteps ? PatternEngine::kSceneSteps - 1 : v;
}

} // namespace

SceneView::SceneView(IPlugBase* plug, IRECT rect, int paramIdx, IBitmap*, PatternManager* patternManager,
                     IChannelBlend::EBlendMethod blend)
    : IControl(plug, rect, paramIdx, IChannelBlend(blend, 1.0f)), patternManager(patternManager) {
    dirtinessOfItsOwn = true;
}

SceneView::SceneView(IPlugBase* plug, int left, int top, int right, int bottom, int paramIdx, IBitmap* bitmap,
                     PatternManager* patternManager, IChannelBlend::EBlendMethod blend)
    : SceneView(plug, IRECT(left, top, right, bottom), paramIdx, bitmap, patternManager, blend) {}

void SceneView::OnMouseDown(int x, int, IMouseMod*) {
    // Only a redraw: the parameter index this strip carries names no parameter.
    SetDirty(false);
    const int d = x - rect.L;
    // Only clicks from 15 px left of the strip to 16 × 18 + 1 = 289 px right of its left edge
    // count; any other click only redraws.
    if (d < -15 || d > 16 * kStepWidth + 1) return;
    PatternEngine* e = patternManager ? patternManager->getPattern(currentKeyArea) : nullptr;
    if (!e) return;
    // With x = rect.L + 40 the step is (40 - 2) / 18 = 2. Division rounds toward zero, so d = -15
    // gives -17 / 18 = 0, and the clamp catches anything past the last step.
    e->lastSceneStep = limitToSceneSteps((d - 2) / kStepWidth);
}

bool SceneView::Draw(IGraphics* g) {
    PatternEngine* e = patternManager ? patternManager->getPattern(currentKeyArea) : nullptr;
    if (e) {
        const int n = limitToSceneSteps(e->lastSceneStep);
        // While the pattern plays the highlight stays lit; while it is stopped it shows only in
        // the first 7 of every 14 frames, which makes it blink.
        if (e->sceneMode && (blinkCounter < kBlinkFrames || e->playing)) {
            const int s = limitToSceneSteps(e->currentSceneStep);
            const IColor highlight(100, 132, 174, 225);
            IRECT r(rect.L + kStepWidth * s + 2, rect.T + 2, rect.L + kStepWidth * s + 19, rect.B - 15);
            g->FillIRect(&highlight, &r);
        }
        const IColor bar(255, 112, 154, 225);
        IRECT strip(rect.L + 2, rect.B - 10, rect.L + kStepWidth * n + 19, rect.B - 8);
        g->FillIRect(&bar, &strip);
        const IColor mark(100, 0, 0, 0);
        g->DrawVerticalLine(&mark, rect.L + kStepWidth * n + 17, rect.B - 10, rect.B - 9);
    }
    // The counter cycles 0..13 and advances on every draw, including draws where no engine is
    // found.
    blinkCounter = (blinkCounter + 1) % (2 * kBlinkFrames);
    return true;
}
