#pragma once
// The small blocks of the partner statistics: a metric tile, a section card
// with a head and a body, a notice banner and a legend entry, and the
// column layout of tiles by width. They only lay out and format.

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>

#include <vector>

class QLabel;

namespace nurv {

// Icon square, label (one line), value (large, scaled down to fit) and
// caption (two lines at most); a highlighted tile in the soft accent.
class StatsMetricTile final : public QFrame {
    Q_OBJECT
public:
    StatsMetricTile(const QString& icon, const QIcon& drawn, const QColor& accent, const QString& label,
                    const QString& value, const QString& caption, bool highlighted, QWidget* parent = nullptr);
    QString valueText() const;
    QString captionText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* value_ = nullptr;
    QLabel* caption_ = nullptr;
};

// Title over subtitle on the left, the trailing control on the right
// (wrapping below on narrow widths), the body 14 below.
class StatsSectionCard final : public QFrame {
    Q_OBJECT
public:
    StatsSectionCard(const QString& title, const QString& subtitle, QWidget* body, QWidget* trailing = nullptr,
                     QWidget* parent = nullptr);
};

class StatsNoticeBanner final : public QFrame {
    Q_OBJECT
public:
    // The icon is drawn in the foreground colour before the text.
    StatsNoticeBanner(const QString& text, const QColor& foreground, const QColor& background, const QIcon& icon,
                      QWidget* parent = nullptr);
};

class ChartLegendEntry final : public QWidget {
    Q_OBJECT
public:
    ChartLegendEntry(const QColor& colour, const QString& label, QWidget* parent = nullptr);
};

// A grid of equal tiles in columns by width, 12 apart; `columnsFor` gives
// the columns of a width.
class PartnerTileGrid final : public QWidget {
    Q_OBJECT
public:
    PartnerTileGrid(std::vector<QWidget*> tiles, int (*columnsFor)(int width), QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int columns() const { return columnsFor_(width()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layoutTiles(int width, bool apply) const;
    std::vector<QWidget*> tiles_;
    int (*columnsFor_)(int);
};

// (W − 12 × (columns − 1)) / columns.
double partnerTileWidth(int width, int columns);

}  // namespace nurv
