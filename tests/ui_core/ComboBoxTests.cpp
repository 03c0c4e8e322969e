/*
 * Tests InlineComboBox through RecordingCombo, a subclass whose launchMenu override records the
 * menu and its options instead of showing anything. click() sends a left mouse-down to the box's
 * centre. choose() finds an item by id and runs its action through the message queue. items()
 * reads back each item's text and tick so a test can check what a user would see before picking.
 * The tests cover what a choice reports, repaints, setSelectedId staying silent, the menu's target
 * and width, disabled boxes, a choice arriving after the box is destroyed, and the look-and-feel
 * that turns a MenuStyle into popup menu font and colours.
 */
#include "support/TestSupport.h"

#include "ui_core/InlineComboBox.h"

#include <gtest/gtest.h>

using namespace ui_core;
using testing_support::mouseEvent;
using testing_support::pumpMessages;

namespace
{
    // Keeps the menu that a mouse-down would show, so a test can pick from it as a user would.
    class RecordingCombo : public InlineComboBox
    {
    public:
        using InlineComboBox::InlineComboBox;

        // Holds the last menu that launchMenu received, so click() must come before choose() or
        // items().
        std::optional<juce::PopupMenu> shownMenu;
        juce::PopupMenu::Options shownOptions;
        // Counts launchMenu calls, so a test can tell a click that was ignored (0) from one that
        // opened the menu (1).
        int launches = 0;

        void click()
        {
            // The centre of the local bounds lands inside the box whatever its size, e.g. (36, 25)
            // for a 73 by 50 box.
            const auto centre = getLocalBounds().getCentre().toFloat();
            // Only a mouse-down is sent, with no mouse-up, because the recorded menu is all these
            // tests need.
            mouseDown (mouseEvent (*this, centre, juce::ModifierKeys::leftButtonModifier, centre));
        }

        // Runs the action of the item with the given id, the way the framework does once chosen.
        void choose (int id)
        {
            // An ASSERT in a void helper returns from choose only, not from the calling test, so
            // the test carries on after this failure.
            ASSERT_TRUE (shownMenu.has_value());
            for (juce::PopupMenu::MenuItemIterator it (*shownMenu); it.next();)
                if (it.getItem().itemID == id)
                {
                    auto action = it.getItem().action;
                    // Posting the copied action and then pumping the queue runs it on the message
                    // thread after this call has returned, and its effects are visible once choose
                    // returns.
                    juce::MessageManager::callAsync (action);
                    pumpMessages();
                    return;
                }
            // Reached only when no item has the id, e.g. choosing 4 from the three sizes.
            FAIL() << "no item " << id;
        }

        // Item text and tick state in menu order, the same form that the Step table compares
        // against.
        std::vector<std::pair<juce::String, bool>> items() const
        {
            std::vector<std::pair<juce::String, bool>> result;
            for (juce::PopupMenu::MenuItemIterator it (*shownMenu); it.next();)
                result.emplace_back (it.getItem().text, it.getItem().isTicked);
            return result;
        }

    protected:
        // Recording the menu and options instead of popping anything up lets the tests run without
        // a visible menu and pick items through choose().
        void launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options) override
        {
            ++launches;
            shownMenu = std::move (menu);
            shownOptions = options;
        }
    };

    // Ids 1 to 3. Only the third item gets a third argument, and the display-text checks show that
    // it is the short text shown in the field ("64" rather than "64k").
    void addSizes (InlineComboBox& combo)
    {
        combo.addItem ("16k", 1);
        combo.addItem ("32k", 2);
        combo.addItem ("64k", 3, "64");
    }
}

TEST (InlineComboBox, ChoosingAnItemReportsItEveryTime)
{
    RecordingCombo combo ("Size");
    addSizes (combo);
    combo.setSelectedId (1);

    std::vector<int> reported;
    combo.onSelectionChange = [&] (int id) { reported.push_back (id); };

    // menu is the menu expected before the choice, so it shows the tick left by the previous step:
    // 16k at first, then 64k for the next two steps.
    struct Step { int choose; std::vector<std::pair<juce::String, bool>> menu; int selected; std::vector<int> reported; };
    const Step steps[] = {
        { 3, { { "16k", true }, { "32k", false }, { "64k", false } }, 3, { 3 } },
        { 3, { { "16k", false }, { "32k", false }, { "64k", true } }, 3, { 3, 3 } },  // the same item again
        { 2, { { "16k", false }, { "32k", false }, { "64k", true } }, 2, { 3, 3, 2 } },
    };

    // Each step opens the menu, checks the ticks, chooses, and then checks the selection and the
    // whole report history, so a missing or extra report shows up at once.
    for (const auto& step : steps)
    {
        combo.click();
        EXPECT_EQ (combo.items(), step.menu);
        combo.choose (step.choose);
        EXPECT_EQ (combo.getSelectedId(), step.selected);
        EXPECT_EQ (reported, step.reported);
    }

    // The field shows the short text when there is one.
    combo.setSelectedId (3);
    EXPECT_EQ (combo.getDisplayText(), "64");
    combo.setSelectedId (1);
    EXPECT_EQ (combo.getDisplayText(), "16k");
}

// Choosing the already selected id 2 from the menu, or setting it again, must not repaint. Only
// the real change to id 1 does.
TEST (InlineComboBox, ReChoosingTheCurrentItemDoesNotRepaint)
{
    RecordingCombo combo ("Algo");
    addSizes (combo);
    combo.setSelectedId (2);
    auto& repaints = testing_support::RepaintCounter::attachTo (combo);

    combo.click();
    // Reset after the click, so that repaints caused by opening the menu are not counted.
    repaints.count = 0;
    combo.choose (2);
    EXPECT_EQ (repaints.count, 0);

    combo.setSelectedId (2);
    EXPECT_EQ (repaints.count, 0);
    combo.setSelectedId (1);
    EXPECT_GT (repaints.count, 0);
}

// Ids that are new, repeated, unknown (99) or negative all leave onSelectionChange uncalled. Only
// a choice from the menu reports.
TEST (InlineComboBox, SetSelectedIdNeverReports)
{
    RecordingCombo combo ("Mode");
    addSizes (combo);
    int calls = 0;
    combo.onSelectionChange = [&] (int) { ++calls; };

    for (int id : { 1, 2, 2, 99, -1 })
        combo.setSelectedId (id);

    EXPECT_EQ (calls, 0);
    combo.setSelectedId (99);
    // An id with no item leaves the field's text empty.
    EXPECT_EQ (combo.getDisplayText(), "");
}

// Even with no items, a click opens one menu, targeted at the box itself, with a minimum width
// equal to the box's 73 pixels.
TEST (InlineComboBox, MenuOpensBelowAndAtLeastAsWideAsTheBox)
{
    RecordingCombo combo ("Size");
    combo.setSize (73, 50);
    combo.click();
    ASSERT_EQ (combo.launches, 1);
    EXPECT_EQ (combo.shownOptions.getTargetComponent(), &combo);
    EXPECT_EQ (combo.shownOptions.getMinimumWidth(), 73);
    EXPECT_TRUE (combo.items().empty()) << "no items: an empty menu";
}

TEST (InlineComboBox, DisabledBoxIgnoresClicks)
{
    RecordingCombo combo ("Size");
    addSizes (combo);
    combo.setEnabled (false);
    combo.click();
    EXPECT_EQ (combo.launches, 0);

    // Inside a disabled parent too.
    juce::Component parent;
    RecordingCombo child ("Size");
    parent.addAndMakeVisible (child);
    parent.setEnabled (false);
    child.click();
    EXPECT_EQ (child.launches, 0);
}

// The action outlives the box. Running it after the box's scope has ended must not call the
// callback, which was captured by reference into the box.
TEST (InlineComboBox, ChoiceAfterTheBoxIsGoneIsDropped)
{
    int calls = 0;
    std::function<void()> action;
    {
        RecordingCombo combo ("Size");
        addSizes (combo);
        combo.onSelectionChange = [&] (int) { ++calls; };
        combo.click();
        // Keeps the last item's action; any item would do.
        for (juce::PopupMenu::MenuItemIterator it (*combo.shownMenu); it.next();)
            action = it.getItem().action;
    }
    action();
    EXPECT_EQ (calls, 0);
}

// After setStyle, the popup font and the four menu colour ids are each read back and compared with
// the style values they came from.
TEST (ComboBoxPopupLookAndFeel, StyleDrivesFontAndMenuColours)
{
    ComboBoxPopupLookAndFeel lf;
    MenuStyle style;
    style.font = juce::Font (21.0f);
    style.backgroundColour = juce::Colour (0xff102030);
    style.textColour = juce::Colour (0xff405060);
    style.highlightedBackgroundColour = juce::Colour (0x80708090);
    style.highlightedTextColour = juce::Colour (0xffa0b0c0);
    lf.setStyle (style);

    EXPECT_EQ (lf.getPopupMenuFont(), style.font);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), style.backgroundColour);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), style.textColour);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), style.highlightedBackgroundColour);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), style.highlightedTextColour);
}
