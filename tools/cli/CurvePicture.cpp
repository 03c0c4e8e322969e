#include "CurvePicture.h"

#include "estimation/EstimationGrid.h"
#include "ui_core/Theme.h"
#include "ui_core/VisualizerStyle.h"
#include "ui_core/WaveformVisualizer.h"

#include "CliSupport.h"

namespace cli
{
namespace
{
// Layout: a title band, the plot square with the y labels on its left and the x labels below.
constexpr int titleTop = 16;
constexpr int plotTop = curvePicturePlotTop;
constexpr int labelColumn = 44;  // left of the plot's panel
constexpr int rightMargin = 20;
constexpr int labelGap = 8;

// The glow keeps a fading history; the plug-in repaints this many times after a change.
constexpr int settlePaints = ui_core::WaveformVisualizer::settleRepaintCount + 1;

void drawLabels (juce::Graphics& g, juce::Rectangle<float> panel, juce::Rectangle<float> plot)
{
    const auto& tones = ui_core::colourTable();
    const auto caption = ui_core::makeStyledFont (ui_core::captionText);
    g.setFont (caption.font);
    const float h = caption.lineHeight;

    // Tick labels at the ends and the centre of each axis.
    const char* const ticks[] = { "-1", "0", "1" };
    for (int i = 0; i < 3; ++i)
    {
        const float t = (float) i / 2.0f;
        g.setColour (tones.neutral[7]);

        const float x = plot.getX() + t * plot.getWidth();
        g.drawText (ticks[i], juce::Rectangle<float> (x - 30.0f, panel.getBottom() + labelGap - 2.0f, 60.0f, h),
                    juce::Justification::centredTop, false);

        const float y = plot.getBottom() - t * plot.getHeight();
        g.drawText (ticks[i], juce::Rectangle<float> (0.0f, y - h / 2.0f, panel.getX() - labelGap, h),
                    juce::Justification::centredRight, false);
    }

    // Axis names beside the tick labels, halfway between the centre and the positive end.
    g.setColour (tones.neutral[5]);
    const float nameX = plot.getX() + 0.75f * plot.getWidth();
    g.drawText ("x  input", juce::Rectangle<float> (nameX - 60.0f, panel.getBottom() + labelGap - 2.0f, 120.0f, h),
                juce::Justification::centredTop, false);

    const float nameY = plot.getY() + 0.25f * plot.getHeight();
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, panel.getX() - labelGap - h / 2.0f, nameY));
    g.drawText ("y  output", juce::Rectangle<float> (panel.getX() - labelGap - h / 2.0f - 60.0f, nameY - h / 2.0f, 120.0f, h),
                juce::Justification::centred, false);
}
} // namespace

std::string renderCurvePicture (const std::vector<double>& table, const juce::String& title, const juce::String& notes,
                                const MeasurementReport& report)
{
    // Fonts and the visualizer's repaint timer want JUCE's GUI side, though no display.
    juce::ScopedJuceInitialiser_GUI gui;
    ui_core::setThemeSettings (ui_core::loadThemeSettings()); // the colours the user sees in the plug-in

    const auto& tones = ui_core::colourTable();
    juce::Image picture (juce::Image::ARGB, curvePictureWidth, curvePictureHeight, true);

    {
        auto plot = std::make_unique<ui_core::WaveformVisualizer>();
        const auto style = ui_core::visualizerStyle();
        plot->setStyle (style);

        // The component's side insets are margins outside the panel; the panel itself is square.
        const int panelSize = curvePictureWidth - labelColumn - rightMargin;
        const auto component = juce::Rectangle<int> (labelColumn - (int) style.insetLeft, plotTop,
                                                     panelSize + (int) (style.insetLeft + style.insetRight),
                                                     panelSize + (int) (style.insetTop + style.insetBottom));
        plot->setBounds (component);

        ui_core::WaveformVisualizer::PointList points;
        points.reserve (table.size());
        for (std::size_t k = 0; k < table.size(); ++k)
            points.emplace_back (estimation::gridX ((int) k), table[k]);
        plot->setPoints (std::move (points));

        juce::Graphics g (picture);
        g.fillAll (tones.neutral[1]);

        // Let the glow settle off-screen, then paint the picture once.
        juce::Image scratch (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        for (int i = 1; i < settlePaints; ++i)
        {
            juce::Graphics sg (scratch);
            plot->paintEntireComponent (sg, true);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (component.getPosition());
            plot->paintEntireComponent (g, true);
        }

        const auto panel = plot->getPanelBounds() + component.getPosition().toFloat();
        const auto area = plot->getPlotArea() + component.getPosition().toFloat();
        drawLabels (g, panel, area);

        const auto heading = ui_core::makeStyledFont (ui_core::titleText);
        g.setFont (heading.font);
        g.setColour (tones.neutral[9]);
        g.drawText (title, juce::Rectangle<float> (panel.getX(), (float) titleTop, panel.getWidth(), heading.lineHeight),
                    juce::Justification::centredLeft, true);

        const auto caption = ui_core::makeStyledFont (ui_core::captionText);
        g.setFont (caption.font);
        g.setColour (tones.neutral[6]);
        const float notesTop = (float) titleTop + heading.lineHeight + 4.0f;
        g.drawText (notes, juce::Rectangle<float> (panel.getX(), notesTop, panel.getWidth(), caption.lineHeight),
                    juce::Justification::centredLeft, true);

        // The verdict, in the colour of its severity; squeezed rather than cut when long.
        if (report.valid)
        {
            g.setColour (report.verdict == Verdict::poor    ? tones.primary[7]
                         : report.verdict == Verdict::check ? tones.secondary[6]
                                                            : tones.neutral[7]);
            const auto verdictArea = juce::Rectangle<float> (panel.getX(), notesTop + caption.lineHeight + 2.0f, panel.getWidth(), caption.lineHeight);
            g.drawFittedText (juce::String::fromUTF8 (verdictLine (report).c_str()), verdictArea.toNearestInt(),
                              juce::Justification::centredLeft, 1, 0.75f);
        }
    }

    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (picture, png))
        throw Failure ("cannot encode the picture");
    return std::string (static_cast<const char*> (png.getData()), png.getDataSize());
}
} // namespace cli
