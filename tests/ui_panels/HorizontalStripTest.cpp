/*
 * Tests the horizontal strip's layout and painting. A table of cases drives one parameterised
 * test. Each case gives a strip width and a list of entries, each with a width, flexibility, group
 * start, alignment, join and visibility. The test adds plain child components, sizes the strip,
 * and compares every visible child's box and the strip's separator positions with the expected
 * ones. A separate test paints the strip and reads pixels to see that separators appear only when
 * their alpha is above zero.
 */
#include "ui_panels/HorizontalStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using ui_panels::HorizontalStrip;

namespace
{
    // Short names keep the case table readable; entries default to left alignment.
    constexpr auto L = HorizontalStrip::left, C = HorizontalStrip::centre, R = HorizontalStrip::right;

    // One entry as added to the strip. Its width is set on the child before layout, since the
    // strip has only the component to read it from.
    struct EntrySpec
    {
        int width;
        bool flexible = false;
        bool startsGroup = false;
        std::uint8_t alignment = L;
        bool joinPrevious = false;
        bool visible = true;
    };

    // Expected horizontal position and width; y and height are the same for every entry.
    struct Placement { int x, width; };

    struct StripCase
    {
        const char* name;
        int stripWidth;
        std::vector<EntrySpec> entries;
        std::vector<Placement> expected;   // visible entries, in entry order
        std::vector<float> separators;     // any order
    };

    // gap 10, marginX 5, marginY 2, 40 high: content area x 5..(width - 5), y 2, height 36.
    const std::vector<StripCase> stripCases {
        { "left, centre and right sections with separators", 300,
          { { 40, false, true, L }, { 30, false, true, L }, { 50, false, true, C }, { 20, false, true, R }, { 25, false, false, R } },
          { { 5, 40 }, { 55, 30 }, { 137, 50 }, { 240, 20 }, { 270, 25 } },
          { 50.0f, 132.0f, 192.0f } },

        { "flexible entries share the centre's space", 300,
          { { 40, false, true, L }, { 0, true, true, C }, { 0, true, false, C }, { 30, false, true, R } },
          { { 5, 40 }, { 55, 95 }, { 160, 95 }, { 265, 30 } },
          { 50.0f, 260.0f } },

        { "joinPrevious leaves out the gap", 300,
          { { 40, false, true, L }, { 30, false, false, L, true }, { 20, false, false, L } },
          { { 5, 40 }, { 45, 30 }, { 85, 20 } },
          {} },

        { "an entry of width 0 is laid out 100 wide", 300,
          { { 0, false, true, L }, { 30, false, false, L } },
          { { 5, 100 }, { 115, 30 } },
          {} },

        { "hidden entries take no part", 300,
          { { 40, false, true, L }, { 30, false, false, L, false, false }, { 20, false, false, L } },
          { { 5, 40 }, { 55, 20 } },
          {} },

        { "too narrow: every group in order as one centred sequence", 150,
          { { 40, false, true, R }, { 50, false, true, L }, { 60, false, true, C } },
          { { -10, 40 }, { 40, 50 }, { 100, 60 } },
          { 35.0f, 95.0f } },
    };

    // Fixture for the table: each StripCase becomes one test instance.
    class StripLayout : public testing::TestWithParam<StripCase> {};
}

TEST_P (StripLayout, PlacesEntriesAndSeparators)
{
    const auto& c = GetParam();

    // Only gap and margins are set; together with the height of 40 they fix the content area the
    // expected numbers were worked out from.
    ui_panels::StripStyle style;
    style.gap = 10;
    style.marginX = 5;
    style.marginY = 2;

    HorizontalStrip strip;
    strip.setStyle (style);

    std::vector<std::unique_ptr<juce::Component>> children;
    for (auto& e : c.entries)
    {
        auto child = std::make_unique<juce::Component>();
        // The height of 10 is not kept: every laid-out entry gets the content height 36 (40 - 2 x
        // 2).
        child->setSize (e.width, 10);
        strip.addAndMakeVisible (*child);
        // Visibility is set after adding, so a hidden entry is still a child and still registered
        // with addEntry; the strip itself has to leave it out.
        child->setVisible (e.visible);
        strip.addEntry (*child, e.flexible, e.startsGroup, e.alignment, e.joinPrevious);
        children.push_back (std::move (child));
    }

    // Setting the bounds lays the entries out. In the too-narrow case, the content from 5 to 145
    // is 140 wide, but the groups need 40 + 50 + 60 + 2 x 10 = 170. They therefore run in entry
    // order, centred on 75: the first starts at 75 - 85 = -10, then 40 and 100.
    strip.setBounds (0, 0, c.stripWidth, 40);

    // next walks the expected list, which holds visible entries only, while i walks all entries.
    size_t next = 0;
    for (size_t i = 0; i < c.entries.size(); ++i)
    {
        if (! c.entries[i].visible)
            continue;

        // Stops before reading past the expected list if the strip placed more entries than
        // listed.
        ASSERT_LT (next, c.expected.size());
        const auto bounds = children[i]->getBounds();
        // First case: content runs from 5 to 295. The left entries sit at 5 and 5 + 40 + 10 = 55,
        // and the right ones end at 295 (270 + 25). The centred entry of 50 at 137 lies midway
        // between 95 (85 plus a gap) and 230 (240 less a gap).
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.expected[next].x, 2, c.expected[next].width, 36)) << "entry " << i;
        ++next;
    }
    // Also fails when fewer visible entries were placed than expected.
    EXPECT_EQ (next, c.expected.size());

    auto separators = strip.getSeparators();
    auto expected = c.separators;
    // Sorted on both sides because the strip promises no order. In the first case, 50 is the
    // middle of the gap from 45 to 55, and 132 and 192 lie half a gap outside the centred entry's
    // span from 137 to 187.
    std::sort (separators.begin(), separators.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (separators, expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, StripLayout, testing::ValuesIn (stripCases),
                          [] (const testing::TestParamInfo<StripCase>& stripCase)
                          {
                              // Test names may hold only letters, digits and underscores, so
                              // spaces, commas and colons are dropped; the unsigned char cast
                              // keeps isalnum defined for bytes above 127.
                              std::string name;
                              for (const char* p = stripCase.param.name; *p != 0; ++p)
                                  if (std::isalnum ((unsigned char) *p))
                                      name += *p;
                              return name;
                          });

TEST (StripPaint, DrawsSeparatorsOnlyWhenTheirAlphaIsSet)
{
    // Corner radius and shadow are zeroed so that only the black fill and the white separator
    // decide the sampled pixels.
    ui_panels::StripStyle style;
    style.gap = 10;
    style.marginX = 5;
    style.cornerRadius = 0.0f;
    style.shadowAlpha = 0.0f;
    style.background = juce::Colours::black;
    style.separator = juce::Colours::white;
    style.separatorAlpha = 0.0f;
    style.separatorThickness = 2.0f;

    HorizontalStrip strip;
    juce::Component a, b;
    a.setSize (40, 10);
    b.setSize (40, 10);
    strip.addAndMakeVisible (a);
    strip.addAndMakeVisible (b);
    strip.addEntry (a, false, true, L);
    strip.addEntry (b, false, true, L);
    strip.setStyle (style);
    strip.setBounds (0, 0, 200, 40);
    // a spans 5 to 45 and b starts after the gap at 55, so the one separator lies at 50, the
    // column sampled below.
    ASSERT_EQ (strip.getSeparators(), std::vector<float> { 50.0f });

    auto brightness = [&strip] (int x, int y)
    {
        // A fresh transparent image for each call, so a paint with the previous style leaves
        // nothing behind.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        // a and b paint nothing of their own, so every pixel comes from the strip.
        strip.paintEntireComponent (g, true);
        return image.getPixelAt (x, y).getBrightness();
    };

    EXPECT_LT (brightness (50, 20), 0.05f);

    style.separatorAlpha = 1.0f;
    strip.setStyle (style);
    EXPECT_GT (brightness (50, 20), 0.9f);   // inside the line, at mid height
    EXPECT_LT (brightness (50, 5), 0.05f);   // above the inset (0.25 of 40 = 10)
}
