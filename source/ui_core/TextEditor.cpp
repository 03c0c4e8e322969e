/*
 * Wraps the framework text editor so a style record drives its fonts, colours, indents and modes,
 * and adds callbacks for some keys and for focus loss. applyStyle pushes the whole record at once.
 * It runs in the constructor with the default style and again whenever setStyle gets a different
 * record. A colour or font is applied both as the editor's default and to any text already
 * present, so existing text changes too.
 */
#include "ui_core/TextEditor.h"

#include "ui_core/Theme.h"

namespace ui_core
{
    namespace
    {
        // Walks the whole subtree depth first and recolours the thumb of every ScrollBar found at
        // any depth.
        void setScrollbarColours (juce::Component& component, juce::Colour colour)
        {
            for (auto* child : component.getChildren())
            {
                if (auto* scrollBar = dynamic_cast<juce::ScrollBar*> (child))
                    scrollBar->setColour (juce::ScrollBar::thumbColourId, colour);
                setScrollbarColours (*child, colour);
            }
        }
    }

    // A password character of 0 means the text is shown unmasked.
    TextEditor::TextEditor (const juce::String& name) : juce::TextEditor (name, 0)
    {
        applyStyle();
    }

    void TextEditor::setStyle (const TextEditorStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        applyStyle();
    }

    void TextEditor::applyStyle()
    {
        setFont (style.font);
        // setFont only affects text typed later, so existing text is changed separately.
        applyFontToAllText (style.font);

        const juce::Justification wanted (style.justification);
        if (getJustificationType() != wanted)
            setJustification (wanted); // re-lays out and repaints

        setColour (juce::CaretComponent::caretColourId, style.caretColour);
        setColour (textColourId, style.textColour);
        // The same split applies to the text colour: the default colour for new text, plus a
        // recolour of the current text.
        applyColourToAllText (style.textColour);
        setColour (backgroundColourId, withAlpha (style.backgroundColour, style.backgroundAlpha));
        setColour (highlightColourId, withAlpha (style.highlightColour, style.highlightAlpha));
        setColour (outlineColourId, withAlpha (style.outlineColour, style.outlineAlpha));
        setColour (focusedOutlineColourId, withAlpha (style.focusedOutlineColour, style.focusedOutlineAlpha));
        setColour (shadowColourId, withAlpha (style.shadowColour, style.shadowAlpha));
        // The editor's own thumb colour serves scrollbars it creates later, and the recursive call
        // recolours those that already exist.
        setColour (juce::ScrollBar::thumbColourId, style.scrollbarColour);
        setScrollbarColours (*this, style.scrollbarColour);

        // The wrap flag follows the multi-line flag, so a multi-line field always wraps.
        setMultiLine (style.multiLine, style.multiLine);
        setReadOnly (style.readOnly);

        // Indents are set only when they differ from the current ones.
        if (getLeftIndent() != style.indentX || getTopIndent() != style.indentY)
            setIndents (style.indentX, style.indentY);

        repaint();
    }

    bool TextEditor::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        // Any held shift, ctrl or alt sends the key straight to the framework, so combinations
        // such as shift and Return keep their normal editing behaviour.
        const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

        if (plain)
        {
            const auto code = key.getKeyCode();
            // Returns whether a callback ran. A key is consumed only when its callback is set, so
            // Return with no onEnter still reaches the framework's handling.
            const auto call = [] (const std::function<void()>& callback)
            {
                if (callback == nullptr)
                    return false;
                callback();
                return true;
            };

            if (code == juce::KeyPress::returnKey    && call (onEnter))     return true;
            if (code == juce::KeyPress::escapeKey    && call (onEscape))    return true;
            if (code == juce::KeyPress::upKey        && call (onArrowUp))   return true;
            if (code == juce::KeyPress::downKey      && call (onArrowDown)) return true;
        }

        return juce::TextEditor::keyPressed (key);
    }

    void TextEditor::focusLost (FocusChangeType cause)
    {
        // The framework's handling runs before onFocusOut, so the callback sees the editor's state
        // after focus loss.
        juce::TextEditor::focusLost (cause);

        if (onFocusOut != nullptr)
            onFocusOut();
    }
}
