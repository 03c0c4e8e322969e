/*
 * Lays out and paints a sheet that shows components in labelled states and renders it to an image.
 * Callers add sections and rows, fill each row with cells (a component plus its state caption),
 * and size the components. layout then places the cells in order, wrapping to further lines inside
 * a row, and sizes the sheet. render runs the registered preparation work and then takes a
 * snapshot. paint draws the title, section headings, row bands and captions from the areas that
 * layout stored, so layout must run before paint. syntheticEvent and hover let callers put
 * components into hover or pressed states without a real mouse.
 */
#include "GallerySheet.h"

#include "ui_core/Theme.h"

using namespace ui_core;

namespace gallery
{
    // The event comes from the desktop's main mouse source with default pressure and zero
    // orientation, rotation and tilt. Both the event time and the mouse-down time are now, with
    // one click. The target is both event component and originator, so both points are in its own
    // coordinates.
    juce::MouseEvent syntheticEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                     juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downAt, now, 1, dragged);
    }

    // Calls the component's own mouseEnter handler directly, at its centre. No real mouse movement
    // is involved, so only this component reacts.
    void hover (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseEnter (syntheticEvent (c, centre, centre));
    }

    //==============================================================================================
    GallerySheet::GallerySheet (const juce::String& sheetTitle) : title (sheetTitle) {}

    void GallerySheet::addSection (const juce::String& sectionTitle, const juce::String& note)
    {
        Row section;
        section.name = sectionTitle;
        section.isSection = true;
        section.note = note;
        rows.push_back (std::move (section));
    }

    // rows is a deque, so the returned reference stays valid while later rows are pushed on the
    // end.
    GallerySheet::Row& GallerySheet::addRow (const juce::String& name, Band band)
    {
        Row row;
        row.name = name;
        row.band = band;
        rows.push_back (std::move (row));
        return rows.back();
    }

    // Component sizes must be set before this runs, since cell widths and line heights come from
    // them. y starts at 60, below the title painted at 14 to 44.
    void GallerySheet::layout()
    {
        constexpr int cellGap = 22, captionHeight = 18, rowPadding = 14, rowGap = 10, lineGap = 12;
        constexpr int sectionHeight = 34, sectionGapAbove = 18, minimumCaptionWidth = 90;
        const int cellsLeft = margin + rowTitleWidth, cellsRight = maxWidth - margin;
        const auto captionFont = makeStyledFont (captionText).font;

        // A cell is as wide as its component or its caption, whichever is wider.
        auto cellWidth = [&] (const Cell& cell)
        {
            // Adds 4 px to the caption's measured width so captions of nearly the same width as
            // their cell are not clipped.
            const auto text = (int) std::ceil (captionFont.getStringWidthFloat (cell.state)) + 4;
            return juce::jmax (cell.component->getWidth(), minimumCaptionWidth, text);
        };

        int y = 60, right = 0;
        bool first = true;

        for (auto& row : rows)
        {
            if (row.isSection)
            {
                // The row before has already added rowGap, so this adds only the difference,
                // making the total gap above a section sectionGapAbove (10 + 8 = 18). A section at
                // the top gets no gap.
                y += first ? 0 : sectionGapAbove - rowGap;
                row.area = { margin, y, 0, sectionHeight };
                y += sectionHeight + rowGap;
                first = false;
                continue;
            }

            first = false;

            // Break the cells into lines that fit the sheet.
            std::vector<std::vector<Cell*>> lines (1);
            int x = cellsLeft;
            for (auto& cell : row.cells)
            {
                const auto w = cellWidth (cell);
                // Wraps only when the line already holds a cell. A cell wider than the space
                // between cellsLeft and cellsRight therefore sits alone on its line and runs past
                // the right edge.
                if (x + w > cellsRight && ! lines.back().empty())
                {
                    lines.emplace_back();
                    x = cellsLeft;
                }
                lines.back().push_back (&cell);
                x += w + cellGap;
            }

            const int top = y;
            y += rowPadding;

            for (size_t l = 0; l < lines.size(); ++l)
            {
                int componentHeight = 0;
                for (auto* cell : lines[l])
                    componentHeight = juce::jmax (componentHeight, cell->component->getHeight());

                x = cellsLeft;
                for (auto* cell : lines[l])
                {
                    auto* c = cell->component;
                    const auto captionWidth = cellWidth (*cell);
                    // Each component is centred in a box as wide as its cell and as tall as the
                    // tallest component on that line, so shorter components line up on a common
                    // centre.
                    const juce::Rectangle<int> componentArea (x, y, captionWidth, componentHeight);
                    c->setTopLeftPosition (componentArea.getCentreX() - c->getWidth() / 2,
                                           componentArea.getCentreY() - c->getHeight() / 2);
                    // The caption box overhangs the cell by 6 px on each side and starts 4 px
                    // below the component box.
                    cell->captionArea = { x - 6, componentArea.getBottom() + 4, captionWidth + 12, captionHeight };
                    x += captionWidth + cellGap;
                }

                // Subtracting cellGap removes the gap after the last cell; rowPadding is then
                // added on the right to match the left.
                right = juce::jmax (right, x - cellGap + rowPadding);
                // lineGap is added only between lines, not after the last one.
                y += componentHeight + captionHeight + (l + 1 < lines.size() ? lineGap : 0);
            }

            y += rowPadding;
            // Width stays 0 until every row has been measured; all rows then share the widest
            // line's width.
            row.area = { margin, top, 0, y - top };
            y += rowGap;
        }

        // The sheet is never narrower than cellsLeft + 200 + margin, which is 24 + 150 + 200 + 24
        // = 398 px.
        const auto width = juce::jmax (right, cellsLeft + 200) + margin;
        for (auto& row : rows)
            row.area.setWidth (width - 2 * margin);

        // Takes off the rowGap added after the last row and puts the bottom margin in its place.
        setSize (width, y + margin - rowGap);
    }

    juce::Image GallerySheet::render (float scale)
    {
        // The preparations run in the order they were registered, after the caller's layout and
        // before the snapshot.
        setVisible (true);
        for (auto& work : preparations)
            work (scale);
        // The snapshot covers the whole sheet, clipped to its bounds, at the given scale.
        return createComponentSnapshot (getLocalBounds(), true, scale);
    }

    void GallerySheet::paint (juce::Graphics& g)
    {
        g.fillAll (neutralTone (1));

        const auto headingFont = makeStyledFont (titleText).font;

        g.setColour (neutralTone (9));
        g.setFont (headingFont.withHeight (22.0f));
        g.drawText (title, margin, 14, getWidth() - 2 * margin, 30, juce::Justification::centredLeft);

        const auto captionFont = makeStyledFont (captionText).font;
        const auto rowFont = interFont (2, 12.0f).withExtraKerningFactor (0.08f);

        for (auto& row : rows)
        {
            if (row.isSection)
            {
                const auto font = headingFont.withHeight (18.0f);
                g.setFont (font);
                g.setColour (neutralTone (8));
                g.drawText (row.name, row.area, juce::Justification::centredLeft);

                if (row.note.isNotEmpty())
                {
                    // The note starts 14 px after the measured width of the section title, so it
                    // follows the title on the same line.
                    const auto indent = (int) std::ceil (font.getStringWidthFloat (row.name)) + 14;
                    g.setFont (captionFont);
                    g.setColour (neutralTone (5));
                    g.drawText (row.note, row.area.withTrimmedLeft (indent), juce::Justification::centredLeft);
                }

                g.setColour (neutralTone (4).withAlpha (0.35f));
                // Draws a one-pixel rule along the bottom edge of the section's area.
                g.fillRect (row.area.withTop (row.area.getBottom() - 1));
                continue;
            }

            // Controls sit on the strip colour as in the plug-in; the plot and the strip itself on the
            // sheet's colour, which is the plot's margin colour.
            if (row.band == Band::strip)
            {
                // Only strip bands are filled; every band gets the outline below.
                g.setColour (neutralTone (2));
                g.fillRoundedRectangle (row.area.toFloat(), 8.0f);
            }
            g.setColour (neutralTone (4).withAlpha (0.3f));
            // The outline is inset by half a pixel so a 1 px stroke falls on whole pixels.
            g.drawRoundedRectangle (row.area.toFloat().reduced (0.5f), 8.0f, 1.0f);

            g.setColour (neutralTone (6));
            g.setFont (rowFont);
            // The row title is upper-cased and fitted to at most three lines, inside rowTitleWidth
            // less 14 px on each side.
            g.drawFittedText (row.name.toUpperCase(), row.area.withWidth (rowTitleWidth).reduced (14, 0),
                              juce::Justification::centredLeft, 3);

            g.setFont (captionFont);
            g.setColour (neutralTone (5));
            for (auto& cell : row.cells)
                g.drawText (cell.state, cell.captionArea, juce::Justification::centredTop);
        }
    }
}
