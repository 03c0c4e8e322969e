/*
 * Tests the artist-name dialog that appears over the editor's window, either before a save or from
 * the menu. The fixture plays the editor's part. Its dismiss handler takes the overlay off the
 * window and passes ownership to a message-loop callback that deletes it. Its continue handler
 * pumps messages, as a modal file chooser would, and then records whether the overlay is already
 * gone. Each test opens the dialog with fromSave true or false, acts through buttons, keys or
 * clicks, and checks the stored name, the don't-ask-again flag and the order of dismiss and
 * continue events.
 */
#include "support/TestSupport.h"

#include "editor/ArtistNameDialog.h"
#include "presets/ArtistSettings.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // The editor's side of the dialog: dismissal takes the overlay off screen at once and
    // deletes it from the message loop; continuing stands for the file chooser, whose modal
    // loop lets that deletion happen before the dialog's handler has returned.
    class ArtistDialog : public testing::Test
    {
    protected:
        // A temporary home, so the stored name and flag start out unset in each test.
        testing_support::TempHome home;
        juce::Component window;
        // Owns the overlay until dismissal moves it into a shared_ptr held by a queued callback.
        std::unique_ptr<ArtistNameDialogOverlay> overlay;
        // Becomes null once the overlay is deleted, which shows whether the deletion has already
        // run.
        juce::Component::SafePointer<ArtistNameDialogOverlay> watch;
        std::vector<std::string> events;
        bool overlayGoneDuringContinue = false;

        ArtistDialog()
        {
            window.setSize (600, 400);
            window.setVisible (true);
        }

        // Pumps messages so any queued deletion of an overlay runs before the window and home are
        // destroyed.
        ~ArtistDialog() override { testing_support::pumpMessages (20); }

        ArtistNameDialog& open (bool fromSave)
        {
            overlay = createArtistNameDialogOverlay (
                fromSave,
                [this]
                {
                    events.push_back ("dismiss");
                    // Null once the overlay has been handed off, so a second dismiss does nothing.
                    if (overlay != nullptr)
                    {
                        window.removeChildComponent (overlay.get());
                        // The capture in the lambda now holds the only owner, so the overlay is
                        // deleted when the message loop runs and releases that callback, not
                        // inside the handler that called dismiss.
                        std::shared_ptr<juce::Component> owner (std::move (overlay));
                        juce::MessageManager::callAsync ([owner] {});
                    }
                },
                [this]
                {
                    // Runs the message loop the way a file chooser's modal loop would, giving the
                    // queued deletion its chance to run here.
                    testing_support::pumpMessages (30);
                    overlayGoneDuringContinue = (watch == nullptr);
                    events.push_back ("continue");
                });

            // Taken before showOver so that watch tracks this overlay from the start.
            watch = overlay.get();
            overlay->showOver (window);
            return overlay->dialog;
        }

        void click (juce::Button& button)
        {
            button.triggerClick();
            // Waits until at least one event has been recorded, up to a limit of 1000; a click
            // that fires nothing simply reaches the limit.
            testing_support::pumpUntil ([this] { return ! events.empty(); }, 1000);
        }

        juce::String storedName() const { return getArtistName(); }

        // The expected event orders: from the menu the dialog only dismisses, and from save it
        // dismisses and then continues.
        const std::vector<std::string> dismissedOnly { "dismiss" };
        const std::vector<std::string> dismissedThenSaved { "dismiss", "continue" };
    };
}

TEST_F (ArtistDialog, ButtonSetsAndLayout)
{
    struct Case { bool fromSave; bool cancel, skip, dna; };

    // From save, Skip and Don't Ask Again are shown and Cancel is hidden; from the menu it is the
    // other way round.
    for (auto c : { Case { true, false, true, true }, Case { false, true, false, false } })
    {
        auto& dialog = open (c.fromSave);
        ASSERT_EQ (dialog.getBounds().getWidth(), 380);
        ASSERT_EQ (dialog.getBounds().getHeight(), 175);

        EXPECT_EQ (dialog.nameEditor.getName(), "artistNameEditor");
        EXPECT_EQ (dialog.saveBtn.getName(), "saveBtn");
        EXPECT_EQ (dialog.saveBtn.getText(), "Save");
        EXPECT_EQ (dialog.dnaBtn.getText(), "Don't Ask Again");

        EXPECT_TRUE (dialog.saveBtn.isVisible());
        EXPECT_EQ (dialog.cancelBtn.isVisible(), c.cancel) << c.fromSave;
        EXPECT_EQ (dialog.skipBtn.isVisible(), c.skip) << c.fromSave;
        EXPECT_EQ (dialog.dnaBtn.isVisible(), c.dna) << c.fromSave;

        // Buttons sit right-aligned on one row at y 123 with 4-pixel gaps: Save at 286, Skip at
        // 212 (212 + 70 + 4 = 286), Don't Ask Again at 68 (68 + 140 + 4 = 212).
        EXPECT_EQ (dialog.saveBtn.getBounds(), juce::Rectangle<int> (286, 123, 70, 28));
        EXPECT_EQ (dialog.nameEditor.getBounds(), juce::Rectangle<int> (24, 87, 332, 28));
        if (c.fromSave)
        {
            EXPECT_EQ (dialog.skipBtn.getBounds(), juce::Rectangle<int> (212, 123, 70, 28));
            EXPECT_EQ (dialog.dnaBtn.getBounds(), juce::Rectangle<int> (68, 123, 140, 28));
        }
        else
        {
            EXPECT_EQ (dialog.cancelBtn.getBounds(), juce::Rectangle<int> (202, 123, 80, 28));
        }

        testing_support::saveSnapshot (testing_support::render (window, ui_core::neutralTone (0)),
                                   c.fromSave ? "artist-dialog-from-save" : "artist-dialog-from-menu");
        // Destroys this overlay before the next case opens a new one.
        overlay.reset();
    }
}

TEST_F (ArtistDialog, CentredOverTheWholeWindowAtTheMinimumSize)
{
    // The editor sits inside a host window; the overlay covers the top-level component.
    juce::Component editor;
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 600, 400);

    open (true);
    overlay->dialog.setSize (380, 175);   // any earlier size is replaced on show
    // Shown over the nested editor, the overlay still attaches to the top-level window and covers
    // all of it.
    overlay->showOver (editor);

    EXPECT_EQ (overlay->getParentComponent(), &window);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_TRUE (overlay->isVisible());
    // Centred in the window: (600 - 380) / 2 = 110, and (400 - 175) / 2 = 112.5, which is placed
    // at 113.
    EXPECT_EQ (overlay->dialog.getBounds(), juce::Rectangle<int> (110, 113, 380, 175));

    bool allowsClicks = false, allowsChildClicks = false;
    overlay->getInterceptsMouseClicks (allowsClicks, allowsChildClicks);
    EXPECT_TRUE (allowsClicks);
    EXPECT_TRUE (allowsChildClicks);

    // A dialog without a size is shown at 340 x 200.
    overlay->dialog.setSize (0, 0);
    overlay->resized();
    // Centred at the fallback size: (600 - 340) / 2 = 130 and (400 - 200) / 2 = 100.
    EXPECT_EQ (overlay->dialog.getBounds(), juce::Rectangle<int> (130, 100, 340, 200));
}

TEST_F (ArtistDialog, SaveStoresANonEmptyNameAndContinues)
{
    struct Case { const char* typed; const char* stored; };

    // One home for all three: each case starts from what the one before stored.
    for (auto c : { Case { "", "" }, Case { "   ", "   " }, Case { "Ada Lovelace", "Ada Lovelace" } })
    {
        events.clear();
        auto& dialog = open (true);
        dialog.nameEditor.setText (c.typed, false);
        click (dialog.saveBtn);

        EXPECT_EQ (storedName(), juce::String (c.stored)) << "typed '" << c.typed << "'";
        EXPECT_EQ (events, dismissedThenSaved) << "typed '" << c.typed << "'";
        // The deletion had already run by the time continue was called.
        EXPECT_TRUE (overlayGoneDuringContinue);
        EXPECT_EQ (watch.getComponent(), nullptr);
    }
}

TEST_F (ArtistDialog, EmptySaveKeepsTheStoredName)
{
    setArtistName ("Stored Name");
    auto& dialog = open (false);
    EXPECT_EQ (dialog.nameEditor.getText(), "Stored Name");   // prefilled

    dialog.nameEditor.setText ({}, false);
    click (dialog.saveBtn);

    EXPECT_EQ (storedName(), "Stored Name");
    EXPECT_EQ (events, dismissedOnly);   // from the logo menu: no file chooser
}

TEST_F (ArtistDialog, DontAskAgainIsStoredAndContinues)
{
    auto& dialog = open (true);
    // The typed text is thrown away; only the flag is stored.
    dialog.nameEditor.setText ("not stored", false);
    click (dialog.dnaBtn);

    EXPECT_TRUE (getDoNotAskAgain());
    EXPECT_EQ (storedName(), "");
    EXPECT_EQ (events, dismissedThenSaved);
}

TEST_F (ArtistDialog, SkipEscapeAndAClickBesideAllSkip)
{
    enum class Way { skip, cancel, escape, clickBeside };

    for (auto way : { Way::skip, Way::cancel, Way::escape, Way::clickBeside })
    {
        events.clear();
        // Cancel appears only when the dialog is opened from the menu, so that case opens it with
        // fromSave false.
        const auto fromSave = way != Way::cancel;
        auto& dialog = open (fromSave);
        dialog.nameEditor.setText ("typed but skipped", false);

        switch (way)
        {
            case Way::skip:   click (dialog.skipBtn); break;
            case Way::cancel: click (dialog.cancelBtn); break;
            case Way::escape:
                EXPECT_TRUE (dialog.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
                break;
            case Way::clickBeside:
            {
                // What a click at (20, 20) of the window reaches: the overlay, not the dialog.
                auto* target = window.getComponentAt (20, 20);
                ASSERT_EQ (target, overlay.get());
                // Calls mouseDown directly on the component that a click there would reach.
                target->mouseDown (testing_support::mouseEvent (*target, { 20.0f, 20.0f }));
                break;
            }
        }

        // Lets any queued dismiss or deletion run before the checks.
        testing_support::pumpMessages (10);
        EXPECT_EQ (storedName(), "") << (int) way;
        EXPECT_FALSE (getDoNotAskAgain()) << (int) way;
        EXPECT_EQ (events, fromSave ? dismissedThenSaved : dismissedOnly) << (int) way;
    }
}

TEST_F (ArtistDialog, ReturnSubmitsAndAClickOnTheDialogDoesNothing)
{
    auto& dialog = open (true);
    dialog.nameEditor.setText ("Grace", false);

    // A click on the dialog's own background lands on the dialog, which ignores it.
    const auto inside = dialog.getBounds().getTopLeft() + juce::Point<int> (10, 10);
    auto* target = window.getComponentAt (inside);
    ASSERT_EQ (target, &dialog);
    target->mouseDown (testing_support::mouseEvent (*target, { 10.0f, 10.0f }));
    target->mouseUp (testing_support::mouseEvent (*target, { 10.0f, 10.0f }));
    testing_support::pumpMessages (10);
    EXPECT_TRUE (events.empty());

    // Pressing Return in the name field submits the dialog the same way Save does.
    EXPECT_TRUE (dialog.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (storedName(), "Grace");
    EXPECT_EQ (events, dismissedThenSaved);
}
