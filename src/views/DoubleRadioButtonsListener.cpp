/*
 * Keeps one of two observed radio groups active: the constructor activates the first, and each
 * mouse event activates the group it came from while clearing the other. setActive redraws a group
 * only when its flag really changes.
 */
#include "DoubleRadioButtonsListener.h"

#include "ICustomRadioButtonsControl.h"

namespace {

// A group whose flag changes is redrawn, so the one that lost its selection stops showing it.
void setActive(ICustomRadioButtonsControl* group, bool active) {
    if (!group || group->active == active) return;
    group->active = active;
    group->SetDirty(false);
}

} // namespace

DoubleRadioButtonsListener::DoubleRadioButtonsListener(ICustomRadioButtonsControl* first,
                                                       ICustomRadioButtonsControl* second)
    : first(first), second(second) {
    if (first) first->RegisterObserver(this);
    if (second) second->RegisterObserver(this);
    activate(first, second);
}

void DoubleRadioButtonsListener::mouseEvent(IControl* control, int, int, MouseEvent, IMouseMod*) {
    if (control == first)
        activate(first, second);
    else
        activate(second, first);
}

void DoubleRadioButtonsListener::activate(ICustomRadioButtonsControl* on, ICustomRadioButtonsControl* off) {
    // The losing group is cleared before the winner is set.
    setActive(off, false);
    setActive(on, true);
}
