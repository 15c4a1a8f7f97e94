#pragma once
// A drag area of the layout editor: a translucent primary strip with a grip
// bar or a caption, a resize cursor and a tooltip; every drag update reports
// the pointer's movement since the last one, a double click its own call.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace nurv {

struct ResizeStripOptions {
    std::function<void(double dx, double dy)> onDrag;
    std::function<void()> onDoubleClick;
    Qt::CursorShape cursor = Qt::SizeHorCursor;
    QString toolTip;
    QSize grip;       // the centred bar; empty for none
    QString caption;  // drawn along the strip; empty for none
    bool verticalCaption = false;
    // Drawn arrows on both sides of the caption, pointing the way the strip
    // drags (across a strip whose caption runs along its length).
    bool captionArrows = false;
    double alpha = 0.2;
};

class ResizeStrip : public QWidget {
public:
    explicit ResizeStrip(ResizeStripOptions options, QWidget* parent = nullptr);

    const QString& caption() const { return options_.caption; }
    bool drawsCaptionArrows() const { return options_.captionArrows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ResizeStripOptions options_;
    std::optional<QPointF> last_;
};

}  // namespace nurv
