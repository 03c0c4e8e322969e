/*
 * Builds the waveform plot's style from the current theme. Only the glow switch and strength come
 * from the theme settings; every colour is picked from the tone ramps by index, and all other
 * fields are fixed numbers. The result is a snapshot, so a later theme change is not reflected
 * until it is built again.
 */
#include "VisualizerStyle.h"

#include "Theme.h"

namespace ui_core
{
    WaveformVisualizerStyle visualizerStyle()
    {
        const auto& tones = colourTable();
        const auto theme = getThemeSettings();

        WaveformVisualizerStyle s;
        s.backgroundColour = tones.neutral[0];
        s.traceColour = tones.primary[6];
        s.traceWidth = 2.0f;
        s.glowEnabled = theme.glowEnabled;
        s.glowIntensity = theme.glowIntensity;
        s.glowWidthScale = 1.0f;
        s.glowInnerAlpha = 0.8f;
        s.glowBaseWidth = 1.0f;
        s.glowOuterAlpha = 0.1f;
        s.glowMaxWidth = 24.0f;
        s.coreColour = tones.primary[10];
        s.coreWidth = 1.0f;
        s.secondTraceColour = tones.secondary[7];
        s.secondCoreColour = tones.secondary[10];
        s.secondTraceWidth = 1.75f;
        s.secondTraceAlpha = 0.7f;
        s.insetLeft = 8.0f;
        s.insetRight = 8.0f;
        s.insetTop = 0.0f;
        s.insetBottom = 0.0f;
        s.gridEnabled = true;
        s.minorLineColour = tones.neutral[4];
        s.minorLineAlpha = 0.05f;
        // drawGrid counts lines from the centre line, so with 2 every second line on either side
        // is drawn as a major line.
        s.majorLineEvery = 2;
        s.majorLineColour = tones.neutral[4];
        s.majorLineAlpha = 0.1f;
        s.centreLineColour = tones.neutral[4];
        s.centreLineAlpha = 0.15f;
        s.cornerRadius = 6.0f;
        s.marginFadeEnabled = true;
        s.marginFadeColour = tones.neutral[1];
        s.vignetteEnabled = true;
        s.vignetteWidth = 8.0f;
        s.vignetteAlpha = 0.5f;
        return s;
    }
}
