/*
 * Implements NumberBox on top of Slider. Vertical drags move the value through the slider's
 * proportion mapping, and a click without movement swaps in a TextEditor child whose text is
 * parsed back on commit. The hovered, dragging and editing flags steer both input handling and
 * paint's choice of colours. A drag holds a ScopedDragNotification from its first real movement
 * until mouseUp. A finished editor moves to retiredField and is destroyed later on the message
 * loop, guarded by the shared alive flag that the destructor clears.
 */
#include "ui_core/NumberBox.h"

#include "ui_core/SliderGesture.h"
#include "ui_core/Theme.h"
#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    namespace
    {
        // An interval at or above this counts as whole numbers, so a step stored as slightly under
        // 1 still gives integer text.
        constexpr double integralInterval = 0.999999999;
        // Pixels of vertical movement before a press becomes a drag.
        constexpr int dragThreshold = 3;
    }

    NumberBox::NumberBox (const juce::String& captionToShow) : caption (captionToShow)
    {
        setSliderStyle (juce::Slider::LinearVertical);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        setRange (0.0, 1024.0, 1.0);
        setValue (0.0, juce::dontSendNotification);
        setSize (80, 40);
    }

    // Clearing the alive flag makes any queued cleanup lambda skip this object.
    NumberBox::~NumberBox()
    {
        *alive = false;
        if (textField != nullptr)
            removeChildComponent (textField.get());
    }

    void NumberBox::setStyle (const NumberBoxStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        suffix = style.suffix;
        resized();
        repaint();
    }

    juce::String NumberBox::getDisplayText() const
    {
        const auto v = getValue();
        // Example: value 3.6 with interval 1 gives "4 samples" under the default suffix.
        if (getInterval() >= integralInterval)
            return juce::String ((juce::int64) std::llround (v)) + suffix;

        const auto magnitude = std::abs (v);
        auto decimals = 1;
        // Small magnitudes get more decimals so the first significant digit shows. For 0.05, log10
        // is -1.3, its floor is -2, and 1 - (-2) = 3 decimals, giving "0.050". Zero and magnitudes
        // of 1 or more use one decimal, and the count is clamped to 1..9.
        if (magnitude > 0.0 && magnitude < 1.0)
            decimals = juce::jlimit (1, 9, 1 - (int) std::floor (std::log10 (magnitude)));
        return juce::String (v, decimals) + suffix;
    }

    //==============================================================================================
    void NumberBox::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void NumberBox::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void NumberBox::mouseDown (const juce::MouseEvent& e)
    {
        if (! isEnabled() || editing)
            return;

        dragStartY = e.getPosition().y;
        dragStartValue = getValue();
        dragging = false;
        // Shift held at the press selects fine mode for this drag.
        fineMode = e.mods.isShiftDown();
        repaint();
    }

    void NumberBox::mouseDrag (const juce::MouseEvent& e)
    {
        if (editing || ! isEnabled())
            return;

        const auto y = e.getPosition().y;

        // A change of shift mid-drag starts again from here, so the value never jumps.
        if (dragging && e.mods.isShiftDown() != fineMode)
        {
            dragStartY = y;
            dragStartValue = getValue();
            fineMode = e.mods.isShiftDown();
        }

        // dy is positive when the mouse moves up, so moving up raises the value.
        const auto dy = dragStartY - y;

        if (! dragging)
        {
            // Below 3 pixels nothing changes and the press stays undragged.
            if (std::abs (dy) < dragThreshold)
                return;
            dragging = true;
            // One drag is one host gesture; its changes are sent at once so all land inside it.
            dragGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
            repaint();
        }

        // At the default sensitivity of 4, the full range takes 400 pixels, and shift makes it
        // 4000. Example on an unskewed range of 0 to 1024 from 0: 40 pixels up gives p = 0.1 and
        // value 102.4, which snaps to 102.
        const auto sensitivity = (double) style.dragSensitivity * (fineMode ? 10.0 : 1.0);
        const auto minimum = getMinimum();
        const auto maximum = getMaximum();

        auto v = dragStartValue;
        if (maximum > minimum && sensitivity > 0.0)
        {
            const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (dragStartValue) + (double) dy / (sensitivity * 100.0));
            v = proportionOfLengthToValue (p);
        }

        // jmax keeps the clamp valid if maximum is below minimum, and the value is then snapped to
        // the interval.
        v = juce::jlimit (minimum, juce::jmax (minimum, maximum), v);
        if (getInterval() > 0.0)
            v = std::round (v / getInterval()) * getInterval();

        // The value is sent synchronously so listeners see each change while the drag notification
        // is still open.
        setValue (v, juce::sendNotificationSync);
    }

    void NumberBox::mouseUp (const juce::MouseEvent& e)
    {
        // The drag notification ends on every release, before any early return.
        dragGesture.reset();

        if (editing)
            return;

        // A plain click (no drag, no movement) types a value instead.
        if (isEnabled() && ! dragging && ! e.mouseWasDraggedSinceMouseDown())
            startTextEditing();

        dragging = false;
        repaint();
    }

    void NumberBox::mouseDoubleClick (const juce::MouseEvent&)
    {
        if (! editing && isEnabled())
            startTextEditing();
    }

    void NumberBox::enablementChanged() { repaint(); }
    void NumberBox::valueChanged() { repaint(); }

    //==============================================================================================
    juce::Rectangle<int> NumberBox::textFieldBounds() const
    {
        return { style.insetX, style.insetY,
                 juce::jmax (0, getWidth() - 2 * style.insetX),
                 juce::jmax (0, getHeight() - 2 * style.insetY) };
    }

    void NumberBox::startTextEditing()
    {
        if (editing)
            return;
        editing = true;

        textField = std::make_unique<juce::TextEditor>();
        auto* field = textField.get();
        drawing::styleInlineTextField (*field, style.valueFont, style.editorTextColour, style.editorTextColour);

        const auto fractional = getInterval() < integralInterval;
        const auto negative = getMinimum() < 0.0;
        // The length limit is 5 characters, plus 2 for a fractional range and 1 for a negative
        // one. The minus sign is accepted only when the minimum is below zero.
        field->setInputRestrictions (5 + (fractional ? 2 : 0) + (negative ? 1 : 0),
                                     negative ? "0123456789.-" : "0123456789.");

        const auto v = getValue();
        // Fractional values start with two decimals; others are rounded to an integer.
        field->setText (fractional ? juce::String (v, 2) : juce::String ((juce::int64) std::llround (v)), false);
        field->selectAll();

        field->setBounds (textFieldBounds());
        addAndMakeVisible (field);
        field->grabKeyboardFocus();

        // Each callback first checks that this editor is still the current one, so a late call
        // from a retired editor does nothing.
        field->onReturnKey = [this, field] { if (textField.get() == field) finishTextEditing (true); };
        field->onFocusLost = [this, field] { if (textField.get() == field) finishTextEditing (true); };
        field->onEscapeKey = [this, field] { if (textField.get() == field) finishTextEditing (false); };

        repaint();
    }

    void NumberBox::finishTextEditing (bool commit)
    {
        if (! editing || textField == nullptr)
            return;

        // The typed text is parsed against range and interval and set as a single gesture.
        if (commit)
            setValueAsOneGesture (*this, drawing::parseTypedValue (textField->getText(), getMinimum(), getMaximum(),
                                                                   getInterval()));

        removeChildComponent (textField.get());
        // The editor is kept alive rather than destroyed, because this can run inside one of its
        // own callbacks.
        retiredField = std::move (textField);
        editing = false;

        juce::MessageManager::callAsync ([this, token = std::weak_ptr<bool> (alive)]
        {
            if (auto stillAlive = token.lock(); stillAlive && *stillAlive)
                retiredField.reset();
        });

        repaint();
    }

    void NumberBox::resized()
    {
        juce::Slider::resized();
        if (textField != nullptr)
            textField->setBounds (textFieldBounds());
    }

    //==============================================================================================
    void NumberBox::paint (juce::Graphics& g)
    {
        const auto enabled = isEnabled();
        const auto f = enabled ? 1.0f : 0.4f;

        juce::Colour background, border;
        // Precedence is editing, then dragging, then hovered; a disabled box always gets the
        // normal colours.
        if (enabled && editing)       { background = withAlpha (style.backgroundEditing, style.backgroundEditingAlpha);
                                        border = withAlpha (style.borderEditing, style.borderEditingAlpha); }
        else if (enabled && dragging) { background = withAlpha (style.backgroundDrag, style.backgroundDragAlpha);
                                        border = withAlpha (style.borderActive, style.borderActiveAlpha); }
        else if (enabled && hovered)  { background = withAlpha (style.backgroundHover, style.backgroundHoverAlpha);
                                        border = withAlpha (style.borderActive, style.borderActiveAlpha); }
        else                          { background = withAlpha (style.backgroundNormal, style.backgroundNormalAlpha);
                                        border = withAlpha (style.borderNormal, style.borderNormalAlpha); }

        const auto bounds = getLocalBounds().toFloat();
        if (background.getAlpha() > 0)
        {
            g.setColour (background);
            g.fillRoundedRectangle (bounds, style.cornerRadius);
        }
        if (border.getAlpha() > 0)
        {
            g.setColour (border);
            g.drawRoundedRectangle (bounds.reduced (style.borderThickness * 0.5f), style.cornerRadius, style.borderThickness);
        }

        // While editing, the text field shows the value, so caption and value are not drawn.
        if (editing)
            return;

        drawing::drawCaptionAndValue (g, style, getWidth(), getHeight(), caption, getDisplayText(), f);
    }
}
