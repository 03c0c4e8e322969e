/*
 * Serves the plug-in's SVG artwork as text and turns such text into drawables. The artwork
 * functions read byte arrays from TarnwellResources as UTF-8 strings; createDrawableFromSvg parses
 * one and returns nullptr when the text is empty, is not XML, or has a root element other than
 * svg, so callers get either a drawable or nothing.
 */
#include "ui_core/Artwork.h"

#include "TarnwellResources.h"

namespace ui_core
{
    std::unique_ptr<juce::Drawable> createDrawableFromSvg (const juce::String& svgText)
    {
        if (svgText.isEmpty())
            return nullptr;

        const auto xml = juce::parseXML (svgText);
        if (xml == nullptr || ! xml->hasTagNameIgnoringNamespace ("svg"))
            return nullptr;

        return juce::Drawable::createFromSVG (*xml);
    }

    namespace artwork
    {
        namespace
        {
            juce::String resource (const char* data, int size)
            {
                // The explicit size means the arrays need no terminating zero.
                return juce::String::fromUTF8 (data, size);
            }
        }

        using namespace TarnwellResources;
        juce::String playIcon()  { return resource (play_svg, play_svgSize); }
        juce::String pauseIcon() { return resource (pause_svg, pause_svgSize); }
        juce::String saveIcon()  { return resource (save_svg, save_svgSize); }

        juce::String logoLayer (int layerNumber)
        {
            switch (layerNumber)
            {
                case 1: return resource (logo_layer1_svg, logo_layer1_svgSize);
                case 2: return resource (logo_layer2_svg, logo_layer2_svgSize);
                case 3: return resource (logo_layer3_svg, logo_layer3_svgSize);
                case 4: return resource (logo_layer4_svg, logo_layer4_svgSize);
                case 5: return resource (logo_layer5_svg, logo_layer5_svgSize);
                case 6: return resource (logo_layer6_svg, logo_layer6_svgSize);
                // An unknown layer number yields an empty string, which createDrawableFromSvg
                // answers with nullptr.
                default: return {};
            }
        }
    }
}
