/*
 * Lays out a bar's registered components in left, centre and right sections and paints the bar
 * with separator lines. layoutEntries groups the visible entries, sizes each section with measure,
 * then positions components with place, which also records separator x positions for paint.
 * Nothing moves after addEntry or clearEntries until the next resized or setStyle. Flexible items
 * split leftover width equally, while fixed items keep their current width.
 */
#include "ui_panels/HorizontalStrip.h"
#include "ui_panels/PanelSurface.h"

#include "ui_core/Theme.h"

namespace ui_panels
{
    namespace
    {
        // One visible entry as laid out: joins carries the entry's joinPrevious, and width is read
        // only when flexible is false.
        struct Item
        {
            juce::Component* component;
            bool flexible;
            bool joins;
            int width;   // fixed entries only
        };

        using Group = std::vector<Item>;
        using Groups = std::vector<const Group*>;

        struct Measure
        {
            int gaps = 0, fixed = 0, flexibleCount = 0;

            // The width left after gaps and fixed items, split evenly with the remainder dropped
            // and never negative: available 300, gaps 32, fixed 100 and two flexible items give
            // (300 - 132) / 2 = 84 each.
            int shareOf (int available) const
            {
                return flexibleCount > 0 ? juce::jmax (0, available - gaps - fixed) / flexibleCount : 0;
            }

            int widthWith (int share) const { return gaps + fixed + share * flexibleCount; }
        };

        // Gaps are counted once between consecutive items across all groups of the section,
        // skipping the first item and any item that joins its predecessor.
        Measure measure (const Groups& groups, int gap)
        {
            Measure m;
            bool first = true;

            for (auto* group : groups)
            {
                for (auto& item : *group)
                {
                    if (! first && ! item.joins)
                        m.gaps += gap;
                    first = false;

                    if (item.flexible)
                        ++m.flexibleCount;
                    else
                        m.fixed += item.width;
                }
            }

            return m;
        }

        // Places the groups from x on, recording a separator before every group but the first.
        void place (const Groups& groups, int x, int share, int y, int height, int gap, std::vector<float>& separators)
        {
            bool firstItem = true;

            for (size_t g = 0; g < groups.size(); ++g)
            {
                for (size_t i = 0; i < groups[g]->size(); ++i)
                {
                    const auto& item = (*groups[g])[i];

                    if (! firstItem && ! item.joins)
                        x += gap;

                    // The separator sits half a gap before the first item of every group after the
                    // first in this call, which is the middle of that gap.
                    if (g > 0 && i == 0)
                        separators.push_back ((float) x - (float) gap * 0.5f);

                    const auto w = item.flexible ? share : item.width;
                    item.component->setBounds (x, y, w, height);
                    x += w;
                    firstItem = false;
                }
            }
        }
    }

    HorizontalStrip::HorizontalStrip() = default;

    void HorizontalStrip::setStyle (const StripStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        layoutEntries();
        repaint();
    }

    void HorizontalStrip::addEntry (juce::Component& component, bool flexible, bool startsGroup,
                                    std::uint8_t alignment, bool joinPrevious)
    {
        entries.push_back ({ &component, flexible, startsGroup, alignment, joinPrevious });
    }

    void HorizontalStrip::clearEntries()
    {
        entries.clear();
        separators.clear();
    }

    void HorizontalStrip::resized() { layoutEntries(); }

    void HorizontalStrip::layoutEntries()
    {
        separators.clear();

        const auto gap = style.gap;
        const auto x0 = style.marginX;
        const auto W = juce::jmax (0, getWidth() - 2 * style.marginX);
        const auto y = style.marginY;
        const auto H = juce::jmax (0, getHeight() - 2 * style.marginY);

        // Groups of visible entries. A hidden entry that starts a group still ends the one before,
        // so hiding the head of a group never merges the rest into its neighbour.
        std::vector<Group> groups;
        std::vector<int> groupSection;
        bool pendingStart = true;

        for (auto& entry : entries)
        {
            if (entry.startsGroup)
                pendingStart = true;

            if (entry.component == nullptr || ! entry.component->isVisible())
                continue;

            if (pendingStart || groups.empty())
            {
                groups.emplace_back();
                // The section comes from the first visible entry of the group, and the alignment
                // of later entries is ignored.
                groupSection.push_back (entry.alignment == left ? 0 : entry.alignment == right ? 2 : 1);
                pendingStart = false;
            }

            // Fixed entries keep the width their component already has, so the owner sizes them
            // before layout; a width of 0 is treated as 100.
            const auto current = entry.component->getWidth();
            groups.back().push_back ({ entry.component, entry.flexible, entry.joinPrevious,
                                       current == 0 ? 100 : current });
        }

        if (groups.empty())
            return;

        Groups sections[3], all;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            sections[groupSection[g]].push_back (&groups[g]);
            all.push_back (&groups[g]);
        }

        const auto mLeft = measure (sections[0], gap);
        const auto mCentre = measure (sections[1], gap);
        const auto mRight = measure (sections[2], gap);

        const bool hasLeft = ! sections[0].empty(), hasCentre = ! sections[1].empty(), hasRight = ! sections[2].empty();

        // The left and right shares are each worked out against the whole inner width W, not
        // against each other's remainder.
        const auto shareLeft = mLeft.shareOf (W), shareRight = mRight.shareOf (W);
        const auto wLeft = mLeft.widthWith (shareLeft), wRight = mRight.widthWith (shareRight);

        const auto centreSpaceX = x0 + wLeft + (hasLeft ? gap : 0);
        // The centre gets the space between the left and right sections, minus one gap on each
        // side that has a neighbour.
        const auto centreSpace = W - wLeft - wRight - (hasLeft ? gap : 0) - (hasRight ? gap : 0);
        const auto shareCentre = mCentre.shareOf (centreSpace);
        const auto wCentre = mCentre.widthWith (shareCentre);

        const auto nonEmpty = (hasLeft ? 1 : 0) + (hasCentre ? 1 : 0) + (hasRight ? 1 : 0);
        const auto needed = wLeft + wCentre + wRight + gap * juce::jmax (0, nonEmpty - 1);

        // The three-section layout is used when everything fits, or whenever only the centre
        // exists. With fixed widths left 150, centre 100, right 120, gap 16 and W 400, the strip
        // needs 370 + 32 = 402 and falls back.
        if (W >= needed || (! hasLeft && ! hasRight))
        {
            place (sections[0], x0, shareLeft, y, H, gap, separators);

            if (hasCentre)
            {
                const auto cx = centreSpaceX + (centreSpace - wCentre) / 2;
                place (sections[1], cx, shareCentre, y, H, gap, separators);

                // Separators mark the centre block's edges only when something flanks it; left and
                // right sections with no centre get none between them.
                if (hasLeft || hasRight)
                {
                    separators.push_back ((float) cx - (float) gap * 0.5f);
                    separators.push_back ((float) (cx + wCentre) + (float) gap * 0.5f);
                }
            }

            place (sections[2], x0 + W - wRight, shareRight, y, H, gap, separators);
        }
        else
        {
            // All groups are placed in entry order as one run centred in W; if the run is still
            // wider than W, (W - total) / 2 goes negative and it overflows equally on both sides.
            const auto mAll = measure (all, gap);
            const auto share = mAll.shareOf (W);
            const auto total = mAll.widthWith (share);
            place (all, x0 + (W - total) / 2, share, y, H, gap, separators);
        }
    }

    void HorizontalStrip::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        juce::Path shape;

        if (style.cornerRadius > 0.0f)
            shape.addRoundedRectangle (bounds, style.cornerRadius);
        else
            shape.addRectangle (bounds);

        paintPanelSurface (g, shape, style);

        if (style.separatorAlpha > 0.0f && ! separators.empty())
        {
            const auto h = (float) getHeight();
            const auto inset = juce::jlimit (0.0f, 0.5f, style.separatorInset);
            g.setColour (ui_core::withAlpha (style.separator, style.separatorAlpha));

            for (auto x : separators)
                g.drawLine (x, h * inset, x, h - h * inset, style.separatorThickness);
        }
    }
}
