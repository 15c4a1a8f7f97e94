#pragma once
// The painted parts of the schedule board: the time axis of the header, the
// bike column, and the rows with their rental and booking bars, the now
// line and the drag overlay. Rows are made only for the bikes in view.

#include "rentals/screens/list/rental_schedule_rules.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace nurv {

class RentalScheduleBoard;

// One bar of a row; its key is "rental-schedule-rental-" or
// "rental-schedule-booking-" and the record's id.
class RentalScheduleBar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor border;
        QColor text;
    };
    RentalScheduleBar(QString label, QString hover, Look look, QWidget* parent);
    const QString& label() const { return label_; }
    const QString& hover() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString hover_;
    Look look_;
};

class RentalScheduleRow : public QWidget {
    Q_OBJECT
public:
    RentalScheduleRow(RentalScheduleBoard& board, const InventoryItemRecord& bike, QWidget* parent);
    const InventoryItemRecord& bike() const { return bike_; }
    const ScheduleRow& records() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The topmost bar under x: a rental's index, else a booking's.
    std::optional<std::size_t> rentalAt(double x, bool drawn) const;
    std::optional<std::size_t> bookingAt(double x, bool drawn) const;

    RentalScheduleBoard& board_;
    InventoryItemRecord bike_;
    ScheduleRow row_;
    QWidget* overlay_ = nullptr;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};

// The rows of every bike, one above the other; a row widget is made when it
// first comes into view.
class RentalScheduleCanvas : public QWidget {
    Q_OBJECT
public:
    explicit RentalScheduleCanvas(RentalScheduleBoard& board, QWidget* parent = nullptr);
    // Drops the rows made so far (new data or zoom) and sizes the canvas.
    void rebuild();
    // Makes the rows between the two heights.
    void ensureRows(int top, int bottom);
    int rowsBuilt() const { return static_cast<int>(rows_.size()); }
    RentalScheduleRow* rowOf(std::int64_t bikeId) const;
    void updateOverlays();
    // The hour grid under a row's bars, the same for every row: painted once
    // for the rows' size, the zoom, the pixel ratio and the theme's colours,
    // and drawn by each row as it is.
    const QPixmap& rowGrid(QSize size, qreal ratio);
    int rowGridsPainted() const { return rowGridsPainted_; }

private:
    struct GridKey {
        QSize size;
        qreal ratio = 0;
        double zoom = 0;
        bool dark = false;
        std::array<QRgb, 4> colors{};
        bool operator==(const GridKey&) const = default;
    };
    RentalScheduleBoard& board_;
    std::map<int, RentalScheduleRow*> rows_;
    std::optional<GridKey> gridKey_;
    QPixmap grid_;
    int rowGridsPainted_ = 0;
};

class RentalScheduleBikeColumn : public QWidget {
    Q_OBJECT
public:
    explicit RentalScheduleBikeColumn(RentalScheduleBoard& board, QWidget* parent = nullptr);
    // New bikes: their texts are elided again as they are painted.
    void rebuild();
    // The bike's title as its row shows it, elided; empty until painted.
    QString shownTitle(std::size_t row) const;
    // How many rows' texts were elided so far.
    int rowsElided() const { return rowsElided_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A row's title and detail line as they were elided for the fonts of
    // `elidedIn_`: a row painted again (a scroll, a repaint) draws them as
    // they are.
    struct ShownTexts {
        QString title;
        QString detail;
    };
    RentalScheduleBoard& board_;
    std::vector<std::optional<ShownTexts>> shown_;
    std::optional<QFont> elidedIn_;
    int rowsElided_ = 0;
};

class RentalScheduleAxis : public QWidget {
    Q_OBJECT
public:
    explicit RentalScheduleAxis(RentalScheduleBoard& board, QWidget* parent = nullptr);
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RentalScheduleBoard& board_;
};

}  // namespace nurv
