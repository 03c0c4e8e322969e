#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <utility>
#include <vector>

// Software rasterisation for the visualizer's glow.
//
// The glow strokes one dense path many times (a stack of round-jointed, round-capped strokes of
// growing width plus a core line). Every such stroke covers exactly the pixels within half its width
// of the path, so one distance field per path serves all of them: each pixel's colour is a lookup by
// its distance, composited bottom layer first. This keeps a glow paint at the cost of one pass
// instead of one full path rasterisation per layer.
namespace ui_core::glow
{
    using Polyline = std::vector<juce::Point<float>>;
    using Polylines = std::vector<Polyline>;

    // The polyline through the vertices with every corner rounded as
    // juce::Path::createPathWithRoundedCorners (cornerRadius) does, its curves flattened and its
    // points thinned so that the result stays within the tolerance of that path (a dense trace
    // collapses to a few points per pixel or fewer), without building the path.
    Polyline roundedPolyline (const std::vector<juce::Point<float>>& vertices, float cornerRadius, float tolerance);

    Polylines transformed (const Polylines& lines, const juce::AffineTransform& transform);

    // Squared distance from each pixel centre of an integer area to the nearest polyline, kept as a
    // 16-bit index (squared distance times a scale, rounded; farAway and above mean out of reach).
    // Exact for distances below maxDistance; pixels farther away may hold any larger index.
    class DistanceField
    {
    public:
        static constexpr std::uint16_t farAway = 32767;

        void reset (juce::Rectangle<int> area, float maxDistance, float indexScale);
        // With a merge tolerance, a segment is left out where the field already lies within that
        // distance of it (in field pixels): a trace that retraces itself costs about one pass.
        void add (const Polylines& lines, float mergeTolerance = 0.0f);

        juce::Rectangle<int> getArea() const noexcept { return area; }
        float getIndexScale() const noexcept { return scale; }
        const std::uint16_t* row (int y) const noexcept { return values.data() + (size_t) (y * area.getWidth()); }
        // Columns [first, second) of a row that any segment reached.
        std::pair<int, int> span (int y) const noexcept { return spans[(size_t) y]; }

    private:
        void addTransposed (const Polylines& lines, float mergeTolerance);

        juce::Rectangle<int> area;
        float limit = 0.0f, scale = 1.0f;
        std::vector<std::uint16_t> values;
        std::vector<std::pair<int, int>> spans;
        std::vector<std::uint16_t> transposed; // column by column, farAway between uses
        std::vector<std::pair<int, int>> columnSpans;
    };

    // One stroke of the stack: everything within halfWidth of the path, antialiased over one pixel.
    struct StrokeLayer
    {
        float halfWidth;
        juce::Colour colour; // opacity included
    };

    // Premultiplied colour of a stack of strokes (bottom first) as a function of the distance.
    class StrokeStack
    {
    public:
        // Tabulated out to at least minimumReach, so that stacks built with the same one share a
        // field (and its index scale).
        void build (const std::vector<StrokeLayer>& layers, float minimumReach = 0.0f);
        float reach() const noexcept { return maxDistance; }
        // The distance beyond which none of the layers reaches.
        static float reachOf (const std::vector<StrokeLayer>& layers) noexcept;
        // The distance field's index scale this stack is tabulated for.
        float indexScale() const noexcept { return scale; }
        // The index scale of a stack tabulated out to reach.
        static float indexScaleFor (float reach) noexcept;

        // Composites the stack over the image, whose top-left pixel sits at imageOrigin in the
        // field's coordinates. The field must use indexScale().
        void compositeOver (juce::Image& image, juce::Point<int> imageOrigin, const DistanceField& field) const;

    private:
        std::vector<StrokeLayer> builtFrom;
        std::vector<juce::PixelARGB> table;
        std::vector<std::uint16_t> wide;
        float maxDistance = 0.0f, scale = 64.0f;
    };

    // Draws `source` stretched over `destination` (in the image's own pixel coordinates) over the
    // image, with bilinear filtering.
    void drawStretchedOver (juce::Image& image, const juce::Image& source, juce::Rectangle<float> destination);

    // Composites `top` at the given opacity over `bottom` (images of the same size).
    void compositeOver (juce::Image& bottom, const juce::Image& top, float opacity);

    // Composites `top` over `bottom` (images of the same size) where `top` lies along the edges:
    // in row y, the columns before runs[y].first and from runs[y].second on.
    void compositeEdgesOver (juce::Image& bottom, const juce::Image& top, const std::vector<std::pair<int, int>>& runs);

    //==============================================================================================
    // Byte-wise operations on the ARGB history images. They treat alpha and colour alike, which
    // keeps premultiplied pixels valid (no colour byte ever exceeds its alpha).

    // The history fades (every byte times 235/256, rounded down) and the new trace is added on top
    // (its bytes times gain/256, rounded down), saturating at 255: one pass over both images,
    // which have the same size.
    void fadeAndAdd (juce::Image& history, const juce::Image& added, unsigned int gain);

    // 3 x 3 box filter: a horizontal 3-tap mean, then a vertical one, taps clamped to the edge,
    // integer division per byte. The scratch buffer is reused from call to call.
    void boxBlur (juce::Image& image, std::vector<std::uint8_t>& scratch);

    // Copies the pixels of one image into another of the same size and format.
    void copyPixels (const juce::Image& from, juce::Image& to);

    // Copies an opaque ARGB image into an RGB one of the same size, dropping the alpha: drawn
    // from there, JUCE copies the pixels instead of blending them.
    void copyOpaquePixels (const juce::Image& from, juce::Image& to);

    // The kernels use AVX2 where the processor has it; tests switch that off and on to check both
    // ways. Returns whether AVX2 is now in use.
    bool useWideVectors (bool wanted) noexcept;
}
