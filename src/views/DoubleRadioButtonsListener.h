// Couples two radio groups so that only the one clicked last shows its selection; both keep
// their values.
#pragma once

#include "IControl.h"

class ICustomRadioButtonsControl;

class DoubleRadioButtonsListener : public IObserverInterface {
public:
    // Observes both groups (neither is owned) and makes the first the active one.
    DoubleRadioButtonsListener(ICustomRadioButtonsControl* first, ICustomRadioButtonsControl* second);

    void controlDirty(IControl*) override {}
    // The first group becomes active after any gesture on it; after one on any other control,
    // the second.
    void mouseEvent(IControl* control, int x, int y, MouseEvent kind, IMouseMod* mod) override;

    ICustomRadioButtonsControl* first;
    ICustomRadioButtonsControl* second;

private:
    void activate(ICustomRadioButtonsControl* on, ICustomRadioButtonsControl* off);
};
