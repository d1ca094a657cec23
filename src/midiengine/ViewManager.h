// The engine's only channel back to the editor and the controller.
#pragma once

class ControllerListener;
class Engine;
class StepEditorListener;

class ViewManager {
public:
    // Event numbers and the data each carries.
    static constexpr int kShowPlayingNote = 0;         // NoteOutAction*
    static constexpr int kRemovePlayingNote = 1;       // NoteOutAction*
    static constexpr int kEmptyPlayingNotes = 2;       // none
    static constexpr int kReportCurrentPattern = 3;    // none: the shown key area's pattern
    static constexpr int kChordMemoryPresetLoaded = 4; // none
    static constexpr int kNextPreset = 5;              // none
    static constexpr int kPreviousPreset = 6;          // none
    static constexpr int kSelectPattern = 7;           // int* pattern of the shown key area
    static constexpr int kToggleStepControl = 8;       // int* lane
    static constexpr int kToggleHold = 9;              // none
    static constexpr int kToggleHoldBypass = 10;       // none
    static constexpr int kAllNotesOff = 11;            // none
    static constexpr int kSelectKeyAreaPattern = 12;   // int* key area × 12 + pattern
    static constexpr int kHeldNotesChanged = 14;       // int* channel; nobody acts on it

    explicit ViewManager(Engine* engine);
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    // Set once by the controller when the step editor exists; until then events do nothing.
    void setViews(ControllerListener* controller, StepEditorListener* patternView);

    // Audio thread; the receivers run on it too.
    void viewEvent(int event, void* data);

    Engine* engine;
    ControllerListener* controller = nullptr;
    StepEditorListener* patternView = nullptr;
};
