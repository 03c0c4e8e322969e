// The logo's hover menu: opening on hover, closing by the timer once the pointer has left both
// the logo and the menu, and item clicks that close it before their action runs.
#include "LogoMenuFixture.h"

using LogoMenuTest = LogoMenuFixture;

TEST_F (LogoMenuTest, HoverOpensTheMenuAboveTheLogo)
{
    hoverLogo();
    // hoverLogo both moves the fixture's pointer and calls mouseEnter, so the panel exists as soon
    // as it returns, with no timer tick needed.
    ASSERT_NE (editor->logoMenu.getPanel(), nullptr);

    const auto& menu = *editor->logoMenu.getPanel();
    EXPECT_EQ (menu.getParentComponent(), editor.get());
    // The menu is a child of the editor, so its bounds share the logo's coordinates. Its top is
    // the logo's top minus 84, the height of three 28-pixel rows, each as wide as the 170-pixel
    // menu.
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (editor->logoButton->getX(), editor->logoButton->getY() - 84, 170, 84));
    EXPECT_TRUE (menu.isAlwaysOnTop());

    const char* names[] = { "logoMenuArtist", "logoMenuTheme", "logoMenuUpdate" };
    ASSERT_EQ (menu.getNumChildComponents(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* item = menu.getChildComponent (i);
        EXPECT_EQ (item->getName(), names[i]);
        EXPECT_EQ (item->getBounds(), juce::Rectangle<int> (0, 28 * i, 170, 28));
    }

    // A second hover while it shows keeps the same menu.
    auto* shown = editor->logoMenu.getPanel();
    // Entering again while the menu shows returns the same panel instead of building a new one.
    hoverLogo();
    EXPECT_EQ (editor->logoMenu.getPanel(), shown);
}

TEST_F (LogoMenuTest, StaysOpenWhileThePointerIsOverLogoOrMenu)
{
    hoverLogo();
    ASSERT_NE (editor->logoMenu.getPanel(), nullptr);
    auto* menu = editor->logoMenu.getPanel();

    struct Place { juce::Component* component; juce::Point<int> local; };
    // The logo's top row (y 0) and the menu's bottom row (y 83) touch. A pointer crossing between
    // them is never outside both at a tick, so no tick closes the menu mid-crossing.
    const Place places[] = {
        { editor->logoButton.get(), { 34, 34 } },
        { editor->logoButton.get(), { 34, 0 } },  // the logo's top row meets the menu's bottom row
        { menu, { 85, 83 } },
        { menu, { 100, 40 } },                    // moved up into the menu
        { menu, { 169, 0 } },                     // its far corner
        { editor->logoButton.get(), { 0, 67 } },
    };
    for (const auto& place : places)
    {
        pointAt (*place.component, place.local);
        // Each tick reads the pointer through the pointerScreenPosition hook set in the fixture.
        // ASSERT stops at the first place where the menu closed, before a later place would use a
        // freed menu.
        editor->runTimerTick();
        ASSERT_EQ (editor->logoMenu.getPanel(), menu) << place.component->getName() << " " << place.local.toString();
    }
}

TEST_F (LogoMenuTest, ClosesOnTheFirstTickAfterThePointerLeftBoth)
{
    // Just beside the menu, just above it, and out over the plot.
    const juce::Point<int> outside[] = { { 170, 0 }, { 0, -1 }, { 400, -200 } };
    for (const auto offset : outside)
    {
        hoverLogo();
        ASSERT_NE (editor->logoMenu.getPanel(), nullptr);
        juce::Component::SafePointer<juce::Component> menu (editor->logoMenu.getPanel());

        pointAt (*menu, offset);
        EXPECT_NE (editor->logoMenu.getPanel(), nullptr) << "the timer closes it, not the move";
        editor->runTimerTick();
        EXPECT_EQ (editor->logoMenu.getPanel(), nullptr) << offset.toString();
        // On the tick the menu leaves the editor's children at once. It only has to be freed once
        // messages have been pumped.
        EXPECT_FALSE (editor->getIndexOfChildComponent (menu) >= 0);

        testing_support::pumpMessages (5);
        EXPECT_EQ (menu, nullptr) << "the closed menu is freed";
    }
}

TEST_F (LogoMenuTest, ItemClickClosesTheMenuThenRunsItsAction)
{
    editor->updateCheck.serviceUrl = "http://127.0.0.1:9/api/plugins/tarnwell-probe/version"; // refused, never the network

    struct Row { int index; const char* name; std::function<bool()> actionRan; };
    const Row rows[] = {
        { 0, "logoMenuArtist", [this] { return editor->artistNamePrompt.getOverlay() != nullptr; } },
        { 1, "logoMenuTheme",  [this] { return editor->colourOverlay.getPanel() != nullptr; } },
        { 2, "logoMenuUpdate", [this] { return editor->updateCheck.getOverlay() != nullptr
                                                && editor->updateCheck.getThread() != nullptr; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        hoverLogo();
        ASSERT_NE (editor->logoMenu.getPanel(), nullptr);
        juce::Component::SafePointer<juce::Component> menu (editor->logoMenu.getPanel());
        juce::Component::SafePointer<juce::Component> item (menu->getChildComponent (row.index));
        ASSERT_EQ (item->getName(), row.name);

        pointAt (*item, { 20, 14 });
        // mouseDown and mouseUp are called directly on the item, so its handler, which closes the
        // menu and runs the action, has finished when this returns.
        clickWithMouse (*item);

        // Closed before the action, yet the clicked button outlived its own handler.
        EXPECT_EQ (editor->logoMenu.getPanel(), nullptr);
        ASSERT_NE (item, nullptr);
        ASSERT_NE (menu, nullptr);
        // The menu is already detached, yet both it and the button whose handler was running still
        // exist. They are freed only once messages are pumped.
        EXPECT_EQ (menu->getParentComponent(), nullptr);
        EXPECT_TRUE (row.actionRan());

        testing_support::pumpMessages (10);
        EXPECT_EQ (item, nullptr);
        EXPECT_EQ (menu, nullptr);

        // Closing whichever dialog opened lets the next row start with nothing showing. A colour
        // overlay left open would stop the next hover from opening the menu, as the last test
        // shows.
        if (editor->artistNamePrompt.getOverlay() != nullptr)
            editor->dismissArtistNameDialog();
        if (editor->colourOverlay.getPanel() != nullptr)
            click (editor->colourOverlay.getPanel()->cancelBtn);
        if (editor->updateCheck.getOverlay() != nullptr)
            editor->dismissUpdateOverlay();
        testing_support::pumpMessages (10);
    }
}

TEST_F (LogoMenuTest, DoesNotOpenWhileTheColourOverlayShows)
{
    hoverLogo();
    ASSERT_NE (editor->logoMenu.getPanel(), nullptr);
    // Item 1, the theme entry, opens the colour overlay.
    clickWithMouse (*editor->logoMenu.getPanel()->getChildComponent (1));
    ASSERT_NE (editor->colourOverlay.getPanel(), nullptr);
    testing_support::pumpMessages (10);

    hoverLogo();
    // While the colour overlay shows, a hover opens no menu. Cancelling the overlay lets the next
    // hover open it again.
    EXPECT_EQ (editor->logoMenu.getPanel(), nullptr);

    click (overlay().cancelBtn);
    ASSERT_EQ (editor->colourOverlay.getPanel(), nullptr);
    hoverLogo();
    EXPECT_NE (editor->logoMenu.getPanel(), nullptr);
}
