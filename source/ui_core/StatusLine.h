#pragma once

#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace ui_core
{
    // How a status reads: a plain note, or a verdict that is good, asks for a check, or is bad.
    enum class StatusSeverity
    {
        neutral,
        good,
        warning,
        error
    };

    struct StatusLineStyle
    {
        juce::Font font;
        juce::Font leadFont;                 // the lead word ("Good.")
        juce::Colour text { juce::Colours::lightgrey };
        // The dot and the lead word, per severity (neutral, good, warning, error).
        std::array<juce::Colour, 4> severityColours { juce::Colours::grey, juce::Colours::green,
                                                      juce::Colours::orange, juce::Colours::red };
        int insetX = 16;
        float dotSize = 6.0f;
        int gap = 8;                         // between dot, text and action
        TextButtonStyle action;

        bool operator== (const StatusLineStyle&) const noexcept;
        bool operator!= (const StatusLineStyle& other) const noexcept { return ! operator== (other); }
    };

    // One line of status: a dot and a lead word in the severity's colour, the text (cut with an
    // ellipsis when too long), and an optional action button at the right end. It reports hover
    // so that its owner can show the details beside it.
    class StatusLine : public juce::Component
    {
    public:
        StatusLine();
        ~StatusLine() override;

        void setStyle (const StatusLineStyle& newStyle);
        const StatusLineStyle& getStyle() const noexcept { return style; }

        // Repaints only when something changed.
        void showStatus (const juce::String& text, StatusSeverity severity, const juce::String& lead = {});
        void clear() { showStatus ({}, StatusSeverity::neutral); }

        // The action offered at the right end; an empty label takes it away.
        void setAction (const juce::String& label);
        std::function<void()> onAction;

        // Called with true when the pointer comes onto the line (or its action), false when it leaves.
        std::function<void (bool)> onHoverChanged;

        const juce::String& getText() const noexcept { return text; }
        const juce::String& getLead() const noexcept { return lead; }
        StatusSeverity getSeverity() const noexcept { return severity; }
        juce::String getActionLabel() const { return actionButton.isVisible() ? actionButton.getText() : juce::String(); }
        TextButton& getActionButton() noexcept { return actionButton; }
        bool isHovered() const noexcept { return hovered; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void visibilityChanged() override;

    private:
        void setHovered (bool);

        StatusLineStyle style;
        juce::String text, lead;
        StatusSeverity severity = StatusSeverity::neutral;
        TextButton actionButton { "statusAction" };
        bool hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
    };
}
