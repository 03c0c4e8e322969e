#include "ui_core/DisplayStyle.h"

#include "ui_core/Theme.h"
#include "ui_core/WidgetDrawing.h"

namespace ui_core
{
    juce::Path makeTabShape (juce::Rectangle<float> b, float cornerRadius, bool roundTop, bool roundBottom)
    {
        const auto rx = juce::jmax (0.0f, juce::jmin (cornerRadius, b.getWidth() * 0.5f));
        const auto ry = juce::jmax (0.0f, juce::jmin (cornerRadius, b.getHeight() * 0.5f));
        constexpr float k = 0.45f;

        const auto x0 = b.getX(), y0 = b.getY(), x1 = b.getRight(), y1 = b.getBottom();
        const auto top = roundTop && rx > 0.0f && ry > 0.0f;
        const auto bottom = roundBottom && rx > 0.0f && ry > 0.0f;

        juce::Path p;

        if (top)
        {
            p.startNewSubPath (x0 + rx, y0);
            p.lineTo (x1 - rx, y0);
            p.cubicTo (x1 - rx * k, y0, x1, y0 + ry * k, x1, y0 + ry);
        }
        else
        {
            p.startNewSubPath (x0, y0);
            p.lineTo (x1, y0);
        }

        if (bottom)
        {
            p.lineTo (x1, y1 - ry);
            p.cubicTo (x1, y1 - ry * k, x1 - rx * k, y1, x1 - rx, y1);
            p.lineTo (x0 + rx, y1);
            p.cubicTo (x0 + rx * k, y1, x0, y1 - ry * k, x0, y1 - ry);
        }
        else
        {
            p.lineTo (x1, y1);
            p.lineTo (x0, y1);
        }

        if (top)
        {
            p.lineTo (x0, y0 + ry);
            p.cubicTo (x0, y0 + ry * k, x0 + rx * k, y0, x0 + rx, y0);
        }

        p.closeSubPath();
        return p;
    }

    namespace display_detail
    {
        TabBehaviour::TabBehaviour (juce::Component& tab,
                                    const std::function<void()>& onHoverStart, const std::function<void()>& onHoverEnd,
                                    const std::function<bool()>& keepActiveA, const std::function<bool()>& keepActiveB)
            : owner (tab), hoverStart (onHoverStart), hoverEnd (onHoverEnd), keepA (keepActiveA), keepB (keepActiveB)
        {
        }

        TabBehaviour::~TabBehaviour() { stopTimer(); }

        void TabBehaviour::setStyle (const DisplayStyle& newStyle)
        {
            if (newStyle == style)
                return;

            style = newStyle;
            owner.repaint();
        }

        void TabBehaviour::clearActive()
        {
            if (! activity.active)
                return;

            activity.active = false;
            owner.repaint();
        }

        void TabBehaviour::mouseEnter()
        {
            if (! owner.isEnabled())
                return;

            activity.hovered = true;
            owner.repaint();
            startTimer (100);
            tick();
        }

        void TabBehaviour::mouseExit()
        {
            activity.hovered = false;
            owner.repaint();
        }

        void TabBehaviour::setPressed (bool isDown)
        {
            activity.pressed = isDown;
            owner.repaint();
        }

        void TabBehaviour::tick()
        {
            // The hover flag is kept by the tab's own enter/exit events; the pointer position covers
            // a pointer that rests on the tab without having entered it.
            const auto inside = activity.hovered || owner.getLocalBounds().contains (owner.getMouseXYRelative());
            const auto a = keepA != nullptr && keepA();
            const auto b = keepB != nullptr && keepB();

            if (inside || a || b)
            {
                if (activity.active)
                    return;

                activity.active = true;
                if (hoverStart != nullptr)
                    hoverStart();
                owner.repaint();
                return;
            }

            if (! activity.active)
                return;

            activity.active = false;
            if (hoverEnd != nullptr)
                hoverEnd();
            owner.repaint();
        }

        Rows TabBehaviour::rows() const
        {
            const auto w = juce::jmax (0, owner.getWidth() - 2 * style.insetX);
            const auto h = juce::jmax (0, owner.getHeight() - 2 * style.insetY);
            const auto hc = h / 2;
            const auto gap = juce::jmin (h - hc, 2);
            return { { style.insetX, style.insetY, w, hc },
                     { style.insetX, style.insetY + hc + gap, w, h - hc - gap } };
        }

        float TabBehaviour::paintTab (juce::Graphics& g) const
        {
            const auto shape = makeTabShape (owner.getLocalBounds().toFloat(), style.cornerRadius, false, true);
            const auto enabled = owner.isEnabled();

            auto fill = withAlpha (style.background, style.backgroundAlpha);
            if (enabled)
            {
                if (activity.pressed)
                    fill = withAlpha (style.pressedBackground, style.pressedBackgroundAlpha);
                else if (activity.hovered || activity.active)
                    fill = withAlpha (style.hoverBackground, style.hoverBackgroundAlpha);
            }

            g.setColour (fill);
            g.fillPath (shape);

            if (enabled && (activity.hovered || activity.active))
            {
                g.setColour (withAlpha (style.hoverBorder, style.hoverBorderAlpha));
                g.strokePath (shape, juce::PathStrokeType (style.borderThickness));
            }

            return enabled ? 1.0f : 0.4f;
        }

        void RepaintOnMessageThread::request()
        {
            // Parameter notifications may come from the audio thread, where a component must not
            // be touched; the async updater's message is preallocated, so posting it is cheap.
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                cancelPendingUpdate();
                owner.repaint();
            }
            else
            {
                triggerAsyncUpdate();
            }
        }

        ParameterWatch::ParameterWatch (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds,
                                        juce::Component& tab, Receiver receiver)
            : parameters (state), ids (parameterIds), receive (std::move (receiver)), repainter (tab)
        {
            for (const auto& id : ids)
            {
                const auto* raw = parameters.getRawParameterValue (id);
                receive (id, raw != nullptr ? raw->load() : 0.0f);
                parameters.addParameterListener (id, this);
            }
        }

        ParameterWatch::~ParameterWatch()
        {
            for (const auto& id : ids)
                parameters.removeParameterListener (id, this);
        }

        void ParameterWatch::parameterChanged (const juce::String& parameterID, float newValue)
        {
            receive (parameterID, newValue);
            repainter.request();
        }
    }
}
