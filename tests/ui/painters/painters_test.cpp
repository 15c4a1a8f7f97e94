/*
 * Checks three painters through two routes: the numbers their geometry methods return, and the
 * draw calls that paint() leaves on a RecordingPaintDevice. The helpers reduce those recordings to
 * path draws and subpath counts, so the tests can compare layers by position in the paint order.
 * Each QPainter is ended, by end() or by leaving its scope, before the recorded draws are read.
 * The last test instead paints all three onto one QImage per theme and saves it.
 */
#include "ui/painters/day_timeline_painter.h"
#include "ui/painters/ring_chart_painter.h"
#include "ui/painters/tour_spotlight_painter.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "support/recording_paint_device.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::RecordedDraw;
using testing::RecordingPaintDevice;

// Keeps the paint order, so an index in the result is the position of a layer from bottom to top.
std::vector<RecordedDraw> paths(const RecordingPaintDevice& device) {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : device.draws()) {
        if (d.kind == RecordedDraw::path) out.push_back(d);
    }
    return out;
}

// Each separate line in a path begins with a moveTo, so counting those elements counts the lines
// without depending on their coordinates.
int lineCount(const QPainterPath& path) {
    int moves = 0;
    for (int i = 0; i < path.elementCount(); ++i) moves += path.elementAt(i).isMoveTo() ? 1 : 0;
    return moves;
}

TEST(DayTimelinePainter, StepsByZoomInThreePathDraws) {
    struct Case {
        double zoom;
        int step, minuteLines, quarterLines;
    };
    // A day has 96 quarter-hour marks, of which 24 are full hours, leaving 72 quarter lines. Step
    // 1 gives 1440 marks less those 96; step 5 gives 288 less 96, or 192; step 15 leaves no minute
    // lines. The zooms 0.75 and 0.74 sit on either side of a step change.
    const Case cases[] = {{1.5, 1, 1440 - 96, 72}, {0.75, 5, 288 - 96, 72}, {0.74, 15, 0, 72}};
    for (const Case& c : cases) {
        const DayTimelinePainter painter{2.8 * c.zoom, c.zoom, false};
        const DayTimelineLines lines = painter.lines();
        EXPECT_EQ(lines.step, c.step);
        EXPECT_EQ(lines.hourLines, 25);  // 00:00 to 24:00 inclusive
        EXPECT_EQ(lines.quarterLines, c.quarterLines);
        EXPECT_EQ(lines.minuteLines, c.minuteLines);

        // The extra pixel keeps the 24:00 line, at the far end of the day, inside the device.
        RecordingPaintDevice device(QSize(static_cast<int>(1440 * 2.8 * c.zoom) + 1, 40));
        QPainter p(&device);
        painter.paint(p, QSizeF(device.width(), device.height()));
        p.end();
        const std::vector<RecordedDraw> drawn = paths(device);
        // The three line classes, one path each, hours last and on top.
        int linePaths = 0;
        // The condition covers both tests: a path counts as a line class only with a cosmetic pen
        // and more than one subpath.
        for (const RecordedDraw& d : drawn) linePaths += d.pen.isCosmetic() && lineCount(d.shape) > 1 ? 1 : 0;
        EXPECT_LE(drawn.size(), 3u) << c.zoom;
        EXPECT_EQ(linePaths, c.minuteLines > 0 ? 3 : 2) << c.zoom;
        EXPECT_EQ(lineCount(drawn.back().shape), 25);
    }
}

TEST(DayTimelinePainter, HeaderRowHasNoBandsAndNoBottomRule) {
    RecordingPaintDevice row(QSize(4033, 40));
    RecordingPaintDevice header(QSize(4033, 40));
    {
        QPainter p(&row);
        DayTimelinePainter{2.8, 1, false}.paint(p, QSizeF(4033, 40));
    }
    {
        QPainter p(&header);
        DayTimelinePainter{2.8, 1, true}.paint(p, QSizeF(4033, 40));
    }
    // Adds up draw.count rather than the number of records, so twelve bands drawn in one call
    // still count as twelve.
    auto rects = [](const RecordingPaintDevice& d) {
        int n = 0;
        for (const RecordedDraw& draw : d.draws()) n += draw.kind == RecordedDraw::rects ? draw.count : 0;
        return n;
    };
    auto lines = [](const RecordingPaintDevice& d) {
        int n = 0;
        for (const RecordedDraw& draw : d.draws()) n += draw.kind == RecordedDraw::lines ? draw.count : 0;
        return n;
    };
    EXPECT_EQ(rects(row), 1 + 12);  // background and the twelve even hours
    EXPECT_EQ(rects(header), 1);
    // The single line is the bottom rule. Minute, quarter and hour lines are recorded as paths and
    // do not enter this count.
    EXPECT_EQ(lines(row), 1);
    EXPECT_EQ(lines(header), 0);
}

TEST(RingChartPainter, SegmentsShareTheRingFromTwelveOClock) {
    // The values add up to 4, so the shares are a quarter, a quarter and a half of 360 degrees.
    // Negative sweeps run clockwise in Qt, hence the second arc starts at 90 - 90 = 0.
    const RingChartPainter chart{{{1, Qt::red}, {1, Qt::green}, {2, Qt::blue}}};
    const std::vector<RingArc> arcs = chart.arcs();
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_DOUBLE_EQ(arcs[0].startDegrees, 90);
    EXPECT_DOUBLE_EQ(arcs[0].sweepDegrees, -90);
    EXPECT_DOUBLE_EQ(arcs[1].startDegrees, 0);
    EXPECT_DOUBLE_EQ(arcs[1].sweepDegrees, -90);
    EXPECT_DOUBLE_EQ(arcs[2].sweepDegrees, -180);
    EXPECT_EQ(RingChartPainter::strokeWidth(QSizeF(100, 100)), 16);
    // The stroke does not shrink in proportion: half the size gives 12, not 8.
    EXPECT_EQ(RingChartPainter::strokeWidth(QSizeF(50, 50)), 12);

    RecordingPaintDevice device(QSize(100, 100));
    {
        QPainter p(&device);
        chart.paint(p, QSizeF(100, 100));
    }
    const std::vector<RecordedDraw> drawn = paths(device);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].pen.color(), QColor(Qt::red));
    EXPECT_EQ(drawn[2].pen.widthF(), 16);
    EXPECT_EQ(drawn[2].pen.capStyle(), Qt::RoundCap);

    // No segments and segments that add up to zero both leave no total to divide by, and both must
    // give one full ring in the tint colour.
    for (const RingChartPainter& empty : {RingChartPainter{}, RingChartPainter{{{0, Qt::red}, {0, Qt::blue}}}}) {
        const std::vector<RingArc> full = empty.arcs();
        ASSERT_EQ(full.size(), 1u);
        EXPECT_DOUBLE_EQ(full[0].sweepDegrees, -360);
        EXPECT_EQ(full[0].color, currentAppColors().primaryTint);
    }
}

TEST(TourSpotlightPainter, RadiusGrowthOpacityAndTheVeil) {
    TourSpotlightPainter spot{QRectF(100, 100, 120, 20), 14, 12, false, 0.5, Qt::cyan, Qt::white, true};
    // The requested radius of 14 is cut to half the target's shorter side, 20 / 2 = 10.
    EXPECT_DOUBLE_EQ(spot.effectiveRadius(), 10);
    // The opacity peaks in the middle of the phase and is zero at both ends, so a repeating pulse
    // shows no jump.
    EXPECT_NEAR(spot.pulseOpacity(), 0.55, 1e-12);
    EXPECT_NEAR(spot.pulseGrowth(QSizeF(800, 600)), 12 * 0.65, 1e-12);
    spot.phase = 0;
    EXPECT_NEAR(spot.pulseOpacity(), 0, 1e-12);
    spot.phase = 1;
    EXPECT_NEAR(spot.pulseOpacity(), 0, 1e-12);
    TourSpotlightPainter edge = spot;
    // This target touches the left edge of the view, which leaves the pulse no room to grow.
    // Working on a copy keeps the original target for the paint checks below.
    edge.target = QRectF(0, 50, 100, 40);
    EXPECT_DOUBLE_EQ(edge.pulseGrowth(QSizeF(800, 600)), 0);

    // The phase was left at 1, where the pulse is fully transparent; the alpha check below needs
    // the middle value.
    spot.phase = 0.5;
    RecordingPaintDevice device(QSize(800, 600));
    {
        QPainter p(&device);
        spot.paint(p, QSizeF(800, 600));
    }
    const std::vector<RecordedDraw> drawn = paths(device);
    ASSERT_EQ(drawn.size(), 4u);  // veil, outer ring, frame, pulse ring
    EXPECT_EQ(drawn[0].brush.color(), QColor(0, 0, 0, 71));
    EXPECT_TRUE(drawn[0].shape.contains(QPointF(10, 10)));
    EXPECT_FALSE(drawn[0].shape.contains(QPointF(160, 110)));  // the target stays uncovered
    EXPECT_EQ(drawn[1].pen.widthF(), 2);
    EXPECT_EQ(drawn[2].pen.widthF(), 3);
    EXPECT_NEAR(drawn[3].pen.color().alphaF(), 0.55, 0.01);

    // In place and without a pulse, the outer ring and the pulse ring are both dropped, and the
    // frame is 2 px wide instead of 3.
    spot.inPlace = true;
    spot.pulse = false;
    RecordingPaintDevice quiet(QSize(800, 600));
    {
        QPainter p(&quiet);
        spot.paint(p, QSizeF(800, 600));
    }
    const std::vector<RecordedDraw> framed = paths(quiet);
    ASSERT_EQ(framed.size(), 2u);  // only the veil and a 2 px frame
    EXPECT_EQ(framed[1].pen.widthF(), 2);
}

TEST(Painters, Screenshots) {
    for (const bool dark : {false, true}) {
        // Must come before any currentAppColors() call in the loop, since the fill and the chart
        // colours are read from the current mode.
        setAppDarkMode(dark);
        QImage image(700, 300, QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter p(&image);
        // The translations add up: header at (10, 10), row at (10, 44), charts at (10, 104) and
        // (130, 104), spotlight at (270, 94). A new item has to allow for all the shifts before
        // it.
        p.translate(10, 10);
        DayTimelinePainter{2.8 * 0.15, 0.15, true}.paint(p, QSizeF(1440 * 2.8 * 0.15, 30));
        p.translate(0, 34);
        DayTimelinePainter{2.8 * 0.15, 0.15, false}.paint(p, QSizeF(1440 * 2.8 * 0.15, 40));
        p.translate(0, 60);
        RingChartPainter{
            {{1, currentAppColors().primary}, {1, currentAppColors().success}, {2, currentAppColors().warning}}}
            .paint(p, QSizeF(94, 94));
        p.translate(120, 0);
        RingChartPainter{}.paint(p, QSizeF(94, 94));
        p.translate(140, -10);
        TourSpotlightPainter{QRectF(60, 40, 160, 40),    14,  16, false, 0.5, currentAppColors().accent,
                             QColor(255, 255, 255, 200), true}
            .paint(p, QSizeF(300, 160));
        p.end();
        EXPECT_TRUE(image.save(
            testing::screenshotPath(dark ? QStringLiteral("painters_dark") : QStringLiteral("painters_light"))));
    }
    // The mode outlives the test, so it is set back to light for whatever runs next.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
