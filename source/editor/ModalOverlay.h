#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a dialog layer over the whole of its parent and above every sibling. JUCE keeps a normal
// child below the always-on-top ones (the sidechain warning, the knob panels, the logo menu), so
// the layer must be always-on-top itself, and in front of them.
inline void showModalOverlay (juce::Component& parent, juce::Component& overlay)
{
    overlay.setAlwaysOnTop (true);
    overlay.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (overlay);
    overlay.toFront (false);
}
