/*
 * Checks the editor's geometry, and how its controls change between live and frozen. It covers the
 * default size and resize limits, and the exact bounds of the bottom strip and its controls at the
 * minimum, default and maximum sizes. On freeze, the mode and time-window combos are replaced by
 * the algorithm and capture-length combos in the same places. The last test checks when the
 * sidechain warning shows. All tests use EditorFixture as it is, so each one starts from a new
 * editor at 700 x 550.
 */
#include "EditorFixture.h"

#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_panels/HorizontalStrip.h"

using Layout = EditorFixture;

TEST_F (Layout, OpensAtDefaultSizeWithLimits)
{
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 550);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2000);
    EXPECT_EQ (editor->logoButton->getName(), "logo");
    EXPECT_EQ (editor->playButton->getName(), "play");
    EXPECT_EQ (editor->freezeButton->getName(), "freeze");
    EXPECT_EQ (editor->saveButton->getName(), "saveTransferFunction");
}

TEST_F (Layout, StripAndPlotAtMinimumAndDefaultSizes)
{
    struct Case { int w, h, plotHeight; };
    // Plot height is the window height minus the 68-pixel strip: 400 - 68 = 332, 550 - 68 = 482
    // and 2000 - 68 = 1932.
    for (auto c : { Case { 600, 400, 332 }, Case { 700, 550, 482 }, Case { 1600, 2000, 1932 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        editor->setSize (c.w, c.h);
        const int stripY = c.h - 68;
        EXPECT_EQ (editor->bottomStrip->getBounds(), juce::Rectangle<int> (0, stripY, c.w, 68));
        EXPECT_EQ (editor->visualizer->getBounds(), juce::Rectangle<int> (0, 0, c.w, c.plotHeight));
        EXPECT_EQ (editor->logoButton->getBounds(), juce::Rectangle<int> (0, stripY, 68, 68));
        // The buttons are 43 wide with 4-pixel gaps from x 92: 92 + 43 + 4 = 139, then 139 + 47 =
        // 186.
        EXPECT_EQ (editor->playButton->getBounds(), juce::Rectangle<int> (92, stripY + 3, 43, 43));
        EXPECT_EQ (editor->freezeButton->getBounds(), juce::Rectangle<int> (139, stripY + 3, 43, 43));
        EXPECT_EQ (editor->saveButton->getBounds(), juce::Rectangle<int> (186, stripY + 3, 43, 43));
        // The width leaves 68 pixels on each side plus 8 more: at 700 wide, 700 - 144 = 556.
        EXPECT_EQ (editor->tooltipPanel->getBounds(), juce::Rectangle<int> (72, stripY + 50, c.w - 68 - 68 - 8, 14));

        // Value controls packed from the right edge without gaps, 50 high on the strip's top.
        EXPECT_EQ (editor->smoothingDisplay->getRight(), c.w - 8);
        EXPECT_EQ (editor->timeWindowCombo->getRight(), editor->smoothingDisplay->getX());
        EXPECT_EQ (editor->modeCombo->getRight(), editor->timeWindowCombo->getX());
        EXPECT_EQ (editor->yLagBox->getRight(), editor->modeCombo->getX());
        EXPECT_EQ (editor->xLagBox->getRight(), editor->yLagBox->getX());
        EXPECT_EQ (editor->scaleDisplay->getRight(), editor->xLagBox->getX());
        // withX(0) compares only the size and y, because x depends on the widths of the controls
        // to its right.
        EXPECT_EQ (editor->scaleDisplay->getBounds().withX (0), juce::Rectangle<int> (0, stripY, 122, 50));
        EXPECT_EQ (editor->smoothingDisplay->getWidth(), 72);
        EXPECT_EQ (editor->xLagBox->getWidth(), editor->yLagBox->getWidth());
    }
}

TEST_F (Layout, FreezingSwapsTheComboPairsWithoutMovingTheRest)
{
    const auto xLag = editor->xLagBox->getBounds();
    const auto yLag = editor->yLagBox->getBounds();
    const auto scale = editor->scaleDisplay->getBounds();
    const auto mode = editor->modeCombo->getBounds();
    const auto window = editor->timeWindowCombo->getBounds();
    EXPECT_TRUE (editor->modeCombo->isVisible());
    EXPECT_FALSE (editor->algorithmCombo->isVisible());

    // Fills the capture so the freeze has data to fit.
    fillWithDevice();
    click (*editor->freezeButton);
    EXPECT_TRUE (editor->isFrozen());
    EXPECT_TRUE (editor->algorithmCombo->isVisible());
    EXPECT_TRUE (editor->captureLengthCombo->isVisible());
    EXPECT_FALSE (editor->modeCombo->isVisible());
    EXPECT_FALSE (editor->timeWindowCombo->isVisible());
    EXPECT_EQ (editor->algorithmCombo->getBounds(), mode);
    EXPECT_EQ (editor->captureLengthCombo->getBounds(), window);
    EXPECT_EQ (editor->xLagBox->getBounds(), xLag);
    EXPECT_EQ (editor->yLagBox->getBounds(), yLag);
    EXPECT_EQ (editor->scaleDisplay->getBounds(), scale);

    // Enablement follows the mode: live sets the view, frozen sets the fit.
    EXPECT_TRUE (editor->playButton->isEnabled());
    EXPECT_FALSE (editor->freezeButton->isEnabled());
    EXPECT_FALSE (editor->xLagBox->isEnabled());
    EXPECT_FALSE (editor->scaleDisplay->isEnabled());
    EXPECT_TRUE (editor->smoothingDisplay->isEnabled());
    ASSERT_TRUE (waitForFit());
    EXPECT_TRUE (editor->saveButton->isEnabled()); // once this freeze's fit has landed

    click (*editor->playButton);
    EXPECT_FALSE (editor->isFrozen());
    EXPECT_EQ (editor->modeCombo->getBounds(), mode);
    EXPECT_TRUE (editor->xLagBox->isEnabled());
    // Back in live mode, Save is disabled again.
    EXPECT_FALSE (editor->saveButton->isEnabled());
}

TEST_F (Layout, SidechainWarningVisibility)
{
    struct Case { bool sidechain, frozen; int mode; bool visible; };
    // Only sidechain off, live and mode 0 shows the warning; the other seven combinations hide it.
    const Case cases[] = {
        { false, false, 0, true },  { false, false, 1, false }, { false, true, 0, false }, { false, true, 1, false },
        { true, false, 0, false },  { true, false, 1, false },  { true, true, 0, false },  { true, true, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("sidechain ") + (c.sidechain ? "on" : "off") + ", frozen " + (c.frozen ? "yes" : "no")
                      + ", mode " + juce::String (c.mode));
        processor->sidechainConnected.store (c.sidechain);
        setParam ("visualizationMode", (float) c.mode);
        // Clicks only when the frozen state has to change.
        if (c.frozen != editor->isFrozen())
            click (c.frozen ? *editor->freezeButton : *editor->playButton);
        // Runs the timer tick by hand before checking whether the warning is visible.
        editor->runTimerTick();
        EXPECT_EQ (editor->warningOverlay->isVisible(), c.visible);
        if (c.visible)
        {
            EXPECT_EQ (editor->warningOverlay->getWidth(), 400);
            // At the default 700 width, a 400-wide warning at x 150 is centred: (700 - 400) / 2 =
            // 150.
            EXPECT_EQ (editor->warningOverlay->getX(), 150);
        }
    }
}
