/*
 * Collects draw calls in a list without rasterising anything. QPainter gets the engine from the
 * device, reports pen and brush changes to it through updateState, then calls a draw method, which
 * appends a record with the pen and brush in force. Records from successive painters pile up in
 * draw order until clear() empties the list.
 */
#pragma once
// A paint device whose engine records what a painter draws (paths with
// their pen and brush, rectangles, lines, arcs as paths), so that painter
// tests count draw calls instead of comparing pixels.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>

#include <vector>

namespace nurv::testing {

// The engine fills this with brace lists by position, so moving or inserting a field shifts the
// values in the draw methods. Lines and polygons leave no geometry here.
struct RecordedDraw {
    enum Kind { path, rects, lines, polygon, ellipse, pixmap, text } kind = path;
    QPainterPath shape;  // for paths
    QPen pen;
    QBrush brush;
    int count = 1;  // rectangles or lines in one call
    QRectF rect;
    QString drawnText;  // for text: the run drawn, its box in `rect`
};

class RecordingPaintEngine final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any, so shapes arrive in the painter's
    // own coordinates and a transform in force is not recorded.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        // The state carries just what changed, so an unflagged pen or brush keeps its earlier
        // value.
        if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush) brush_ = state.brush();
    }
    void drawPath(const QPainterPath& p) override { draws.push_back({RecordedDraw::path, p, pen_, brush_}); }
    void drawRects(const QRectF* r, int n) override {
        // One call makes one record: three rectangles give a count of 3 and the first one's
        // bounds. The check on n avoids reading an empty array.
        draws.push_back({RecordedDraw::rects, {}, pen_, brush_, n, n > 0 ? r[0] : QRectF()});
    }
    void drawRects(const QRect* r, int n) override {
        draws.push_back({RecordedDraw::rects, {}, pen_, brush_, n, n > 0 ? QRectF(r[0]) : QRectF()});
    }
    void drawLines(const QLineF*, int n) override { draws.push_back({RecordedDraw::lines, {}, pen_, brush_, n}); }
    void drawLines(const QLine*, int n) override { draws.push_back({RecordedDraw::lines, {}, pen_, brush_, n}); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {
        draws.push_back({RecordedDraw::polygon, {}, pen_, brush_});
    }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {
        draws.push_back({RecordedDraw::polygon, {}, pen_, brush_});
    }
    void drawEllipse(const QRectF& r) override { draws.push_back({RecordedDraw::ellipse, {}, pen_, brush_, 1, r}); }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
        draws.push_back({RecordedDraw::pixmap, {}, pen_, brush_, 1, r});
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // Text is placed by its baseline, so the box starts one ascent higher: at y 50 with ascent
        // 12 and descent 4, it runs from 38 to 54.
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        draws.push_back({RecordedDraw::text, {}, pen_, brush_, 1, box, item.text()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordedDraw> draws;

private:
    QPen pen_;
    QBrush brush_;
};

class RecordingPaintDevice final : public QPaintDevice {
public:
    explicit RecordingPaintDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<RecordedDraw>& draws() const { return engine_.draws; }
    void clear() { engine_.draws.clear(); }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                // A fixed resolution keeps point-sized fonts the same on every machine: 12 pt
                // comes to 16 px.
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads this as a fixed-point ratio, so the bare scale means 1 and agrees with
                // the case above.
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0x7fffffff;
            default:
                return 0;
        }
    }

private:
    QSize size_;
    // Mutable because paintEngine() is const yet must hand out an engine that can be written to.
    mutable RecordingPaintEngine engine_;
};

}  // namespace nurv::testing
