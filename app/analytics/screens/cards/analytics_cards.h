#pragma once
// The read-only card views of the analytics panels: section card, stat
// tile, KPI card, share row, value bars, ring chart with legend, legend
// list, empty note, the new-clients card and a thin fill bar. Each is built
// from its inputs and keeps no state.

#include "core/text/money.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// A ring chart's segment: a count.
struct ChartItem {
    QString label;
    double value = 0;
    QColor color;
};

// A value bar's line: an amount.
struct MoneyBarItem {
    QString label;
    Money amount;
    QColor color;
};

struct LegendEntry {
    QString label;
    QString value;
    QColor color;
};

// UTF-8 text at the Qt edge; money through formatRublesExact.
QString analyticsText(const std::string& text);
QString analyticsMoney(Money value);

// The label's colour, pixel size and weight (0: inherited) on a clear
// background.
void styleAnalyticsLabel(QLabel* label, const QColor& color, int pixelSize, int weight);
// A wrapped label in a colour, pixel size and weight (0: inherited).
QLabel* analyticsLabel(const QString& text, const QColor& color, int pixelSize = 0, int weight = 0,
                       QWidget* parent = nullptr);
// At most `lines` lines of the label's width, the last one with an ellipsis.
QLabel* elidedLinesLabel(const QString& text, int lines, const QColor& color, int pixelSize = 0, int weight = 0);

// The six chart colours of the palette, in their fixed order.
std::vector<QColor> analyticsChartColors();

// A pill filled to the fraction (limited to 0..1) in the colour over the
// neutral track.
class AnalyticsFillBar : public QWidget {
    Q_OBJECT
public:
    AnalyticsFillBar(double fraction, const QColor& color, int height, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    QColor color_;
};

// The panels' card look: surface, border, corners 14; `extraRules` are
// added to the same style sheet. Keyed by a property, so the frame keeps
// whatever object name its block gives it.
void styleAnalyticsPanel(QFrame* frame, const QString& extraRules = {});

// A bordered card: the title in bold, a gap, the content.
class AnalyticsSectionCard : public QFrame {
    Q_OBJECT
public:
    AnalyticsSectionCard(const QString& title, QWidget* content, QWidget* parent = nullptr);
};

// A tinted box: the count large and bold in the accent colour over the
// label (at most 2 lines).
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(const QString& label, long long count, const QColor& accent, QWidget* parent = nullptr);
};

// 220 wide: the small title over the bold value in its colour; the value
// on one line, so that the card is never narrower than its figure.
class KpiCard : public QFrame {
    Q_OBJECT
public:
    KpiCard(const QString& title, const QString& value, const QColor& valueColor, QWidget* parent = nullptr);
};

// The default width of a block of tiles holding the card, in basis points
// of the available width: `basisPoints`, or more where that share is less
// than the card needs (the tiles then run on into more rows).
std::function<int(int available)> kpiTileWidthFor(QWidget* card, int basisPoints, int spacing);

// Label left; amount " · " percent right; a 6 high bar under it.
class ShareRow : public QWidget {
    Q_OBJECT
public:
    ShareRow(const QString& label, Money amount, double share, QWidget* parent = nullptr);
};

// Bars of |amount| / largest |amount| (0 when all are 0).
class ValueBarList : public QWidget {
    Q_OBJECT
public:
    explicit ValueBarList(const std::vector<MoneyBarItem>& items, QWidget* parent = nullptr);
};
// |value| / M limited to 0..1, 0 when M is 0.
double valueBarFraction(double value, double largest);

// The legend's share text: value / totalCount × 100 without decimals and
// "%", "0%" when the total is not positive.
QString ringLegendShare(double value, double totalCount);

// A 94 × 94 ring and a legend of the first five items.
class RingChartWithLegend : public QWidget {
    Q_OBJECT
public:
    explicit RingChartWithLegend(const std::vector<ChartItem>& items, QWidget* parent = nullptr);
};

// A column of entries: a colour bar, the label (at most 4 lines), the value.
class LegendList : public QWidget {
    Q_OBJECT
public:
    explicit LegendList(const std::vector<LegendEntry>& entries, QWidget* parent = nullptr);
};

// The text centred in the secondary colour with space above and below.
class EmptySectionNote : public QLabel {
    Q_OBJECT
public:
    explicit EmptySectionNote(const QString& text, QWidget* parent = nullptr);
};

// The share text "NN%": 100 × share limited to 0..100, no decimals.
QString sharePercentText(double share);

// The card "Новые клиенты": two stat tiles, the club card share with its
// bar and where the new clients came from.
class NewClientsPanel : public AnalyticsSectionCard {
    Q_OBJECT
public:
    NewClientsPanel(long long newClients, long long clubCards,
                    const std::vector<std::pair<std::string, long long>>& sources, QWidget* parent = nullptr);
};
// club cards / new clients limited to 0..1, 0 without new clients.
double clubCardShare(long long newClients, long long clubCards);

}  // namespace nurv
