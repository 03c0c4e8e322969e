/*
 * Drives the save button through the artist-name prompt and a stubbed save chooser. The fixture
 * replaces the chooser with saveDialogOverride, which counts its calls in choosers and answers
 * "Take N" in the offered folder. saved(n) is the file that the nth call should leave behind, with
 * ".tfunc" added. SetUp calls fillWithDevice, presses freeze and requires waitForFit to succeed,
 * so every test starts with something to save. The tests check when the prompt appears and which
 * buttons it shows, how its choices set the stored name and the do-not-ask flag, and how a failed
 * write shows in the status line.
 */
#include "EditorFixture.h"

#include "editor/ArtistNameDialog.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetLibrary.h"
#include "ui_core/StatusLine.h"

namespace
{
    struct SaveFlow : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            editor->saveDialogOverride = [this] (const juce::File& folder, const juce::String&) -> std::optional<juce::File>
            {
                ++choosers;
                return folder.getChildFile ("Take " + juce::String (choosers));
            };
            fillWithDevice();
            click (*editor->freezeButton);
            // A fatal failure here ends SetUp, and googletest then skips the test body.
            ASSERT_TRUE (waitForFit());
        }

        ArtistNameDialog& dialog()
        {
            // EXPECT is used rather than ASSERT, because googletest's ASSERT macros only compile
            // in functions that return void.
            EXPECT_NE (editor->artistNamePrompt.getOverlay(), nullptr);
            return editor->artistNamePrompt.getOverlay()->dialog;
        }

        juce::File saved (int n) const
        {
            return processor->presetLibrary->getUserFolder().getChildFile ("Take " + juce::String (n) + ".tfunc");
        }

        // Starts at 0 in every test, because googletest builds a fresh fixture for each one.
        int choosers = 0;
    };
}

TEST_F (SaveFlow, FirstSaveAsksForTheNameThenOpensTheChooser)
{
    click (*editor->saveButton);
    ASSERT_NE (editor->artistNamePrompt.getOverlay(), nullptr);
    EXPECT_TRUE (dialog().saveBtn.isVisible());
    EXPECT_TRUE (dialog().skipBtn.isVisible());
    EXPECT_TRUE (dialog().dnaBtn.isVisible());
    EXPECT_FALSE (dialog().cancelBtn.isVisible());
    EXPECT_EQ (choosers, 0);

    dialog().nameEditor.setText ("Ada");
    click (dialog().saveBtn);
    EXPECT_EQ (editor->artistNamePrompt.getOverlay(), nullptr);
    EXPECT_EQ (getArtistName(), "Ada");
    // The chooser has run by the time the click returns: confirming the name goes straight on to
    // choosing and writing the file.
    EXPECT_EQ (choosers, 1);
    ASSERT_TRUE (saved (1).existsAsFile());

    // The name is known now: the next save goes straight to the chooser.
    click (*editor->saveButton);
    EXPECT_EQ (editor->artistNamePrompt.getOverlay(), nullptr);
    EXPECT_EQ (choosers, 2);
}

// The count rises once per save whatever the answer: an empty save makes it 1, skip 2,
// don't-ask-again 3, and the unprompted save 4. Only dnaBtn sets the flag.
TEST_F (SaveFlow, EmptyNameSkipAndDontAskAgain)
{
    click (*editor->saveButton);
    click (dialog().saveBtn); // empty: stores nothing, carries on
    EXPECT_EQ (getArtistName(), "");
    EXPECT_EQ (choosers, 1);

    click (*editor->saveButton); // asks again
    ASSERT_NE (editor->artistNamePrompt.getOverlay(), nullptr);
    click (dialog().skipBtn);
    EXPECT_EQ (choosers, 2);
    EXPECT_FALSE (getDoNotAskAgain());

    click (*editor->saveButton);
    click (dialog().dnaBtn);
    EXPECT_TRUE (getDoNotAskAgain());
    EXPECT_EQ (choosers, 3);

    click (*editor->saveButton); // never asks again, even without a name
    EXPECT_EQ (editor->artistNamePrompt.getOverlay(), nullptr);
    EXPECT_EQ (choosers, 4);
    testing_support::pumpMessages (20);
}

TEST_F (SaveFlow, LogoMenuDialogOffersSaveAndCancelOnly)
{
    setArtistName ("Grace");
    // Passing false gives the form the logo menu opens. It is filled with the stored name, and
    // cancelling it never reaches the chooser, so choosers stays 0.
    editor->showArtistNameDialog (false);
    EXPECT_TRUE (dialog().cancelBtn.isVisible());
    EXPECT_FALSE (dialog().skipBtn.isVisible());
    EXPECT_EQ (dialog().nameEditor.getText(), "Grace");
    click (dialog().cancelBtn);
    EXPECT_EQ (editor->artistNamePrompt.getOverlay(), nullptr);
    EXPECT_EQ (choosers, 0);

    // Centred over the window at the smallest size.
    editor->setSize (600, 400);
    editor->showArtistNameDialog (false);
    EXPECT_EQ (editor->artistNamePrompt.getOverlay()->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    // The overlay covers the whole editor and the dialog is centred in it: (600 − 380) / 2 = 110
    // and (400 − 175) / 2 = 112.5, which the expected bounds give as 113.
    EXPECT_EQ (dialog().getBounds(), juce::Rectangle<int> (110, 113, 380, 175));
}

// A save that cannot be written (here a folder that is gone; a full disk or a read-only folder
// take the same road) is told in the status line, and the next save that works clears it.
TEST_F (SaveFlow, FailedSaveIsToldInTheStatusLine)
{
    setArtistName ("Ada");
    const auto folder = processor->presetLibrary->getUserFolder();
    // "Gone" does not exist under the user folder, so writing "Gone/Take.tfunc" fails. The message
    // names the full path with the extension added.
    editor->saveDialogOverride = [folder] (const juce::File&, const juce::String&) -> std::optional<juce::File>
    {
        return folder.getChildFile ("Gone/Take");
    };
    click (*editor->saveButton);
    const auto& line = *editor->statusLine;
    EXPECT_EQ (line.getText(), "Not saved: cannot write " + folder.getChildFile ("Gone/Take.tfunc").getFullPathName()
                                   + ": no such folder");
    EXPECT_EQ (line.getSeverity(), ui_core::StatusSeverity::error);
    // The button stays enabled after the failure, so the user can save again at once.
    EXPECT_TRUE (editor->saveButton->isEnabled());

    // Ticks of the editor leave it there.
    editor->runTimerTick();
    // A timer tick keeps the error text rather than replacing it with its own status.
    EXPECT_TRUE (line.getText().startsWith ("Not saved: ")) << line.getText();

    editor->saveDialogOverride = [folder] (const juce::File&, const juce::String&) -> std::optional<juce::File>
    {
        return folder.getChildFile ("Take");
    };
    click (*editor->saveButton);
    EXPECT_TRUE (folder.getChildFile ("Take.tfunc").existsAsFile());
    // The successful save replaces both the text and the error severity.
    EXPECT_FALSE (line.getText().startsWith ("Not saved")) << line.getText();
    EXPECT_NE (line.getSeverity(), ui_core::StatusSeverity::error);
}
