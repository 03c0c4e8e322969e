/*
 * Drives NumberBox through its mouse handlers with synthetic events and checks its value, drag
 * state and edit state. A vertical drag sets the value from the distance moved since the press
 * point, and shift makes it ten times finer. A click without movement opens a text field that
 * commits on return or focus loss and cancels on escape, once the message loop has been pumped.
 * The last test checks how values are formatted with a styled suffix.
 */
#include "support/TestSupport.h"

#include "ui_core/NumberBox.h"

#include <gtest/gtest.h>

using namespace ui_core;
using testing_support::mouseEvent;
using testing_support::pumpMessages;

namespace
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // Holding shift during a left drag selects fine mode.
    const auto leftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // Presses at y = 100 and moves through the given heights, as the framework would report them.
    struct Gesture
    {
        // Holds a reference, so the box must outlive the gesture.
        NumberBox& box;
        juce::Point<float> down { 40.0f, 100.0f };

        void press (juce::ModifierKeys mods = left) { box.mouseDown (mouseEvent (box, down, mods, down)); }

        void dragTo (float y, juce::ModifierKeys mods = left)
        {
            // Each move keeps the press point as the mouse-down position and marks the event as
            // having moved.
            box.mouseDrag (mouseEvent (box, { down.x, y }, mods, down, 1, true));
        }

        void release (bool moved)
        {
            box.mouseUp (mouseEvent (box, down, {}, down, 1, moved));
        }
    };

    // The defaults give the range 0 to 1024 in steps of 1; since 400 pixels cover the whole range,
    // each pixel is worth 2.56.
    std::unique_ptr<NumberBox> makeBox (double minimum = 0.0, double maximum = 1024.0, double interval = 1.0)
    {
        auto box = std::make_unique<NumberBox> ("X Lag");
        box->setRange (minimum, maximum, interval);
        box->setSize (80, 200);
        return box;
    }
}

TEST (NumberBoxDrag, VerticalDragChangesTheValue)
{
    struct Case { const char* name; std::vector<float> path; double expected; bool dragging; };
    // Worked numbers: 3 px gives 7.68, which rounds to 8. The first path never goes more than 2 px
    // from 100, so nothing changes. Going through 97 and 50 to 0 gives 256, measured from the
    // press point.
    const Case cases[] = {
        { "under 3 pixels never changes",    { 99.0f, 98.0f, 101.0f, 102.0f }, 0.0, false },
        { "100 pixels up covers a quarter", { 97.0f, 50.0f, 0.0f },           256.0, true },
        { "3 pixels is a drag",             { 97.0f },                        8.0, true },
        { "400 pixels covers the range",    { -300.0f },                      1024.0, true },
        { "downwards clamps at 0",          { 150.0f },                       0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto box = makeBox();
        Gesture gesture { *box };
        gesture.press();
        for (auto y : c.path)
            gesture.dragTo (y);
        EXPECT_DOUBLE_EQ (box->getValue(), c.expected);
        EXPECT_EQ (box->isDragging(), c.dragging);

        gesture.release (true);
        EXPECT_FALSE (box->isDragging());
        EXPECT_FALSE (box->isEditing());
    }
}

TEST (NumberBoxDrag, ShiftIsTenTimesFinerAndReanchorsWithoutAJump)
{
    auto box = makeBox();
    Gesture gesture { *box };

    gesture.press();
    // 40 px gives 102.4, stored as 102.
    gesture.dragTo (60.0f);                  // 40 px: 0.1 of the range
    EXPECT_DOUBLE_EQ (box->getValue(), 102.0);

    gesture.dragTo (60.0f, leftShift);       // shift pressed, no movement: no jump
    EXPECT_DOUBLE_EQ (box->getValue(), 102.0);

    // 40 fine px add 10.24 to the stored 102, giving 112.24 and so 112, which shows the re-anchor
    // starts from the snapped value.
    gesture.dragTo (20.0f, leftShift);       // 40 px fine: 0.01 of the range
    EXPECT_DOUBLE_EQ (box->getValue(), 112.0);

    gesture.dragTo (20.0f);                  // shift released: again no jump
    EXPECT_DOUBLE_EQ (box->getValue(), 112.0);
    gesture.dragTo (10.0f);
    // 10 coarse px add 25.6 to 112, giving 137.6 and so 138.
    EXPECT_DOUBLE_EQ (box->getValue(), 138.0);

    // Starting with shift held is fine mode from the first pixel.
    auto fine = makeBox();
    Gesture fineGesture { *fine };
    fineGesture.press (leftShift);
    fineGesture.dragTo (0.0f, leftShift);
    // 100 fine px give 25.6, which rounds to 26.
    EXPECT_DOUBLE_EQ (fine->getValue(), 26.0);
}

TEST (NumberBoxClick, ClickWithoutMovementOpensTheField)
{
    struct Case { const char* name; double minimum; double interval; double value; const char* text; const char* typed; const char* shown; double committed; };
    // These boxes have a maximum of 512. An integer interval allows 5 characters, so 12345 is
    // typed and clamps to 512. A fractional interval allows 7 characters, and -2.346 snaps to
    // -2.35.
    const Case cases[] = {
        { "integer interval",           0.0,   1.0,   12.0,  "12",    "123456789", "12345",  512.0 },
        { "minus refused without negatives", 0.0, 0.01, 3.25, "3.25", "-1.5",      "1.5",    1.5 },
        { "fractional: two more",       0.0,   0.01,  0.0,   "0.00",  "12345.6789", "12345.6", 512.0 },
        { "negative range allows minus", -10.0, 0.01, 0.0,   "0.00",  "-2.346",    "-2.346", -2.35 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto box = makeBox (c.minimum, 512.0, c.interval);
        box->setValue (c.value, juce::dontSendNotification);
        Gesture gesture { *box };
        gesture.press();
        gesture.dragTo (101.0f);   // jitter under the threshold still counts as a click
        gesture.release (false);

        ASSERT_TRUE (box->isEditing());
        auto* field = box->getTextField();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), c.text);
        // In the 80 x 200 box the field is inset 10 px at the left and right and 6 px at the top
        // and bottom.
        EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (10, 6, 60, 188));

        field->insertTextAtCaret (c.typed);
        EXPECT_EQ (field->getText(), c.shown);

        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
        EXPECT_FALSE (box->isEditing());
        EXPECT_EQ (box->getTextField(), nullptr);
        EXPECT_NEAR (box->getValue(), c.committed, 1.0e-9);
    }
}

TEST (NumberBoxClick, EscapeCancelsFocusLossCommitsAndDragsNeverOpenTheField)
{
    auto box = makeBox();
    box->setValue (7.0, juce::dontSendNotification);

    box->startTextEditing();
    box->getTextField()->insertTextAtCaret ("99");
    box->getTextField()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (box->isEditing());
    EXPECT_DOUBLE_EQ (box->getValue(), 7.0);

    box->startTextEditing();
    box->getTextField()->insertTextAtCaret ("99");
    box->getTextField()->focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessages();
    EXPECT_DOUBLE_EQ (box->getValue(), 99.0);

    Gesture gesture { *box };
    gesture.press();
    // 10 px adds 25.6 to 99, giving 124.6 and so 125; the drag made while editing below must leave
    // 125 untouched.
    gesture.dragTo (90.0f);
    gesture.release (true);
    EXPECT_FALSE (box->isEditing());

    // While editing, the mouse leaves the value alone.
    box->startTextEditing();
    auto* field = box->getTextField();
    gesture.press();
    gesture.dragTo (0.0f);
    EXPECT_EQ (box->getTextField(), field);
    EXPECT_DOUBLE_EQ (box->getValue(), 125.0);
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
}

TEST (NumberBoxClick, DisabledBoxIgnoresTheMouse)
{
    auto box = makeBox();
    box->setEnabled (false);
    Gesture gesture { *box };
    gesture.press();
    gesture.dragTo (0.0f);
    gesture.release (false);
    box->mouseDoubleClick (mouseEvent (*box, gesture.down, {}, gesture.down, 2));
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0);
    EXPECT_FALSE (box->isEditing());
}

TEST (NumberBoxText, ValueTexts)
{
    struct Case { double value; double interval; double minimum; const char* suffix; const char* expected; };
    // For fractional intervals, the expected outputs show at least one decimal and two significant
    // digits (0.05 as 0.050, 12 as 12.0). Interval 1 gives whole numbers, and interval 0 still
    // shows 0.00040.
    const Case cases[] = {
        { 0.05,   0.01, 0.0,  " samples", "0.050 samples" },
        { 2.5,    0.01, 0.0,  "",         "2.5" },
        { 0.0,    0.01, 0.0,  "",         "0.0" },
        { 12.0,   0.01, 0.0,  "",         "12.0" },
        { 0.5,    0.01, 0.0,  "",         "0.50" },
        { -0.25,  0.01, -1.0, " ms",      "-0.25 ms" },
        { 128.0,  1.0,  0.0,  " smp",     "128 smp" },
        { 0.0004, 0.0,  0.0,  "",         "0.00040" },
    };

    for (const auto& c : cases)
    {
        NumberBox box ("X Lag");
        box.setRange (c.minimum, 512.0, c.interval);
        box.setValue (c.value, juce::dontSendNotification);
        NumberBoxStyle style;
        style.suffix = c.suffix;
        style.dragSensitivity = 5.0f; // differs from the default, so the suffix is taken
        box.setStyle (style);
        EXPECT_EQ (box.getDisplayText(), c.expected) << c.value;
    }

    // No suffix until the first style arrives.
    NumberBox fresh ("Y Lag");
    // A new box shows "0" and starts with an 80 x 40 size.
    EXPECT_EQ (fresh.getDisplayText(), "0");
    EXPECT_EQ (fresh.getBounds(), juce::Rectangle<int> (0, 0, 80, 40));
}
