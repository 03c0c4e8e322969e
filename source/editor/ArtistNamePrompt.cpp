/*
 * Shows one artist-name overlay at a time over the owner's window, replacing any open one. The
 * overlay's dismiss and continue-to-save callbacks act only while the owner still exists.
 */
#include "editor/ArtistNamePrompt.h"

#include "editor/ArtistNameDialog.h"
#include "editor/DeferredDelete.h"

ArtistNamePrompt::ArtistNamePrompt (juce::Component& ownerToUse) : owner (ownerToUse) {}

ArtistNamePrompt::~ArtistNamePrompt() = default;

void ArtistNamePrompt::show (bool fromSave)
{
    dismiss();

    // The dialog's handlers reach this object only while its owner exists.
    const juce::Component::SafePointer<juce::Component> alive (&owner);

    overlay = createArtistNameDialogOverlay (
        fromSave,
        [this, alive] { if (alive != nullptr) dismiss(); },
        [this, alive] { if (alive != nullptr && onContinueToSave != nullptr) onContinueToSave(); });
    overlay->showOver (owner);
}

void ArtistNamePrompt::dismiss()
{
    disposeLater (std::move (overlay));
}
