/*
 * Lays out and paints the update dialog and the overlay that holds it. The dialog's setters store
 * text and recompute its height from text wrapped at a fixed width, keeping the width at 380; the
 * overlay centres the dialog when resized and treats a click outside it as closing. Buttons only
 * report through onClose and onDownload, leaving what closing or downloading does to the owner.
 */
#include "update/UpdateCheckOverlay.h"

#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"

namespace
{
    constexpr int contentInset = 24;
    // The fixed dialog width less contentInset on both sides: 380 - 2 * 24 = 332.
    constexpr float textWidth = 332.0f;

    juce::Font titleFont() { return ui_core::makeStyledFont (ui_core::titleText).font.withHeight (19.26f); }
    juce::Font captionFont() { return ui_core::makeStyledFont (ui_core::captionText).font.withHeight (14.98f); }

    juce::TextLayout wrapped (const juce::String& text, float width)
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::topLeft);
        attributed.setLineSpacing (1.2f);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.append (text, captionFont(), ui_core::neutralTone (5));
        juce::TextLayout layout;
        layout.createLayout (attributed, width);
        return layout;
    }

    int titleHeight()
    {
        return (int) std::ceil (titleFont().getHeight());
    }

    juce::String bullet (const juce::String& change)
    {
        // Prefixes one marker character and a space; updateSize and paint both wrap this same
        // text, so their heights agree.
        return juce::String::charToString ((juce::juce_wchar) 0x2022) + " " + change;
    }
}

UpdateCheckDialog::UpdateCheckDialog()
{
    closeButton.setText ("Close");
    downloadButton.setText ("Download");
    closeButton.setStyle (ui_core::dialogButtonStyle());
    downloadButton.setStyle (ui_core::dialogButtonStyle());
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    downloadButton.onClick = [this]
    {
        if (onDownload)
            onDownload (downloadUrl);
    };
    addAndMakeVisible (closeButton);
    // Hidden until setDownloadUrl receives a non-empty address.
    addChildComponent (downloadButton);
    setSize (380, 160);
}

UpdateCheckDialog::~UpdateCheckDialog() = default;

void UpdateCheckDialog::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    updateSize();
    repaint();
}

void UpdateCheckDialog::setMessage (const juce::String& newMessage)
{
    message = newMessage;
    updateSize();
    repaint();
}

void UpdateCheckDialog::setChanges (const juce::StringArray& newChanges)
{
    changes = newChanges;
    updateSize();
    repaint();
}

void UpdateCheckDialog::setDownloadUrl (const juce::String& url)
{
    downloadUrl = url;
    downloadButton.setVisible (url.isNotEmpty());
    // The size does not change here, so resized is called directly to place or drop the Download
    // button.
    resized();
}

void UpdateCheckDialog::updateSize()
{
    const int small = ui_core::spacingTokens()[6];  // 4
    const int medium = ui_core::spacingTokens()[7]; // 8

    // Example: a title height of ceil(19.26) = 20 with no message or changes gives body 68 and a
    // dialog 8 + 8 + 68 + 28 = 112 high.
    int body = titleHeight() + 48;
    if (message.isNotEmpty())
        body += (int) std::ceil (wrapped (message, textWidth).getHeight());

    int extra = 0;
    if (! changes.isEmpty())
    {
        extra += small;
        for (const auto& change : changes)
            extra += (int) std::ceil (wrapped (bullet (change), textWidth).getHeight()) + 2;
    }

    setSize (380, medium + medium + body + extra + 28);
}

void UpdateCheckDialog::resized()
{
    const auto content = getLocalBounds().reduced (contentInset);
    const int rowHeight = juce::jmin (28, juce::jmax (0, content.getHeight()));
    // The bottom 28 pixels of the content hold the buttons, or the whole content when it is
    // shorter.
    auto row = content.withTop (content.getBottom() - rowHeight).withHeight (rowHeight);

    int right = row.getRight();
    if (downloadButton.isVisible())
    {
        const int w = juce::jmin (110, juce::jmax (0, row.getWidth()));
        downloadButton.setBounds (right - w, row.getY(), w, rowHeight);
        // Close sits 4 pixels left of Download when Download shows, otherwise at the right edge.
        right -= w + 4;
    }
    const int closeWidth = juce::jmin (70, juce::jmax (0, right - row.getX()));
    closeButton.setBounds (right - closeWidth, row.getY(), closeWidth, rowHeight);
}

void UpdateCheckDialog::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (ui_core::neutralTone (1));
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (ui_core::neutralTone (2));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);

    auto content = getLocalBounds().reduced (contentInset);
    const int width = juce::jmax (0, content.getWidth());
    int y = content.getY();
    // Every vertical step is clamped by what is left, so y never moves past the content's bottom.
    auto remaining = [&] { return juce::jmax (0, content.getBottom() - y); };

    const int th = juce::jmin (titleHeight(), remaining());
    g.setColour (ui_core::neutralTone (8));
    g.setFont (titleFont());
    g.drawText (title, content.getX(), y, width, th, juce::Justification::centredLeft, true);
    y += th;
    y += juce::jmin (8, remaining());

    auto drawParagraph = [&] (const juce::String& text)
    {
        // Wrapped at the painted width, which equals textWidth while the dialog keeps its 380
        // width.
        auto layout = wrapped (text, (float) width);
        const int h = juce::jmin ((int) std::ceil (layout.getHeight()), remaining());
        layout.draw (g, juce::Rectangle<float> ((float) content.getX(), (float) y, (float) width, (float) h));
        y += h;
    };

    if (message.isNotEmpty())
        drawParagraph (message);

    if (! changes.isEmpty())
    {
        y += juce::jmin (4, remaining());
        for (const auto& change : changes)
        {
            drawParagraph (bullet (change));
            y += juce::jmin (2, remaining());
        }
    }
}

UpdateCheckOverlay::UpdateCheckOverlay()
{
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (dialog);
}

void UpdateCheckOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Clicks inside the dialog's bounds are ignored here; any other click on the overlay calls
    // onClose when a handler is set.
    if (! dialog.getBounds().contains (e.getPosition()) && dialog.onClose)
        dialog.onClose();
}

void UpdateCheckOverlay::resized()
{
    // Keeps the dialog's current size and only re-centres it; 380 by 160 is used while it has no
    // size yet.
    if (dialog.getWidth() > 0 && dialog.getHeight() > 0)
        dialog.centreWithSize (dialog.getWidth(), dialog.getHeight());
    else
        dialog.centreWithSize (380, 160);
}
