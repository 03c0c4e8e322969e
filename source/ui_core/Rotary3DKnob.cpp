/*
 * Implements two pieces that work together. SliderTextEntry is an inline number field placed over
 * a slider: a double click opens it, Return or focus loss writes the parsed value as one host
 * gesture, and Escape drops it. The closed field is parked and deleted on a later message-loop
 * turn, guarded by a shared liveness flag. Rotary3DKnob is the slider itself. It keeps hover and
 * drag flags for painting, turns arrow-key steps into gestures, and draws the knob in layers,
 * ending with a backdrop behind any open field.
 */
#include "ui_core/Rotary3DKnob.h"

#include "ui_core/SliderGesture.h"
#include "ui_core/WidgetDrawing.h"

namespace ui_core
{
    namespace
    {
        // An interval at or above this counts as whole-number stepping. The field then shows a
        // rounded integer and accepts 6 characters instead of 8.
        constexpr double integralInterval = 0.999999999;
        // The style's angles start at 3 o'clock, while Path arcs measure clockwise from 12
        // o'clock, so a quarter turn is added. For example, 2.356 + 1.571 = 3.927 rad, which is
        // 7:30.
        constexpr float halfPi = juce::MathConstants<float>::halfPi;
    }

    //==============================================================================================
    SliderTextEntry::SliderTextEntry (juce::Slider& owner) : slider (owner) {}

    // Clears the flag that a pending deferred delete checks, so that callback never touches this
    // object after it is gone.
    SliderTextEntry::~SliderTextEntry()
    {
        *alive = false;
        if (editor != nullptr)
            slider.removeChildComponent (editor.get());
    }

    // A 40 x 20 slider gives w = 50 and h = 24, so the field sits at (-5, -2).
    juce::Rectangle<int> SliderTextEntry::fieldBounds() const
    {
        const auto w = juce::jmax (50, slider.getWidth());
        const auto h = juce::jmax (24, slider.getHeight());
        return { (slider.getWidth() - w) / 2, (slider.getHeight() - h) / 2, w, h };
    }

    void SliderTextEntry::updateBounds()
    {
        if (editor != nullptr)
            editor->setBounds (fieldBounds());
    }

    // Creates a fresh editor as a child of the slider and preselects the current value, so typing
    // replaces it.
    bool SliderTextEntry::tryStart()
    {
        if (active)
            return false;
        active = true;

        editor = std::make_unique<juce::TextEditor>();
        auto* field = editor.get();
        drawing::styleInlineTextField (*field, style.font, style.textColour, style.caretColour);

        const auto integral = slider.getInterval() >= integralInterval;
        field->setInputRestrictions (integral ? 6 : 8, "-0123456789.");

        const auto value = slider.getValue();
        // With an integral interval, 3.6 shows as "4"; otherwise 0.456 shows as "0.46".
        field->setText (integral ? juce::String ((juce::int64) std::llround (value)) : juce::String (value, 2), false);
        field->selectAll();

        field->setBounds (fieldBounds());
        slider.addAndMakeVisible (field);
        // Focus is needed so keys reach the field; losing it later commits through onFocusLost.
        field->grabKeyboardFocus();

        // The framework delivers these after the key or focus event; a field closed in between
        // (so no longer the current one) is ignored.
        field->onReturnKey = [this, field] { if (editor.get() == field) finish (true); };
        field->onEscapeKey = [this, field] { if (editor.get() == field) finish (false); };
        field->onFocusLost = [this, field] { if (editor.get() == field) finish (true); };

        // The repaint lets the knob's paint draw its backdrop behind the new field.
        slider.repaint();
        return true;
    }

    void SliderTextEntry::finish (bool commit)
    {
        // Return and the focus loss that follows removal can both arrive; only the first call
        // acts.
        if (! active || editor == nullptr)
            return;

        // The typed text is parsed against the slider's range and interval. An unchanged value
        // sends no gesture.
        if (commit)
            setValueAsOneGesture (slider, drawing::parseTypedValue (editor->getText(), slider.getMinimum(),
                                                                    slider.getMaximum(), slider.getInterval()));

        // The field may be inside its own callback right now: take it off screen, delete it later.
        slider.removeChildComponent (editor.get());
        // Moving into retired destroys any field retired earlier.
        retired = std::move (editor);
        active = false;

        // Deletion is deferred to the message loop. The weak token fails to lock once this object
        // is destroyed, and the flag catches a destructor already running.
        juce::MessageManager::callAsync ([this, token = std::weak_ptr<bool> (alive)]
        {
            if (auto stillAlive = token.lock(); stillAlive && *stillAlive)
                retired.reset();
        });

        slider.repaint();
    }

    //==============================================================================================
    Rotary3DKnob::Rotary3DKnob()
    {
        // Drag in either direction turns the knob. There is no built-in text box, because the
        // double-click field replaces it. Focus is needed for arrow keys and the focus ring.
        setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setWantsKeyboardFocus (true);
    }

    Rotary3DKnob::~Rotary3DKnob() = default;

    // Equal styles skip the repaint.
    void Rotary3DKnob::setStyle (const KnobStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    void Rotary3DKnob::mouseEnter (const juce::MouseEvent& e)
    {
        hovered = true;
        juce::Slider::mouseEnter (e);
        repaint();
    }

    void Rotary3DKnob::mouseExit (const juce::MouseEvent& e)
    {
        hovered = false;
        juce::Slider::mouseExit (e);
        repaint();
    }

    // While the field is open, a press does not start a drag.
    void Rotary3DKnob::mouseDown (const juce::MouseEvent& e)
    {
        if (textEntry.isActive())
            return;

        dragging = true;
        juce::Slider::mouseDown (e);
        repaint();
    }

    // The drag flag is cleared even when mouseDown ignored the press.
    void Rotary3DKnob::mouseUp (const juce::MouseEvent& e)
    {
        dragging = false;
        juce::Slider::mouseUp (e);
        repaint();
    }

    bool Rotary3DKnob::keyPressed (const juce::KeyPress& key)
    {
        // The framework's slider steps its value on arrow keys without a drag notification, so a
        // host would hear no gesture: each press is made one.
        const auto isStep = ! key.getModifiers().isAnyModifierKeyDown()
                         && (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
                             || key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey));
        // Keys with modifiers and non-arrow keys go to the base slider unchanged.
        if (! isStep)
            return juce::Slider::keyPressed (key);

        // The gesture begins before the base class steps the value and ends when this scope
        // closes, after the result is known.
        const ScopedDragNotification gesture (*this);
        return juce::Slider::keyPressed (key);
    }

    void Rotary3DKnob::mouseDoubleClick (const juce::MouseEvent&)
    {
        // Does nothing when a field is already open.
        textEntry.tryStart();
    }

    void Rotary3DKnob::resized()
    {
        juce::Slider::resized();
        // Keeps the open field centred after a size change.
        textEntry.updateBounds();
    }

    void Rotary3DKnob::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        const auto m = juce::jmin (w, h);
        // A zero or negative size draws nothing.
        if (m <= 0.0f)
            return;

        const auto cx = w * 0.5f;
        const auto cy = h * 0.5f;
        // For a 100 x 80 knob: m = 80, R = 28.8, and with trackThickness 3 the arc radius is 40 -
        // 1.5 = 38.5.
        const auto R = 0.36f * m;
        const auto arcRadius = m * 0.5f - style.trackThickness * 0.5f;
        // Knobs 60 px or smaller get a thinner rim and a narrower pointer.
        const auto small = m <= 60.0f;
        const juce::Rectangle<float> body (cx - R, cy - R, 2.0f * R, 2.0f * R);

        const auto minimum = getMinimum();
        const auto maximum = getMaximum();
        // p is the value's position in the range, clamped to 0..1. An empty range yields 0.
        const auto p = maximum > minimum ? (float) juce::jlimit (0.0, 1.0, (getValue() - minimum) / (maximum - minimum)) : 0.0f;

        const auto start = style.startAngle + halfPi;
        const auto end = style.endAngle + halfPi;
        const auto pointerAngle = start + p * (end - start);

        const juce::PathStrokeType arcStroke (style.trackThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        // 1. Track.
        if (arcRadius > 0.0f)
        {
            juce::Path track;
            track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, start, end, true);
            // A zero-alpha track colour falls back to a darkened grey.
            g.setColour (style.trackColour.getAlpha() != 0 ? style.trackColour
                                                           : juce::Colours::grey.darker (0.3f));
            g.strokePath (track, arcStroke);

            // 2. Value arc (nothing at the minimum: a zero-length arc would still leave a round cap).
            if (p > 0.0f)
            {
                juce::Path value;
                value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, start, pointerAngle, true);
                g.setColour (style.valueArcColour.getAlpha() != 0 ? style.valueArcColour : style.accentColour);
                g.strokePath (value, arcStroke);
            }
        }

        // 3. Body.
        juce::Path bodyPath;
        bodyPath.addEllipse (body);
        g.setColour (style.bodyColour);
        g.fillPath (bodyPath);

        {
            // Clips to the circle so the two gradient fills shade only the body.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bodyPath);

            // 4. Shading towards the bottom, 5. light from the top.
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 20), cx, cy + 0.6f * R,
                                                     juce::Colours::transparentBlack, cx, cy - 0.3f * R, false));
            g.fillRect (body);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 15), cx, cy - 0.7f * R,
                                                     juce::Colours::white.withAlpha ((juce::uint8) 0), cx, cy + 0.2f * R, false));
            g.fillRect (body);
        }

        // 6. Rim.
        const auto rimWidth = small ? 0.8f : 1.0f;
        // The rim brightens while hovered or dragged.
        const auto rimAlpha = (hovered || dragging) ? 0.2f : 0.12f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (rimAlpha), cx - 0.5f * R, cy - 0.6f * R,
                                                 juce::Colours::white.withAlpha (0.0f), cx + 0.6f * R, cy + 0.5f * R, false));
        g.drawEllipse (body.reduced (rimWidth * 0.5f), rimWidth);

        // 7. Pointer, with its shadow and highlight edge.
        if (isEnabled())
        {
            // With pointerWidth 2, gw is 4, or 3 when small. It is then raised to at least 2, or
            // else capped at R/2.
            auto gw = style.pointerWidth * (small ? 1.5f : 2.0f);
            gw = gw < 2.0f ? 2.0f : juce::jmin (gw, R * 0.5f);

            juce::Path pointer;
            // The pointer is built pointing to 12 o'clock from 0.92R to 0.30R from the centre,
            // then rotated about the centre to the arc's end angle.
            pointer.addRoundedRectangle (cx - gw * 0.5f, cy - 0.92f * R, gw, 0.62f * R, gw * 0.5f);
            pointer.applyTransform (juce::AffineTransform::rotation (pointerAngle, cx, cy));

            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bodyPath);
            // Shadow first (offset down-right), then the accent fill, then a faint highlight
            // offset up-left, all clipped to the body.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 46));
            g.fillPath (pointer, juce::AffineTransform::translation (0.5f, 0.8f));
            g.setColour (style.accentColour);
            g.fillPath (pointer);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 38));
            g.fillPath (pointer, juce::AffineTransform::translation (-0.5f, -0.5f));
        }

        // 8. Hover wash.
        if (dragging || hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (dragging ? 0.06f : 0.04f));
            g.fillPath (bodyPath);
        }

        // 9. Focus ring.
        if (style.showFocusRing && hasKeyboardFocus (true))
        {
            juce::Path ring, dashed;
            ring.addEllipse (body.expanded (3.0f));
            const float dashes[] = { 4.0f, 4.0f };
            juce::PathStrokeType (2.0f).createDashedStroke (dashed, ring, dashes, 2);
            g.setColour (style.accentColour.withAlpha ((juce::uint8) 153));
            g.fillPath (dashed);
        }

        // 10. Backdrop behind the open text field.
        if (auto* field = textEntry.getEditor())
        {
            g.setColour (textEntry.style.backdropColour);
            g.fillRoundedRectangle (field->getBounds().toFloat().expanded (2.0f), textEntry.style.backdropCornerRadius);
        }
    }
}
