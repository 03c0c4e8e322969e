#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class PluginAudioProcessor;

namespace gallery
{
    // A mouse event as JUCE would deliver it to the target.
    juce::MouseEvent syntheticEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                     juce::ModifierKeys mods = {}, bool dragged = false);

    // Enters the component at its centre.
    void hover (juce::Component& c);

    // One theme's sheet: sections of rows, each row a band of captioned cells. Cells that do not
    // fit the sheet's width wrap onto further lines of the same band.
    class GallerySheet : public juce::Component
    {
    public:
        enum class Band { strip, plain };   // strip: the bottom strip's colour; plain: the sheet's own

        struct Cell
        {
            juce::String state;
            juce::Component* component = nullptr;
            juce::Rectangle<int> captionArea;
        };

        struct Row
        {
            juce::String name;
            Band band = Band::strip;
            std::vector<Cell> cells;
            juce::Rectangle<int> area;
            bool isSection = false;
            juce::String note;   // sections only: a remark after the title

            void add (const juce::String& state, juce::Component& component) { cells.push_back ({ state, &component, {} }); }
        };

        explicit GallerySheet (const juce::String& sheetTitle);

        void addSection (const juce::String& sectionTitle, const juce::String& note = {});
        Row& addRow (const juce::String& name, Band band = Band::strip);

        template <typename ComponentType>
        ComponentType& own (std::unique_ptr<ComponentType> component)
        {
            auto& ref = *component;
            addAndMakeVisible (ref);
            owned.push_back (std::move (component));
            return ref;
        }

        template <typename ComponentType, typename... Args>
        ComponentType& make (Args&&... args)
        {
            return own (std::make_unique<ComponentType> (std::forward<Args> (args)...));
        }

        // Work to do once the sheet is laid out and before it is painted (given the render scale),
        // e.g. the visualizer's settle paints.
        void beforeRender (std::function<void (float scale)> work) { preparations.push_back (std::move (work)); }

        void layout();
        juce::Image render (float scale);

        void paint (juce::Graphics&) override;

        static constexpr int margin = 24;
        static constexpr int rowTitleWidth = 150;
        static constexpr int maxWidth = 1240;

    private:
        juce::String title;
        std::vector<std::unique_ptr<juce::Component>> owned;
        std::deque<Row> rows;
        std::vector<std::function<void (float)>> preparations;
    };

    // The parameter trees the display tabs listen to: one with everyday values, one at the limits.
    struct Processors
    {
        PluginAudioProcessor& everyday;
        PluginAudioProcessor& limits;
    };

    void buildWidgetRows (GallerySheet&);
    void buildPanelRows (GallerySheet&, Processors);
    void buildVisualizerRows (GallerySheet&);
}
