// The dialogs that cover the editor (artist name, colours, update check) open above every other
// child, the always-on-top sidechain warning and knob panels included, and take the clicks.
#include "LogoMenuFixture.h"

#include "editor/ArtistNameDialog.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "update/UpdateCheckOverlay.h"

using ModalOverlayTest = LogoMenuFixture;

TEST_F (ModalOverlayTest, EachDialogOpensAboveTheWarningAndKnobPanelAndTakesTheClick)
{
    editor->updateCheck.serviceUrl = "http://127.0.0.1:9/api/plugins/tarnwell-probe/version"; // refused, never the network

    struct Row
    {
        int item;
        const char* what;
        std::function<juce::Component*()> overlay;
        std::function<juce::Component*()> closer;
    };
    const Row rows[] = {
        { 0, "artist name", [this] { return (juce::Component*) editor->artistNamePrompt.getOverlay(); },
          [this] { return (juce::Component*) &editor->artistNamePrompt.getOverlay()->dialog.cancelBtn; } },
        { 1, "colours", [this] { return (juce::Component*) editor->colourOverlay.getPanel(); },
          [this] { return (juce::Component*) &editor->colourOverlay.getPanel()->cancelBtn; } },
        { 2, "update check", [this] { return (juce::Component*) editor->updateCheck.getOverlay(); },
          [this] { return (juce::Component*) &editor->updateCheck.getOverlay()->dialog.closeButton; } },
    };

    // Just inserted with no sidechain: the first tick shows the warning.
    editor->setVisible (true);
    editor->runTimerTick();
    ASSERT_TRUE (editor->warningOverlay->isVisible());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // The pointer rests on the scale display: its knob panel opens, always on top as well.
        editor->scaleDisplay->mouseEnter (mouseEvent (*editor->scaleDisplay, { 10.0f, 10.0f }));
        ASSERT_TRUE (editor->scaleControls->isVisible());

        hoverLogo();
        ASSERT_NE (editor->logoMenu.getPanel(), nullptr);
        clickWithMouse (*editor->logoMenu.getPanel()->getChildComponent (row.item));
        testing_support::pumpMessages (10);

        auto* overlay = row.overlay();
        ASSERT_NE (overlay, nullptr);
        EXPECT_TRUE (editor->warningOverlay->isVisible());
        EXPECT_TRUE (editor->scaleControls->isVisible());

        // Topmost of all the editor's children, and as large as the editor.
        EXPECT_EQ (editor->getChildren().getLast(), overlay) << editor->getChildren().getLast()->getName();
        EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());

        // What lies under the dialog's button is that button: the click reaches it and closes the dialog.
        auto* closer = row.closer();
        const auto centre = editor->getLocalPoint (closer, closer->getLocalBounds().getCentre());
        auto* hit = editor->getComponentAt (centre);
        ASSERT_NE (hit, nullptr);
        EXPECT_EQ (hit, closer) << hit->getName();
        clickWithMouse (*hit);
        testing_support::pumpMessages (10);
        EXPECT_EQ (row.overlay(), nullptr);

        editor->scaleDisplay->mouseExit (mouseEvent (*editor->scaleDisplay, { -10.0f, -10.0f }));
        testing_support::pumpMessages (10);
    }
}
