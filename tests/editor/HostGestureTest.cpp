// Every way the editor changes a parameter reaches the host as one edit gesture: begin, the
// changes, end. Touch and latch automation and the host's undo depend on it.
#include "EditorFixture.h"

#include "processor/ParameterIds.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "ui_panels/SmoothingControlsPanel.h"

#include <string>

using testing_support::mouseEvent;
using testing_support::pumpMessages;

namespace
{
    // What the host hears about one parameter: "[" gesture begins, "v" value changes (runs of
    // them shown once), "]" gesture ends.
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        // Registers in the constructor and unregisters in the destructor, so each log hears the
        // parameter only for the scope of one heardWhile call; the parameter must outlive it.
        explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureLog() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override
        {
            // A run of value changes collapses to one 'v', so a drag of forty steps still logs
            // "[v]"; a change after a '[' or ']' starts a new 'v'.
            if (events.empty() || events.back() != 'v')
                events += 'v';
        }
        // Gestures are logged as they arrive, unpaired, so a missing end shows as "[v" and a
        // doubled gesture as "[v][v]".
        void parameterGestureChanged (int, bool starting) override { events += starting ? '[' : ']'; }

        juce::AudioProcessorParameter& parameter;
        std::string events;
    };

    // Base modifier flags for every press and drag; drag adds its extra flags on top of them.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // A press, a vertical drag in one-pixel steps and a release, as the framework delivers them.
    void drag (juce::Component& c, int dy, juce::ModifierKeys extra = {}, int shiftFrom = -1)
    {
        // Every drag starts at the component's centre, in local coordinates.
        const auto start = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (mouseEvent (c, start, left.withFlags (extra.getRawFlags()), start));
        for (int step = 1; step <= std::abs (dy); ++step)
        {
            auto mods = left.withFlags (extra.getRawFlags());
            // shiftFrom of -1 never adds Shift; with drag (box, 30, {}, 10) steps 10 to 30 carry
            // Shift and steps 1 to 9 do not.
            if (shiftFrom >= 0 && step >= shiftFrom)
                mods = mods.withFlags (juce::ModifierKeys::shiftModifier);
            // Positive dy moves up, towards smaller y: dy = 40 ends at start.y - 40, dy = -15 at
            // start.y + 15.
            const auto at = start.translated (0.0f, (float) (dy > 0 ? -step : step));
            c.mouseDrag (mouseEvent (c, at, mods, start, 1, true));
        }
        // Matches the last drag position for either sign of dy, so the release adds no extra
        // movement.
        const auto end = start.translated (0.0f, (float) -dy);
        c.mouseUp (mouseEvent (c, end, {}, start, 1, dy != 0));
    }

    void clickWithoutMoving (juce::Component& c)
    {
        // Press and release at the same point with no drag in between; the lag-box cases use it
        // before typing.
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (mouseEvent (c, centre, left, centre));
        c.mouseUp (mouseEvent (c, centre, {}, centre));
    }

    enum class Close { returnKey, focusLoss, escapeKey };

    void typeInto (juce::TextEditor* field, const char* text, Close how)
    {
        ASSERT_NE (field, nullptr);
        // An empty text inserts nothing and leaves the shown value, which is why "Return on the
        // value shown" expects silence.
        if (*text != 0)
            field->insertTextAtCaret (text); // replaces the selected value
        switch (how)
        {
            case Close::returnKey: field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Close::focusLoss: field->focusLost (juce::Component::focusChangedByMouseClick); break;
            case Close::escapeKey: field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
        }
        pumpMessages (10); // the framework reports all three asynchronously
    }
}

struct HostGestures : EditorFixture
{
    // What the host hears about the parameter while the action runs and its posted work settles.
    std::string heardWhile (const char* id, const std::function<void()>& action)
    {
        // The log is a local, so it stops listening before the events are returned; pumping after
        // the action catches what the framework posts, such as the gesture's end.
        GestureLog log (*processor->parameters.getParameter (id));
        action();
        pumpMessages (10);
        return log.events;
    }
};

TEST_F (HostGestures, LagBoxesDragAndTypeAsOneGestureEach)
{
    struct Case
    {
        const char* what;
        std::function<void (ui_core::NumberBox&)> act;
        const char* heard;
    };
    // Each case's heard string is the whole log for one action; a two-pixel drag and Escape are
    // expected to reach the host not at all.
    const Case cases[] = {
        { "drag up", [] (auto& box) { drag (box, 40); }, "[v]" },
        { "drag down after a drag up", [] (auto& box) { drag (box, -15); }, "[v]" },
        { "shift pressed mid-drag", [] (auto& box) { drag (box, 30, {}, 10); }, "[v]" },
        { "under the drag threshold", [] (auto& box) { drag (box, 2); }, "" },
        { "typed, Return", [] (auto& box) { clickWithoutMoving (box); typeInto (box.getTextField(), "12.5", Close::returnKey); }, "[v]" },
        { "typed, focus lost", [] (auto& box) { clickWithoutMoving (box); typeInto (box.getTextField(), "3", Close::focusLoss); }, "[v]" },
        { "typed, Escape", [] (auto& box) { clickWithoutMoving (box); typeInto (box.getTextField(), "99", Close::escapeKey); }, "" },
        { "Return on the value shown", [] (auto& box) { clickWithoutMoving (box); typeInto (box.getTextField(), "", Close::returnKey); }, "" },
    };

    struct Box { ui_core::NumberBox& box; const char* id; };
    // Both lag boxes run the same cases in order, and each case starts from the value the previous
    // one left, as "drag down after a drag up" relies on.
    for (const Box& target : { Box { *editor->xLagBox, ParameterIds::latencyX }, Box { *editor->yLagBox, ParameterIds::latencyY } })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (target.id) + ": " + c.what);
            const auto before = target.box.getValue();
            const auto heard = heardWhile (target.id, [&] { c.act (target.box); });
            EXPECT_EQ (heard, c.heard);
            // Ties the log to the value: an empty log means the value is unchanged, and a
            // non-empty one means it moved.
            EXPECT_EQ (heard.empty(), target.box.getValue() == before) << "a change is heard exactly when the value moved";
        }
    }
}

TEST_F (HostGestures, KnobsDragTypeScrollAndStepAsOneGestureEach)
{
    struct Case
    {
        const char* what;
        std::function<void (ui_core::Rotary3DKnob&)> act;
    };
    // Unlike the lag-box cases, every knob case must move the value, so each must be heard as
    // exactly "[v]".
    const Case cases[] = {
        { "drag", [] (auto& knob) { drag (knob, 25); } },
        { "typed, Return", [] (auto& knob)
          {
              const auto centre = knob.getLocalBounds().getCentre().toFloat();
              // A double click opens the knob's text entry; the fourth argument is the click
              // count.
              knob.mouseDoubleClick (mouseEvent (knob, centre, {}, centre, 2));
              typeInto (knob.textEntry.getEditor(), "-1", Close::returnKey);
          } },
        { "typed, focus lost", [] (auto& knob)
          {
              const auto centre = knob.getLocalBounds().getCentre().toFloat();
              knob.mouseDoubleClick (mouseEvent (knob, centre, {}, centre, 2));
              typeInto (knob.textEntry.getEditor(), "2", Close::focusLoss);
          } },
        { "arrow key", [] (auto& knob) { EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey))); } },
        { "mouse wheel", [] (auto& knob)
          {
              // Only the vertical wheel delta is set, to a positive 0.5.
              juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
              const auto centre = knob.getLocalBounds().getCentre().toFloat();
              knob.mouseWheelMove (mouseEvent (knob, centre), wheel);
          } },
    };

    struct Knob { ui_core::Rotary3DKnob& knob; const char* id; };
    for (const Knob& target : { Knob { editor->scaleControls->getKnobX(), ParameterIds::scaleX },
                                Knob { editor->scaleControls->getKnobY(), ParameterIds::scaleY },
                                Knob { editor->smoothingControls->getKnob(), ParameterIds::smoothing } })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (target.id) + ": " + c.what);
            const auto before = target.knob.getValue();
            // All five cases run on each of the three knobs in turn, each from the value the
            // previous case left.
            EXPECT_EQ (heardWhile (target.id, [&] { c.act (target.knob); }), "[v]");
            EXPECT_NE (target.knob.getValue(), before) << "each case moves the value";
        }
    }
}

TEST_F (HostGestures, ComboPicksAreOneGestureEach)
{
    // Made visible first so that the combo's click can open a real menu.
    editor->setVisible (true);

    // A click opens the real menu; the keyboard moves to the next item and picks it.
    auto pickNext = [this] (ui_core::InlineComboBox& combo, const char* id)
    {
        SCOPED_TRACE (id);
        const auto before = combo.getSelectedId();
        // Wraps past the end: with 3 items and id 3 selected, next = 3 % 3 + 1 = 1. This assumes
        // the item ids run from 1 to the item count.
        const auto next = before % combo.getNumItems() + 1;
        const auto heard = heardWhile (id, [&]
        {
            combo.mouseDown (mouseEvent (combo, { 5.0f, 5.0f }, left));
            pumpMessages (20);
            auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            ASSERT_NE (menu, nullptr);
            // Down is pressed next times before Return, and the test then checks that the selected
            // id equals next.
            for (int i = 0; i < next; ++i)
                menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            pumpMessages (10);
        });

        EXPECT_EQ (heard, "[v]");
        EXPECT_EQ (combo.getSelectedId(), next);
    };

    // Live: the view mode, then (in "time") the time window; frozen: algorithm and capture length.
    pickNext (*editor->modeCombo, ParameterIds::visualizationMode);
    // The time-window combo is used only once it is enabled after the mode pick, polling for up to
    // 1000 ms.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return editor->timeWindowCombo->isEnabled(); }, 1000));
    pickNext (*editor->timeWindowCombo, ParameterIds::timeWindow);

    // Freezes directly, without a click, before picking the two frozen combos; the pump lets the
    // editor settle first.
    editor->freeze();
    pumpMessages (10);
    pickNext (*editor->algorithmCombo, ParameterIds::captureAlgorithm);
    pickNext (*editor->captureLengthCombo, ParameterIds::captureLength);
}
