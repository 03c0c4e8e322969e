// Widget gallery: renders every widget of the kit in each of its states, the panels and the plot,
// once with the default theme and once with a contrasting one, into a single PNG. Needs no display.
//
//   tarnwell-gallery [output.png] [--scale N]

#include "GallerySheet.h"

#include "platform/AtomicFileWrite.h"
#include "processor/PluginProcessor.h"
#include "ui_core/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    juce::Image renderSheet (const juce::String& title, gallery::Processors processors, float scale)
    {
        gallery::GallerySheet sheet (title);

        sheet.addSection ("Widgets");
        gallery::buildWidgetRows (sheet);

        sheet.addSection ("Panels", "the editor's style presets; displays read the processor's parameters");
        gallery::buildPanelRows (sheet, processors);

        sheet.addSection ("Visualizer", "visualizerStyle() at 500 x 344 (700 x 482 in the editor); "
                                        "glow plots shown after their 30 settle paints");
        gallery::buildVisualizerRows (sheet);

        sheet.layout();
        return sheet.render (scale);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String outputPath = "widget-gallery.png";
    float scale = 1.0f;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--scale" && i + 1 < argc)
            scale = juce::jlimit (0.5f, 4.0f, juce::String (argv[++i]).getFloatValue());
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << "usage: tarnwell-gallery [output.png] [--scale N]\n"
                         "Renders every widget of the kit in each state, the panels and the plot, with the default\n"
                         "theme and a second theme.\n";
            return 0;
        }
        else
            outputPath = arg;
    }

    // The display tabs listen to a processor's parameters: one with everyday values, one at the limits.
    PluginAudioProcessor everyday, limits;
    everyday.parameterHandles.scaleY.set (-12.5f);
    limits.parameterHandles.scaleX.set (-36.0f);
    limits.parameterHandles.scaleY.set (36.0f);
    limits.parameterHandles.smoothing.set (100.0f);
    const gallery::Processors processors { everyday, limits };

    ui_core::setThemeSettings (ui_core::ThemeSettings {});
    const auto defaultSheet = renderSheet ("Default theme", processors, scale);

    // A contrasting theme: cool primary, magenta secondary, other saturations, glow switched off (its
    // strength is kept, so the plots that turn the glow on show it).
    ui_core::setThemeSettings (0.56f, 0.86f, 0.7f, 1.4f, false, 0.5f);
    const auto secondSheet = renderSheet ("Second theme  (hues 0.56 / 0.86, saturation 0.7 / 1.4, glow off, "
                                          "glow strength 0.5)", processors, scale);

    juce::Image output (juce::Image::RGB, juce::jmax (defaultSheet.getWidth(), secondSheet.getWidth()),
                        defaultSheet.getHeight() + secondSheet.getHeight(), true);
    {
        juce::Graphics g (output);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (defaultSheet, 0, 0);
        g.drawImageAt (secondSheet, 0, defaultSheet.getHeight());
    }

    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    juce::MemoryOutputStream png;
    const auto written = juce::PNGImageFormat().writeImageToStream (output, png)
                             ? platform::replaceFileAtomically (file, png.getData(), png.getDataSize())
                             : juce::Result::fail ("cannot encode " + file.getFullPathName());
    if (written.failed())
    {
        std::cerr << written.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << " (" << output.getWidth() << " x " << output.getHeight() << ")\n";
    return 0;
}
