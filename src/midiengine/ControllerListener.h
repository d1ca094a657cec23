// What the engine asks of the controller: pattern selection, preset stepping and the remote
// commands of the control zone. Implemented by the plug-in object; called on the audio thread.
#pragma once

class ControllerListener {
public:
    virtual void changeCurrentKeyareaPatternControl(int pattern) = 0;
    virtual void CMPresetLoaded() = 0;
    virtual void nextPreset() = 0;
    virtual void previousPreset() = 0;
    virtual void toggleStepControlOnOff(int lane) = 0;
    virtual void toggleHoldOnOff() = 0;
    virtual void toggleHoldBypassOnOff() = 0;
    virtual void allNotesOff() = 0;
    virtual void changeKeyareaPatternControl(int keyArea, int pattern) = 0;

protected:
    ~ControllerListener() = default;
};
