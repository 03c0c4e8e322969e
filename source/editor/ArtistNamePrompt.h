#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ArtistNameDialogOverlay;

// The artist-name dialog as the editor shows it: one at a time, covering the whole plug-in
// window. Asked by the save flow it continues to the file chooser however it is closed.
class ArtistNamePrompt
{
public:
    explicit ArtistNamePrompt (juce::Component& owner);
    ~ArtistNamePrompt();

    // Run after the dialog has gone, when it was shown with fromSave.
    std::function<void()> onContinueToSave;

    // A fresh dialog (an open one goes first): Save, Skip and "Don't Ask Again" before a save,
    // Save and Cancel otherwise.
    void show (bool fromSave);

    // Takes the dialog off screen now and frees it once the message loop is idle, since the
    // caller may be one of its own handlers.
    void dismiss();

    ArtistNameDialogOverlay* getOverlay() const noexcept { return overlay.get(); }

private:
    juce::Component& owner;
    std::unique_ptr<ArtistNameDialogOverlay> overlay;

    JUCE_DECLARE_NON_COPYABLE (ArtistNamePrompt)
};
