#pragma once

#include "WaveformVisualizer.h"

namespace ui_core
{
    // The editor's look for the main plot, built from the current theme (glow switch and strength
    // included). Build it again after every theme change and push it with setStyle.
    WaveformVisualizerStyle visualizerStyle();
}
