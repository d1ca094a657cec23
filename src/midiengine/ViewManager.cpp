/*
 * Routes engine events to the step editor or the controller. The three playing-note events go to
 * the step editor and the rest to the controller. Until setViews gives a receiver, its events do
 * nothing.
 */
#include "ViewManager.h"

#include "ControllerListener.h"
#include "Engine.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "StepEditorListener.h"

namespace {
constexpr int kPatternsPerKeyArea = 12;
}

ViewManager::ViewManager(Engine* engine) : engine(engine) {
    // Registers itself with the engine at construction, so the engine reaches it through
    // viewManager.
    engine->viewManager = this;
}

void ViewManager::setViews(ControllerListener* controllerListener, StepEditorListener* stepEditor) {
    controller = controllerListener;
    patternView = stepEditor;
}

// Audio thread.
void ViewManager::viewEvent(int event, void* data) {
    // Both readings of data are made up front, and each case uses only the one its event carries,
    // after a null check.
    NoteOutAction* action = static_cast<NoteOutAction*>(data);
    const int* number = static_cast<const int*>(data);

    switch (event) {
    case kShowPlayingNote:
        if (patternView && action) patternView->addNote(action);
        return;
    case kRemovePlayingNote:
        if (patternView && action) patternView->removeNote(action);
        return;
    case kEmptyPlayingNotes:
        if (patternView) patternView->emptyPlayingNotes();
        return;
    default:
        break;
    }

    if (!controller) return;
    switch (event) {
    case kReportCurrentPattern: {
        PatternManager* manager = engine->patternManager;
        // No pattern manager, or no pattern for the shown key area, means nothing is reported.
        PatternEngine* shown = manager ? manager->getPattern(manager->currentKeyArea) : nullptr;
        if (shown) controller->changeCurrentKeyareaPatternControl(shown->getCurrentKeyAreaPattern());
        return;
    }
    case kChordMemoryPresetLoaded:
        controller->CMPresetLoaded();
        return;
    case kNextPreset:
        controller->nextPreset();
        return;
    case kPreviousPreset:
        controller->previousPreset();
        return;
    case kSelectPattern:
        if (number) controller->changeCurrentKeyareaPatternControl(*number);
        return;
    case kToggleStepControl:
        if (number) controller->toggleStepControlOnOff(*number);
        return;
    case kToggleHold:
        controller->toggleHoldOnOff();
        return;
    case kToggleHoldBypass:
        controller->toggleHoldBypassOnOff();
        return;
    case kAllNotesOff:
        controller->allNotesOff();
        return;
    case kSelectKeyAreaPattern:
        // The number packs key area and pattern: 29 gives key area 2, pattern 5.
        if (number)
            controller->changeKeyareaPatternControl(*number / kPatternsPerKeyArea,
                                                    *number % kPatternsPerKeyArea);
        return;
    // Unknown events, such as kHeldNotesChanged, are dropped.
    default:
        return;
    }
}
