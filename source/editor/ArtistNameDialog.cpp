/*
 * Draws and lays out the artist-name card and wraps it in a full-window overlay that blocks
 * everything beneath it. The dialog's buttons and keys only call its three std::function handlers.
 * createArtistNameDialogOverlay fills those handlers so that each stores what it must (the name or
 * the don't-ask choice) and then runs a shared close step, which calls dismiss and, from the save
 * flow, continueToSave. setButtonSet picks which buttons show and then re-runs the layout, because
 * the layout depends on that choice.
 */
#include "editor/ArtistNameDialog.h"

#include "editor/ModalOverlay.h"
#include "presets/ArtistSettings.h"
#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"

#include <cmath>

namespace
{
    // Returns the font unchanged when it already has the wanted height, and a resized copy
    // otherwise.
    juce::Font atHeight (juce::Font font, float height)
    {
        return font.getHeight() != height ? font.withHeight (height) : font;
    }
}

ArtistNameDialog::ArtistNameDialog()
{
    nameEditor.setStyle (ui_core::dialogTextFieldStyle());
    nameEditor.onEnter = [this] { submit(); };
    // Escape runs the same handler as the Cancel and Skip buttons.
    nameEditor.onEscape = [this] { if (onSkip != nullptr) onSkip(); };
    addAndMakeVisible (nameEditor);

    const auto buttonStyle = ui_core::dialogButtonStyle();
    saveBtn.setText ("Save");
    cancelBtn.setText ("Cancel");
    dnaBtn.setText ("Don't Ask Again");
    skipBtn.setText ("Skip");

    for (auto* button : { &saveBtn, &cancelBtn, &dnaBtn, &skipBtn })
    {
        button->setStyle (buttonStyle);
        // The buttons are added hidden; setButtonSet at the end of the constructor decides which
        // of them show.
        addChildComponent (button);
    }

    saveBtn.onClick = [this] { submit(); };
    cancelBtn.onClick = [this] { if (onSkip != nullptr) onSkip(); };
    skipBtn.onClick = [this] { if (onSkip != nullptr) onSkip(); };
    dnaBtn.onClick = [this] { if (onDontAskAgain != nullptr) onDontAskAgain(); };

    setWantsKeyboardFocus (true);
    setSize (380, 175);
    // Starts with the save-flow set; createArtistNameDialogOverlay then sets the one it needs.
    setButtonSet (true);
}

void ArtistNameDialog::setButtonSet (bool fromSave)
{
    saveBtn.setVisible (true);
    dnaBtn.setVisible (fromSave);
    skipBtn.setVisible (fromSave);
    cancelBtn.setVisible (! fromSave);
    // Button placement depends on whether dnaBtn is visible, so the layout is rebuilt after every
    // change.
    resized();
}

void ArtistNameDialog::submit()
{
    if (onSave != nullptr)
        onSave (nameEditor.getText());
}

void ArtistNameDialog::focusGained (FocusChangeType)
{
    // Focus given to the dialog itself is passed on to the name field, so typing goes there at
    // once.
    nameEditor.grabKeyboardFocus();
}

void ArtistNameDialog::resized()
{
    const auto gap = ui_core::spacingTokens()[6];      // 4
    const auto rowGap = ui_core::spacingTokens()[7];   // 8

    constexpr int margin = 24;
    // At the default 380 × 175 size, the content area is 332 × 127 inside the 24-pixel margin.
    const auto contentW = juce::jmax (0, getWidth() - 2 * margin);
    const auto contentH = juce::jmax (0, getHeight() - 2 * margin);

    const auto bh = juce::jmin (contentH, 28);
    // Buttons sit on the content's bottom edge: 28 high at y = 24 + 127 − 28 = 123.
    const auto buttonY = margin + contentH - bh;

    const auto above = contentH - bh;
    const auto d = above - juce::jmin (above, rowGap);
    const auto fieldH = juce::jmin (d, 28);
    // The field ends rowGap above the buttons: above = 99, d = 91 and fieldH = 28, so it spans y
    // 87 to 115, leaving 8 pixels before y 123. When the dialog is too small, d and fieldH shrink
    // toward zero and never go negative.
    nameEditor.setBounds (margin, margin + d - fieldH, contentW, fieldH);

    // Right to left from the content area's right edge; each button gets what is left at most.
    auto right = margin + contentW;
    auto placeNext = [&] (juce::Component& button, int wanted, bool gapBefore)
    {
        if (gapBefore)
            right -= gap;
        const auto w = juce::jmax (0, juce::jmin (wanted, right - margin));
        button.setBounds (right - w, buttonY, w, bh);
        right -= w;
    };

    // Save takes the rightmost slot: 70 wide, from x 286 to 356 at the default size.
    placeNext (saveBtn, juce::jmin (contentW, 70), false);

    if (dnaBtn.isVisible())
    {
        // In the save flow, Skip goes at 212 to 282 and Don't Ask Again at 68 to 208, each after a
        // 4-pixel gap. In a narrower dialog the leftmost buttons are squeezed first, down to zero
        // width.
        placeNext (skipBtn, 70, true);
        placeNext (dnaBtn, 140, true);
    }
    else
    {
        placeNext (cancelBtn, 80, true);
    }
}

void ArtistNameDialog::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto radius = ui_core::radiusTokens()[7];    // 12
    const auto stroke = ui_core::strokeTokens()[1];    // 1
    const auto titleGap = ui_core::spacingTokens()[7]; // 8

    g.setColour (ui_core::neutralTone (1));
    g.fillRoundedRectangle (bounds, radius);
    g.setColour (ui_core::neutralTone (2));
    g.drawRoundedRectangle (bounds.reduced (stroke * 0.5f), radius, stroke);

    constexpr int margin = 24;
    const auto x = margin;
    const auto contentW = juce::jmax (0, getWidth() - 2 * margin);
    auto y = margin;
    auto remaining = juce::jmax (0, getHeight() - 2 * margin);

    const auto titleFont = atHeight (ui_core::makeStyledFont (ui_core::titleText).font, 19.26f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (titleFont, title, 0.0f, 0.0f);
    // The title's height is measured from its glyphs and clipped to the space left, so a short
    // dialog never draws past the bottom margin.
    const auto titleH = juce::jmin (remaining, (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getHeight()));

    g.setColour (ui_core::neutralTone (8));
    g.setFont (titleFont);
    g.drawText (title, x, y, contentW, titleH, juce::Justification::centredLeft, true);
    y += titleH;
    remaining -= titleH;

    const auto gapH = juce::jmin (remaining, titleGap);
    y += gapH;
    remaining -= gapH;

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (1.2f);
    text.append (message, atHeight (ui_core::makeStyledFont (ui_core::captionText).font, 14.98f), ui_core::neutralTone (5));

    juce::TextLayout layout;
    // The message wraps by word at the content width. That width is kept at 1 or more, so the
    // layout still gets a positive width when the dialog is narrower than its margins.
    layout.createLayout (text, (float) juce::jmax (1, contentW));
    // Any message text that does not fit in the remaining height is cut off.
    const auto messageH = juce::jmin (remaining, (int) std::ceil (layout.getHeight()));
    layout.draw (g, juce::Rectangle<int> (x, y, contentW, messageH).toFloat());
}

//==================================================================================================
ArtistNameDialogOverlay::ArtistNameDialogOverlay()
{
    // The overlay takes clicks on itself and on its children, so nothing beneath it receives them.
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (dialog);
}

void ArtistNameDialogOverlay::showOver (juce::Component& editor)
{
    auto* top = &editor;
    // Climbs to the topmost ancestor so the overlay covers the whole window, not only the editor.
    while (auto* parent = top->getParentComponent())
        top = parent;

    showModalOverlay (*top, *this);

    // Focus can only go to a component on screen (a window may be hidden by its host).
    if (dialog.isShowing())
        dialog.grabKeyboardFocus();
}

void ArtistNameDialogOverlay::mouseDown (const juce::MouseEvent&)
{
    // Only clicks outside the dialog reach the overlay, and they count as Skip.
    if (dialog.onSkip != nullptr)
        dialog.onSkip();
}

void ArtistNameDialogOverlay::resized()
{
    // Keeps the dialog's own size and centres it; 340 × 200 is used only while the dialog has no
    // size.
    if (dialog.getWidth() > 0 && dialog.getHeight() > 0)
        dialog.centreWithSize (dialog.getWidth(), dialog.getHeight());
    else
        dialog.centreWithSize (340, 200);
}

//==================================================================================================
std::unique_ptr<ArtistNameDialogOverlay> createArtistNameDialogOverlay (bool fromSave,
                                                                        std::function<void()> dismiss,
                                                                        std::function<void()> continueToSave)
{
    auto overlay = std::make_unique<ArtistNameDialogOverlay>();
    auto& dialog = overlay->dialog;

    dialog.setButtonSet (fromSave);

    const auto stored = getArtistName();
    if (stored.isNotEmpty())
        dialog.nameEditor.setText (stored, false);

    // Each way out works on copies: dismissing posts the dialog's deletion, and the save dialog
    // that may follow runs a modal loop in which that deletion can happen while we are still here.
    auto close = [fromSave, dismiss, continueToSave]
    {
        auto dismissNow = dismiss;
        auto thenSave = continueToSave;

        if (dismissNow != nullptr)
            dismissNow();

        // Continuing to save runs after dismissal, and only when the dialog was opened from the
        // save flow.
        if (fromSave && thenSave != nullptr)
            thenSave();
    };

    dialog.onSave = [close] (const juce::String& name)
    {
        // An empty field stores nothing but still closes, so Save with no name then behaves like
        // Skip.
        if (name.isNotEmpty())
            setArtistName (name);

        // The handler copies close before calling it, because the handler belongs to the dialog
        // that closing disposes of.
        auto closeNow = close;
        closeNow();
    };

    dialog.onSkip = [close]
    {
        auto closeNow = close;
        closeNow();
    };

    dialog.onDontAskAgain = [close]
    {
        setDoNotAskAgain();

        auto closeNow = close;
        closeNow();
    };

    return overlay;
}
