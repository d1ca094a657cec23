// The scene strip under the step editor: how many scene steps of the shown key area are in use
// and, while scene mode is on, which one plays. A click sets the key area's scene size.
#pragma once

#include "IControl.h"
#include "Relaxed.h"

class PatternManager;

class SceneView : public IControl {
public:
    SceneView(IPlugBase* plug, IRECT rect, int paramIdx, IBitmap* bitmap, PatternManager* patternManager,
              IChannelBlend::EBlendMethod blend);
    SceneView(IPlugBase* plug, int left, int top, int right, int bottom, int paramIdx, IBitmap* bitmap,
              PatternManager* patternManager, IChannelBlend::EBlendMethod blend);
    ~SceneView() override = default;

    void setCurrentScene(int keyArea) { currentKeyArea = keyArea; }

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseDrag(int, int, int, int, IMouseMod*) override {}
    void OnMouseDblClick(int, int, IMouseMod*) override {}
    bool Draw(IGraphics* g) override;
    // Redrawn on every tick while scene mode runs, so the playing step follows.
    bool IsDirty() override { return dirty || sequencerActive; }

    PatternManager* patternManager;
    Relaxed<int> currentKeyArea = 0;
    int blinkCounter = 0;
    // Set by the router on any thread when scene mode is switched.
    Relaxed<bool> sequencerActive = false;

    static constexpr int kStepWidth = 18;
    // Frames of a blink half-period while the key area is stopped.
    static constexpr int kBlinkFrames = 7;
};
