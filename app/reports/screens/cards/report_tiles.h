#pragma once
// The tiles of the reports screen: a figure tile of a section card, the
// section card that lays its tiles out in a grid, a tile of the metrics
// strip and the quick section button of the evening report card.

#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <functional>
#include <vector>

class QLabel;

namespace nurv {

enum class ReportTone { positive, negative, warning, accent, neutral, text };

QColor reportToneColor(ReportTone tone);

// A label of the report cards: the text in the colour at the pixel size,
// bold when asked, on no background of its own.
QLabel* reportText(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent);

struct ReportFigure {
    QString caption;
    QString value;
    ReportTone tone = ReportTone::neutral;
    QIcon icon;
};

inline constexpr int kReportTileSpacing = 8;
inline constexpr int kReportTileMinWidth = 210;
inline constexpr int kReportQuickButtonWidth = 172;

// The columns of a section card's grid for its inner width: (W + 8) / 210,
// within 1 .. 6.
int reportSectionColumns(int innerWidth);
// The width of each tile: (W − 8 × (columns − 1)) / columns.
int reportSectionTileWidth(int innerWidth);

// Named "report-summary-" + the caption.
class ReportFigureTile : public QFrame {
    Q_OBJECT
public:
    explicit ReportFigureTile(const ReportFigure& figure, QWidget* parent = nullptr);
    QString valueText() const;

private:
    QLabel* value_;
};

class ReportSectionCard : public QFrame {
    Q_OBJECT
public:
    ReportSectionCard(const QString& key, const QString& title, const std::vector<ReportFigure>& figures,
                      QWidget* parent = nullptr);
    const std::vector<ReportFigureTile*>& tiles() const { return tiles_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool place) const;
    QLabel* title_;
    std::vector<ReportFigureTile*> tiles_;
};

class ReportMetricTile : public QFrame {
    Q_OBJECT
public:
    ReportMetricTile(const QString& key, const ReportFigure& figure, QWidget* parent = nullptr);
    QString valueText() const;

private:
    QLabel* value_;
};

// 172 wide; filled when selected, outlined otherwise; no action disables it.
class ReportQuickActionButton : public QPushButton {
    Q_OBJECT
public:
    ReportQuickActionButton(const QString& label, const QIcon& icon, bool selected, std::function<void()> action,
                            QWidget* parent = nullptr);
    bool selected() const { return selected_; }

private:
    bool selected_;
};

}  // namespace nurv
