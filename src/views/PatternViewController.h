// What the step editor asks of its controller: it sends every edit there and reads which
// patterns and lanes hold values.
#pragma once

class PatternViewController {
public:
    // An edit of step `step` of lane `mode` of the shown pattern, as the step parameter's
    // normalised value; the new value comes back through PatternView::updateBarValue.
    virtual void updatePatternDataValues(int mode, int step, double normalized) = 0;
    // Pattern 0..11 of the shown key area holds values of its own.
    virtual bool hasPatternValues(int pattern) = 0;
    // Lane 0..16 of the shown pattern holds values of its own.
    virtual bool hasPatternDataValues(int lane) = 0;
    virtual void triggerPresetLoadFromUIThread() = 0;

protected:
    ~PatternViewController() = default;
};
