#pragma once

#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <functional>
#include <memory>

// Asks for the artist name that every saved transfer-function file carries. From the save flow
// it offers Save, Skip and "Don't Ask Again"; from the logo menu Save and Cancel.
class ArtistNameDialog : public juce::Component
{
public:
    ArtistNameDialog();

    std::function<void (const juce::String& name)> onSave;   // Save and Return
    std::function<void()> onSkip;                            // Cancel, Skip, Escape, a click beside
    std::function<void()> onDontAskAgain;

    const juce::String title { "Set Artist Name" };
    const juce::String message { "Enter your artist name to embed in preset files." };

    ui_core::TextEditor nameEditor { "artistNameEditor" };
    ui_core::TextButton saveBtn { "saveBtn" };
    ui_core::TextButton cancelBtn { "cancelBtn" };
    ui_core::TextButton dnaBtn { "dnaBtn" };
    ui_core::TextButton skipBtn { "skipBtn" };

    // Save, Skip and Don't Ask Again when asked before a save; Save and Cancel otherwise.
    void setButtonSet (bool fromSave);

    // Calls onSave with the field's text as typed (not trimmed).
    void submit();

    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtistNameDialog)
};

// Covers the whole plug-in window while the dialog shows: nothing beneath can be used, a click
// beside the dialog counts as Skip, and the editor stays visible since nothing is drawn here.
class ArtistNameDialogOverlay : public juce::Component
{
public:
    ArtistNameDialogOverlay();

    ArtistNameDialog dialog;

    // Covers the top-level component above editor (or editor itself), then focuses the name field.
    void showOver (juce::Component& editor);

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtistNameDialogOverlay)
};

// Builds the overlay with the button set, the stored name and the callbacks: Save stores a
// non-empty name, "Don't Ask Again" stores that choice; every way out calls dismiss first and,
// when the dialog came from the save flow, continueToSave after it.
std::unique_ptr<ArtistNameDialogOverlay> createArtistNameDialogOverlay (bool fromSave,
                                                                        std::function<void()> dismiss,
                                                                        std::function<void()> continueToSave);
