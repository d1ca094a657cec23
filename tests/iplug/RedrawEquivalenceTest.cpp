// The redraw tick visits only the controls in its small sets; here it is held against the plain
// walk over every control, over random editors: the same answer and rectangle, the same observer
// calls and drawing in the same order, and the same flags afterwards.
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Logs its drawing and observer calls into its editor's log, by position.
class WalkedControl : public IControl {
public:
    // One log is shared by every control and observer of an editor, so all their calls interleave
    // in a single order.
    WalkedControl(IPlugBase* plug, IRECT r, Log* log) : IControl(plug, r), log(log) {}
    bool Draw(IGraphics*) override {
        // The control's index is logged, so two editors' logs match only if the same positions
        // draw in the same order.
        log->push_back("draw " + str(controlIdx));
        return true;
    }
    Log* log;
};

// Always dirty, as the step editor is.
class AlwaysDirtyControl : public WalkedControl {
public:
    AlwaysDirtyControl(IPlugBase* plug, IRECT r, Log* log) : WalkedControl(plug, r, log) {
        dirtinessOfItsOwn = true;
    }
    // Dirty on every tick whatever its dirty field holds. The reference walk therefore counts it
    // whenever it is shown or dirtyWhenHidden, and the sets must do the same.
    bool IsDirty() override { return true; }
};

// Logs each controlDirty with its own id and the control's index; mouse events are ignored.
class LoggingObserver : public IObserverInterface {
public:
    LoggingObserver(Log* log, int id) : log(log), id(id) {}
    void controlDirty(IControl* c) override {
        log->push_back("o" + str(id) + " dirty " + str(c->controlIdx));
    }
    void mouseEvent(IControl*, int, int, MouseEvent, IMouseMod*) override {}
    Log* log;
    int id;
};

// The reference for IsDirty. Control 0 is never looked at, and fewer than two controls give false
// with r untouched. Hidden controls count only with dirtyWhenHidden. Observers hear of a dirty
// control only if its changed flag was set, and that flag is cleared first, so each change is told
// once. r grows to the union of every dirty rectangle.
bool plainIsDirty(IGraphics* g, IRECT* r) {
    const int n = g->GetNControls();
    if (n < 2) return false;
    bool dirty = false;
    for (int i = 1; i < n; ++i) {
        IControl* c = g->GetControl(i);
        if (c->hidden && !c->dirtyWhenHidden) continue;
        if (!c->IsDirty()) continue;
        dirty = true;
        if (c->observers && c->changed) {
            c->changed = false;
            for (int k = 0; k < c->observers->GetSize(); ++k)
                c->observers->Get(k)->controlDirty(c);
        }
        *r = r->Union(*c->GetDirtyRECT());
    }
    return dirty;
}

// The reference for Draw: control 0 always draws, and the others draw only when shown and touching
// r. Every control, drawn or not, is made clean afterwards.
void plainDraw(IGraphics* g, IRECT* r) {
    g->GetControl(0)->Draw(g);
    for (int i = 1; i < g->GetNControls(); ++i) {
        IControl* c = g->GetControl(i);
        if (!c->hidden && r->Intersects(*c->GetRECT())) c->Draw(g);
        c->SetClean();
    }
}

// One editor built from a seed; two built from the same seed are equal.
struct RandomEditor {
    // Every rng draw happens in a fixed order, so two editors from one seed are equal. n runs from
    // 2 to 151, and the always-dirty control sits at 1 to n-1, never at control 0.
    RandomEditor(EditorPlug* plug, unsigned seed) : g(plug, 400, 300, 30) {
        std::mt19937 rng(seed);
        auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
        const int n = 2 + static_cast<int>(rng() % 150);
        const int alwaysDirty = 1 + static_cast<int>(rng() % (n - 1));
        for (int i = 0; i < n; ++i) {
            IRECT r;
            // 95 in 100 get a rectangle whose corner lies from -20 to 419 across and from -20 to
            // 319 down, up to 79 wide and high. Some therefore stick out of the 400 by 300 window;
            // the rest keep the default rectangle.
            if (!chance(5)) {
                const int l = static_cast<int>(rng() % 440) - 20, t = static_cast<int>(rng() % 340) - 20;
                r = IRECT(l, t, l + static_cast<int>(rng() % 80), t + static_cast<int>(rng() % 80));
            }
            // Drawn after the rectangle's draws so those stay in step; 3 in 100 become (-1, -1,
            // -1, -1).
            if (chance(3)) r = IRECT(-1, -1, -1, -1);
            WalkedControl* c =
                i == alwaysDirty ? new AlwaysDirtyControl(plug, r, &log) : new WalkedControl(plug, r, &log);
            c->hidden = chance(60);
            c->dirtyWhenHidden = chance(5);
            c->dirty = chance(30);
            c->redraw = chance(10);
            c->changed = chance(30);
            g.AttachControl(c);
            // One control in ten gets 1 to 3 observers; the editor owns them, and they log into
            // its log.
            if (chance(10)) {
                const int nObservers = 1 + static_cast<int>(rng() % 3);
                for (int k = 0; k < nObservers; ++k) {
                    observers.push_back(std::make_unique<LoggingObserver>(&log, k));
                    c->RegisterObserver(observers.back().get());
                }
            }
        }
    }

    // The same random changes, from the same seed, as the controller and the host would make.
    void change(unsigned seed) {
        std::mt19937 rng(seed);
        const int n = g.GetNControls();
        const int nChanges = static_cast<int>(rng() % 20);
        for (int k = 0; k < nChanges; ++k) {
            // Any control can be picked, control 0 and repeats included.
            IControl* c = g.GetControl(static_cast<int>(rng() % n));
            switch (rng() % 7) {
            case 0:
                // Values 0, 0.25, 0.5, 0.75 or 1.
                c->SetValueFromPlug((rng() % 5) / 4.0);
                break;
            case 1:
                c->Hide(rng() % 2);
                break;
            case 2:
                // Written straight into the field, beside Hide above, so both ways of hiding reach
                // the comparison.
                c->hidden = rng() % 2;
                break;
            case 3:
                c->dirty = rng() % 2;
                break;
            case 4:
                c->redraw = rng() % 2;
                break;
            case 5:
                c->changed = true;
                break;
            default:
                c->GrayOut(rng() % 2);
                break;
            }
        }
    }

    // Four characters per control, one per flag or '-', so one string compares every flag of every
    // control.
    std::string flags() {
        std::string s;
        for (int i = 0; i < g.GetNControls(); ++i) {
            IControl* c = g.GetControl(i);
            s += c->dirty ? 'd' : '-';
            s += c->redraw ? 'r' : '-';
            s += c->changed ? 'c' : '-';
            s += c->hidden ? 'h' : '-';
            s += ' ';
        }
        return s;
    }

    // Declared before g, so they are destroyed after it, and the controls' log and observer
    // pointers stay valid while g is torn down.
    Log log;
    std::vector<std::unique_ptr<LoggingObserver>> observers;
    IGraphicsLinux g;
};

TEST(RedrawEquivalence, TheSetsGiveWhatTheWalkOverEveryControlGives) {
    EditorPlug plug;
    constexpr unsigned kEditors = 1000;
    constexpr int kTicks = 6;
    int dirtyTicks = 0;
    for (unsigned seed = 1; seed <= kEditors; ++seed) {
        SCOPED_TRACE("editor " + str(static_cast<int>(seed)));
        // Both editors share one plug and are built from one seed: one runs the sets, the other
        // the reference walk.
        RandomEditor sets(&plug, seed), plain(&plug, seed);
        for (int tick = 0; tick < kTicks; ++tick) {
            SCOPED_TRACE("tick " + str(tick));
            IRECT fromSets, fromPlain;
            const bool dirty = sets.g.IsDirty(&fromSets);
            ASSERT_EQ(dirty, plainIsDirty(&plain.g, &fromPlain));
            ASSERT_EQ(fromSets, fromPlain);
            // Observer calls made during the dirty check must match in number and order.
            ASSERT_EQ(sets.log, plain.log);
            ASSERT_EQ(sets.flags(), plain.flags());
            if (dirty) {
                ++dirtyTicks;
                sets.g.Draw(&fromSets);
                plainDraw(&plain.g, &fromPlain);
                ASSERT_EQ(sets.log, plain.log);
                ASSERT_EQ(sets.flags(), plain.flags());
            } else {
                // The window system asks for part of the window to be drawn again.
                IRECT exposed(100, 100, 250, 200);
                // Clean controls inside the exposed rectangle must draw the same, and cleaning
                // must leave the same flags.
                sets.g.Draw(&exposed);
                plainDraw(&plain.g, &exposed);
                ASSERT_EQ(sets.log, plain.log);
                ASSERT_EQ(sets.flags(), plain.flags());
            }
            // Each tick compares only its own calls.
            sets.log.clear();
            plain.log.clear();
            // For seed 2, tick 3, the changes come from seed 1957.
            const unsigned changeSeed = seed * 977u + static_cast<unsigned>(tick);
            sets.change(changeSeed);
            plain.change(changeSeed);
        }
    }
    // The editors were dirty often enough for the drawing to be compared.
    EXPECT_GT(dirtyTicks, static_cast<int>(kEditors) * kTicks / 2);
}

} // namespace
