/*
 * Tests the glow rasteriser against slow reference computations: roundedPolyline against a finely
 * flattened juce::Path, StrokeStack with DistanceField against Graphics::strokePath, field values
 * against exact point-to-segment distances, drawStretchedOver against a bilinear sample, and the
 * byte kernels fadeAndAdd, boxBlur, compositeOver and copyOpaquePixels against their formulas.
 * Inputs are generated curves (a wavy trace with a zigzag, a dense tone, a retraced soft-clip
 * curve) and images from seeded random generators. Most tests run their checks inside
 * withEachVectorWidth, once with glow::useWideVectors off and once with it on.
 */
#include "ui_core/GlowRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace glow = ui_core::glow;

namespace
{
    // A dense wavy trace followed by a few long zigzag segments with sharp corners.
    std::vector<juce::Point<float>> sampleVertices()
    {
        std::vector<juce::Point<float>> v;
        for (int i = 0; i <= 2000; ++i)
        {
            // 2001 points 0.14 apart, from x 10 to 290. The slow sine sets the shape, and the fast
            // one adds ripples with a period of about 7 pixels, roughly 50 points each.
            const float x = 10.0f + (float) i * 0.14f;
            v.push_back ({ x, 50.0f + 35.0f * std::sin (x * 0.05f) + 5.0f * std::sin (x * 0.9f) });
        }
        for (int i = 0; i < 12; ++i)
            v.push_back ({ 290.0f - 20.0f * (float) (i % 2), 10.0f + 7.0f * (float) i });
        return v;
    }

    juce::Path roundedPath (const std::vector<juce::Point<float>>& v)
    {
        juce::Path p;
        p.startNewSubPath (v[0]);
        for (size_t i = 1; i < v.size(); ++i)
            p.lineTo (v[i]);
        // Radius 4, the same radius the tests pass to roundedPolyline, so both describe the same
        // curve.
        return p.createPathWithRoundedCorners (4.0f);
    }

    float distanceToPolyline (juce::Point<float> p, const glow::Polyline& line)
    {
        // With fewer than two points the loop never runs and the result stays at float max.
        float best = std::numeric_limits<float>::max();
        for (size_t i = 1; i < line.size(); ++i)
        {
            juce::Point<float> nearest;
            // getDistanceFromPoint writes the closest point on the segment into nearest, and the
            // distance is then measured to that point.
            juce::Line<float> (line[i - 1], line[i]).getDistanceFromPoint (p, nearest);
            best = std::min (best, p.getDistanceFrom (nearest));
        }
        return best;
    }
}

namespace
{
    // Runs a check with the plain SSE2 loops and again with the AVX2 ones (where the processor has
    // them), leaving AVX2 on as the plug-in runs.
    template <typename Check>
    void withEachVectorWidth (Check&& check)
    {
        // Each check runs under a trace naming the loops used, so a failure says which width
        // produced it.
        for (const bool wide : { false, true })
        {
            SCOPED_TRACE (wide ? "wide vectors" : "SSE2 vectors");
            glow::useWideVectors (wide);
            check();
        }
        glow::useWideVectors (true);
    }
}

TEST (GlowRaster, RoundedPolylineFollowsTheRoundedPath)
{
    const auto vertices = sampleVertices();
    // Radius 4 with tolerance 0.1, the pair used throughout these tests.
    const auto line = glow::roundedPolyline (vertices, 4.0f, 0.1f);

    glow::Polyline reference;
    const auto path = roundedPath (vertices);
    // Flattened at 0.01, ten times finer than the tolerance. The first segment's start is added
    // once, then every segment's end, so the reference has no repeated points.
    juce::PathFlatteningIterator it (path, {}, 0.01f);
    while (it.next())
    {
        if (reference.empty())
            reference.push_back ({ it.x1, it.y1 });
        reference.push_back ({ it.x2, it.y2 });
    }

    // Far fewer points, yet both ways within the tolerance (plus the reference's own flattening).
    EXPECT_LT (line.size(), reference.size() / 4);
    // Both lines must keep the exact end points.
    EXPECT_EQ (line.front(), reference.front());
    EXPECT_EQ (line.back(), reference.back());

    float worst = 0.0f;
    for (auto p : reference) worst = std::max (worst, distanceToPolyline (p, line));
    for (auto p : line)      worst = std::max (worst, distanceToPolyline (p, reference));
    // Measured both ways, so neither line can stray from the other. 0.16 leaves room for the 0.1
    // tolerance, the reference's 0.01 flattening and a little more.
    EXPECT_LT (worst, 0.16f);
}

TEST (GlowRaster, StrokeStackCoversWhatAPathStrokeCovers)
{
    const auto vertices = sampleVertices();
    const auto path = roundedPath (vertices);
    const glow::Polylines lines { glow::roundedPolyline (vertices, 4.0f, 0.1f) };

    withEachVectorWidth ([&]
    {
    for (const float width : { 1.0f, 2.0f, 5.0f, 11.3f })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        juce::Image stroked (juce::Image::ARGB, 320, 100, true, juce::SoftwareImageType());
        juce::Image rasterised (juce::Image::ARGB, 320, 100, true, juce::SoftwareImageType());

        {
            juce::Graphics g (stroked);
            g.setColour (juce::Colours::white);
            g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        glow::StrokeStack stack;
        // One white layer at width / 2, e.g. 2.5 for width 5, the stroke's extent on each side of
        // the centre line.
        stack.build ({ { width / 2.0f, juce::Colours::white } });
        glow::DistanceField field;
        // The field is sized from the stack's reach and index scale, so build has to come before
        // reset.
        field.reset (rasterised.getBounds(), stack.reach(), stack.indexScale());
        field.add (lines);
        stack.compositeOver (rasterised, {}, field);

        // a and b sum the alpha of each image, and difference sums the per-pixel gap, so both
        // checks below are ratios of the stroked total.
        double a = 0.0, b = 0.0, difference = 0.0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const int pa = stroked.getPixelAt (x, y).getAlpha(), pb = rasterised.getPixelAt (x, y).getAlpha();
                a += pa;
                b += pb;
                difference += std::abs (pa - pb);
            }

        // Same covered area; the differences are antialiasing at the edges.
        EXPECT_NEAR (b / a, 1.0, 0.03);
        EXPECT_LT (difference / a, 0.12);
    }
    });
}

namespace
{
    // A time trace as the time view shows a dense window: a tone of about four pixels per period
    // at full height, sampled four times per pixel, then a flat tail and a lone spike.
    std::vector<juce::Point<float>> denseTrace()
    {
        std::vector<juce::Point<float>> v;
        for (int i = 0; i < 1200; ++i)
        {
            // x runs from 3 to 302.75. sin(x * 1.57) has a period of about 4 pixels and swings 48
            // around y 60.
            const float x = 3.0f + (float) i * 0.25f;
            v.push_back ({ x, 60.0f + 48.0f * std::sin (x * 1.57f) });
        }
        // A flat point at 310, a spike up to y 4 at 311, and back down at 313.
        v.push_back ({ 310.0f, 60.0f });
        v.push_back ({ 311.0f, 4.0f });
        v.push_back ({ 313.0f, 60.0f });
        return v;
    }

    // Exact distance to every segment in double. t is p's projection onto the segment, clamped to
    // 0..1. For the last point of each line b equals a, so length is 0 and t is 0, and a lone
    // point gives its plain distance.
    double distanceToLines (juce::Point<double> p, const glow::Polylines& lines)
    {
        double best = std::numeric_limits<double>::max();
        for (const auto& line : lines)
            for (size_t i = 0; i < line.size(); ++i)
            {
                const auto a = line[i].toDouble(), b = line[i + 1 < line.size() ? i + 1 : i].toDouble();
                const auto d = b - a;
                const double length = d.x * d.x + d.y * d.y;
                const double t = length > 0.0 ? juce::jlimit (0.0, 1.0, ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length) : 0.0;
                best = std::min (best, p.getDistanceFrom (a + d * t));
            }
        return best;
    }
}

namespace
{
    // A tone through a soft clip as the live X-Y plot shows it: about 48.1 samples per period,
    // so every period retraces the curve from other points.
    std::vector<juce::Point<float>> retracedCurve (int samples)
    {
        std::vector<juce::Point<float>> v;
        for (int i = 0; i < samples; ++i)
        {
            const float x = std::sin (2.0f * juce::MathConstants<float>::pi * (float) i / 48.14f);
            // tanh(2x) bends y into a soft-clip curve. The plot spans x 20 to 300 and y from about
            // 17 to 103.
            v.push_back ({ 160.0f + 140.0f * x, 60.0f - 45.0f * std::tanh (2.0f * x) });
        }
        return v;
    }
}

TEST (GlowRaster, DistanceFieldHoldsTheTrueDistanceWithinReach)
{
    // With a merge tolerance, segments that lie along what the field already holds may be left
    // out: every index then stands for a distance up to the tolerance farther than the true one,
    // never nearer. What no earlier segment covers (a new stretch, a separate line) keeps its
    // exact distances.
    auto retracedThenElsewhere = retracedCurve (1024);
    // These two points add a stretch that no earlier segment covers, so it must keep its exact
    // distances.
    retracedThenElsewhere.push_back ({ 160.0f, 110.0f });
    retracedThenElsewhere.push_back ({ 300.0f, 5.0f });

    // The layer is built from reach - 0.5 and the checks use stack.reach(); tolerance is the merge
    // tolerance passed to add, 0 meaning nothing may be left out.
    struct Case { const char* name; glow::Polylines lines; juce::Rectangle<int> area; float reach, tolerance; };
    const Case cases[] = {
        { "shallow wave and zigzag", { glow::roundedPolyline (sampleVertices(), 4.0f, 0.1f) }, { 0, 0, 320, 100 }, 6.2f, 0.0f },
        { "dense trace (stamped column by column)", { glow::roundedPolyline (denseTrace(), 4.0f, 0.1f) }, { 0, 0, 330, 120 }, 6.2f, 0.0f },
        { "dense trace, offset area, narrow reach", { glow::roundedPolyline (denseTrace(), 4.0f, 0.1f) }, { 20, -5, 250, 100 }, 1.1f, 0.0f },
        { "lone point and segments leaving the area", { { { 50.0f, 50.0f } }, { { -30.0f, 10.0f }, { 40.0f, 90.0f }, { 400.0f, 30.0f } } },
          { 0, 0, 200, 100 }, 4.0f, 0.0f },
        { "retraced curve, then a new stretch", { glow::roundedPolyline (retracedThenElsewhere, 4.0f, 0.1f) }, { 0, 0, 330, 120 }, 2.3f, 0.125f },
        { "retraced curve, wide reach", { glow::roundedPolyline (retracedCurve (1024), 4.0f, 0.1f) }, { 0, 0, 330, 120 }, 5.0f, 0.0625f },
        { "retraced curve and a separate line", { glow::roundedPolyline (retracedCurve (400), 4.0f, 0.1f), { { 5.0f, 115.0f }, { 315.0f, 100.0f } } },
          { 0, 0, 330, 120 }, 2.3f, 0.125f },
        { "dense trace with a merge tolerance", { glow::roundedPolyline (denseTrace(), 4.0f, 0.1f) }, { 0, 0, 330, 120 }, 2.3f, 0.125f },
    };

    withEachVectorWidth ([&]
    {
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        glow::StrokeStack stack;
        stack.build ({ { c.reach - 0.5f, juce::Colours::white } });
        glow::DistanceField field;

        // Twice into the same field: the second reset must leave nothing of the first.
        for (int round = 0; round < 2; ++round)
        {
            field.reset (c.area, stack.reach(), stack.indexScale());
            // The same field is reused, so any value left over from round 0 would fail the checks.
            field.add (c.lines, c.tolerance);
        }

        // In index units (squared distance times the scale), one of rounding either way.
        const double scale = field.getIndexScale();
        // An index is round(d * d * scale). For example, with a scale of 4 a distance of 1.5 maps
        // to 9.
        const auto indexAt = [scale] (double distance) { return (int) std::lround (distance * distance * scale); };
        int nearer = 0, farther = 0, moved = 0;
        for (int y = 0; y < c.area.getHeight(); ++y)
            for (int x = 0; x < c.area.getWidth(); ++x)
            {
                // Distance from the pixel centre in the area's coordinates, while row and column
                // count from the area's top left, which matters for the offset area starting at
                // (20, -5).
                const double d = distanceToLines ({ c.area.getX() + x + 0.5, c.area.getY() + y + 0.5 }, c.lines);
                const int index = field.row (y)[x];
                // span(y) is a half-open column range, first included and second excluded.
                const bool inSpan = x >= field.span (y).first && x < field.span (y).second;

                // A pixel that is within reach even after adding the tolerance must be in the
                // span, no more than 1 nearer than exact and no more than 1 beyond exact plus
                // tolerance. moved counts pixels more than 1 farther than exact, the mark of a
                // left-out segment.
                if (d + c.tolerance < stack.reach())
                {
                    ASSERT_TRUE (inSpan) << x << ", " << y;
                    nearer = std::max (nearer, indexAt (d) - index);
                    farther = std::max (farther, index - indexAt (d + c.tolerance));
                    moved += index > indexAt (d) + 1 ? 1 : 0;
                }
                else if (inSpan && d >= stack.reach())
                {
                    // In the span but beyond reach, the index must not fall more than 1 below
                    // reach squared times scale, so the pixel never reads as within reach.
                    ASSERT_GE (index, (int) (stack.reach() * stack.reach() * scale) - 1) << x << ", " << y;
                }
            }

        EXPECT_LE (nearer, 1);
        EXPECT_LE (farther, 1);
        // The retraced cases must actually have dropped some segments, or the tolerance was never
        // exercised.
        if (juce::String (c.name).startsWith ("retraced"))
        {
            EXPECT_GT (moved, 0) << "no retrace was left out";
        }
    }
    });
}

TEST (GlowRaster, StretchedDrawMatchesBilinearFiltering)
{
    juce::Image source (juce::Image::ARGB, 20, 12, true, juce::SoftwareImageType());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto alpha = (juce::uint8) (100 + 7 * x + 5 * y);
            source.setPixelAt (x, y, juce::Colour ((juce::uint8) (11 * x), (juce::uint8) (20 * y), (juce::uint8) 90, alpha));
        }

    // Exactly twice the size on whole pixels (the fast path, from an even and an odd column),
    // and an arbitrary stretch.
    withEachVectorWidth ([&]
    {
    for (const auto destination : { juce::Rectangle<float> (3.0f, 5.0f, 40.0f, 24.0f),
                                    juce::Rectangle<float> (-1.0f, 5.0f, 40.0f, 24.0f),
                                    juce::Rectangle<float> (2.5f, 4.0f, 37.5f, 30.0f) })
    {
        SCOPED_TRACE (destination.toString());
        juce::Image image (juce::Image::ARGB, 50, 40, true, juce::SoftwareImageType());
        glow::drawStretchedOver (image, source, destination);

        // Source pixels per destination pixel, e.g. 20 / 40 = 0.5 in both doubled cases.
        const auto sx = 20.0f / destination.getWidth(), sy = 12.0f / destination.getHeight();
        int worst = 0;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
            {
                // Premultiplied bilinear sample at the pixel centre; outside the source is transparent.
                const float u = ((float) x + 0.5f - destination.getX()) * sx - 0.5f;
                const float v = ((float) y + 0.5f - destination.getY()) * sy - 0.5f;
                // floor rather than truncation, so u between -1 and 0 gives x0 = -1 and a
                // transparent tap. For example, u = -0.25 weights source column 0 by 0.75 and the
                // outside by 0.25.
                const int x0 = (int) std::floor (u), y0 = (int) std::floor (v);
                const float fx = u - (float) x0, fy = v - (float) y0;

                auto tap = [&] (int px, int py, int channel)
                {
                    if (px < 0 || py < 0 || px >= 20 || py >= 12)
                        return 0.0f;
                    const auto c = source.getPixelAt (px, py);
                    const float a = c.getFloatAlpha();
                    // Colour channels are multiplied by alpha, and alpha is put on 0..255, so
                    // expected and got are compared as premultiplied values.
                    return channel == 3 ? a * 255.0f : (channel == 0 ? c.getRed() : channel == 1 ? c.getGreen() : c.getBlue()) * a;
                };

                const auto result = image.getPixelAt (x, y);
                // Pixels whose centre lies outside the destination rectangle must stay
                // transparent.
                const bool inside = destination.contains ((float) x + 0.5f, (float) y + 0.5f);

                for (int channel = 0; channel < 4; ++channel)
                {
                    const float expected = inside ? (tap (x0, y0, channel) * (1 - fx) + tap (x0 + 1, y0, channel) * fx) * (1 - fy)
                                                        + (tap (x0, y0 + 1, channel) * (1 - fx) + tap (x0 + 1, y0 + 1, channel) * fx) * fy
                                                  : 0.0f;
                    const float a = result.getFloatAlpha();
                    const float got = channel == 3 ? (float) result.getAlpha()
                                                   : (channel == 0 ? result.getRed() : channel == 1 ? result.getGreen() : result.getBlue()) * a;
                    worst = std::max (worst, (int) std::lround (std::abs (got - expected)));
                }
            }

        // No channel may differ by more than 3 levels from the reference.
        EXPECT_LE (worst, 3);
    }
    });
}

//==================================================================================================
// The history kernels against their definitions, byte by byte. Widths from 1 to 17 pixels run
// the vector loops, the plain loops that finish a row, and rows with no vector part at all.
namespace
{
    juce::Image noiseImage (int w, int h, juce::Random& random)
    {
        // Random bytes are written straight into the bitmap, so pixels need not be valid
        // premultiplied ARGB. The composite and copy tests rewrite the pixels that must be valid.
        juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * 4; ++i)
                data.getLinePointer (y)[i] = (juce::uint8) random.nextInt (256);
        return image;
    }

    int byteAt (const juce::Image& image, int x, int y, int channel)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // Byte c of pixel x in memory order, not a named channel, so the byte-by-byte checks hold
        // whatever the platform's byte order.
        return data.getLinePointer (y)[x * 4 + channel];
    }

    // Shared by the kernel tests below.
    const int sizes[][2] = { { 1, 1 }, { 1, 5 }, { 2, 3 }, { 3, 2 }, { 4, 4 }, { 5, 1 }, { 7, 3 }, { 17, 6 } };
}

TEST (GlowRaster, FadeAndAddFadesEveryByteAndAddsTheScaledTrace)
{
    // The generator carries on from the first pass into the second, so the wide-vector pass runs
    // on different images.
    juce::Random random (17);

    withEachVectorWidth ([&]
    {
    for (const auto& size : sizes)
        for (const unsigned gain : { 0u, 100u, 150u, 256u })
        {
            const int w = size[0], h = size[1];
            SCOPED_TRACE (testing::Message() << w << " x " << h << ", gain " << gain);
            auto history = noiseImage (w, h, random);
            const auto added = noiseImage (w, h, random);
            const auto before = history.createCopy();

            glow::fadeAndAdd (history, added, gain);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        // For example, with before 200, added 100 and gain 256: 200 * 235 / 256 =
                        // 183, plus 100, giving 283, which is clamped to 255. Gain 0 only fades.
                        const int expected = std::min (255, byteAt (before, x, y, c) * 235 / 256
                                                                + byteAt (added, x, y, c) * (int) gain / 256);
                        ASSERT_EQ (byteAt (history, x, y, c), expected) << x << ", " << y << ", byte " << c;
                    }
        }
    });
}

TEST (GlowRaster, BoxBlurIsTheMeanOfThreeAcrossThenDownWithEdgesRepeated)
{
    juce::Random random (23);
    // Reused across all sizes and both widths, so boxBlur must cope with a buffer left from a
    // different size.
    std::vector<std::uint8_t> scratch;

    withEachVectorWidth ([&]
    {
    for (const auto& size : sizes)
    {
        const int w = size[0], h = size[1];
        SCOPED_TRACE (testing::Message() << w << " x " << h);
        auto image = noiseImage (w, h, random);
        const auto before = image.createCopy();

        glow::boxBlur (image, scratch);

        // A horizontal mean of three with integer division, repeating the edge pixel. At x = 0 the
        // left neighbour is pixel 0 itself, and for w = 1 all three are the same pixel.
        auto across = [&] (int x, int y, int c)
        {
            return (byteAt (before, std::max (x - 1, 0), y, c) + byteAt (before, x, y, c)
                    + byteAt (before, std::min (x + 1, w - 1), y, c)) / 3;
        };

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The vertical pass averages the already truncated horizontal means, so
                    // rounding matches a two-pass kernel. For example, row means 10, 11 and 11
                    // give 32 / 3 = 10.
                    const int expected = (across (x, std::max (y - 1, 0), c) + across (x, y, c)
                                          + across (x, std::min (y + 1, h - 1), c)) / 3;
                    ASSERT_EQ (byteAt (image, x, y, c), expected) << x << ", " << y << ", byte " << c;
                }
    }
    });
}

TEST (GlowRaster, CompositeOverIsJuceBlendWithTheOpacity)
{
    juce::Random random (29);

    withEachVectorWidth ([&]
    {
    for (const auto& size : sizes)
        for (const float opacity : { 0.2f, 1.0f })
        {
            const int w = size[0], h = size[1];
            SCOPED_TRACE (testing::Message() << w << " x " << h << ", opacity " << opacity);
            auto bottom = noiseImage (w, h, random);
            auto top = noiseImage (w, h, random);
            // Valid premultiplied pixels, and some left transparent.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto c = juce::Colour (top.getPixelAt (x, y).getARGB());
                    // Pixels where (x + y) % 3 is 0 are made fully transparent.
                    top.setPixelAt (x, y, (x + y) % 3 == 0 ? juce::Colours::transparentBlack : c);
                }
            const auto before = bottom.createCopy();

            glow::compositeOver (bottom, top, opacity);

            const juce::Image::BitmapData b (before, juce::Image::BitmapData::readOnly), t (top, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData out (bottom, juce::Image::BitmapData::readOnly);
            // Opacity as a 0..256 weight: 0.2 gives 51 (51.2 rounded) and 1.0 gives 256.
            const auto extra = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (opacity * 256.0f));

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // The reference is JUCE's own PixelARGB::blend of top over bottom with that
                    // weight, compared as raw native ARGB.
                    auto expected = *reinterpret_cast<const juce::PixelARGB*> (b.getPixelPointer (x, y));
                    expected.blend (*reinterpret_cast<const juce::PixelARGB*> (t.getPixelPointer (x, y)), extra);
                    ASSERT_EQ (reinterpret_cast<const juce::PixelARGB*> (out.getPixelPointer (x, y))->getNativeARGB(),
                               expected.getNativeARGB()) << x << ", " << y;
                }
        }
    });
}

TEST (GlowRaster, OpaqueCopyKeepsEveryColourAndDrawsLikeTheFrame)
{
    juce::Random random (31);

    withEachVectorWidth ([&]
    {
    for (const auto& size : sizes)
    {
        const int w = size[0], h = size[1];
        SCOPED_TRACE (testing::Message() << w << " x " << h);
        auto frame = noiseImage (w, h, random);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.setPixelAt (x, y, juce::Colour (frame.getPixelAt (x, y).getARGB()).withAlpha ((juce::uint8) 255));

        juce::Image copy (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        glow::copyOpaquePixels (frame, copy);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (copy.getPixelAt (x, y).getARGB(), frame.getPixelAt (x, y).getARGB()) << x << ", " << y;

        // Drawn into a window-like ARGB image, the copy gives the frame's pixels.
        juce::Image viaFrame (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()), viaCopy = viaFrame.createCopy();
        // Both are drawn at the origin onto cleared copies of the same transparent image, so any
        // difference comes from the copy alone.
        juce::Graphics (viaFrame).drawImageAt (frame, 0, 0);
        juce::Graphics (viaCopy).drawImageAt (copy, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (viaCopy.getPixelAt (x, y).getARGB(), viaFrame.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }
    });
}
