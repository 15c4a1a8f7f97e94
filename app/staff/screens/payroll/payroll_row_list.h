#pragma once
// The payroll month's row list: a caption line and one line per employee,
// each line one widget that lays out and paints its cells itself (a list of
// hundreds of labels cost most of the page's opening). The columns are one
// geometry for the captions and every line, so that they stay aligned.

#include "staff/payroll/payroll_rows.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// How a text of the list reads: its colour and weight, smaller for a note.
enum class PayrollTextKind { caption, name, note, plain, quiet, danger, debt, total };

// The colour of `kind` in the current theme, its font over the list's.
QColor payrollTextColor(PayrollTextKind kind);
QFont payrollTextFont(PayrollTextKind kind, const QFont& base);

// One cell of a line: its text, an optional second line below it; `key`
// names the cells the page is asked about ("to-pay", "debts").
struct PayrollRowCell {
    QString key;
    QString text;
    PayrollTextKind kind = PayrollTextKind::plain;
    QString note;
    bool wraps = false;
};

struct PayrollColumnGeometry;

// A line of the list: the captions (no tap, narrower margins) or an
// employee's figures; its accessible name reads its cells in order.
class PayrollRowLine : public QFrame {
    Q_OBJECT
public:
    PayrollRowLine(std::vector<PayrollRowCell> cells, std::shared_ptr<PayrollColumnGeometry> columns,
                   std::function<void()> tap, QWidget* parent = nullptr);

    const std::vector<PayrollRowCell>& cells() const { return cells_; }
    // The cell of `key`, none without it.
    const PayrollRowCell* cell(const QString& key) const;
    // Where the cell of `key`, or the `index`th cell, is laid out in the
    // line; empty without it.
    QRect cellRect(const QString& key) const;
    QRect cellRectAt(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<QRect> columnRects(int width, int height) const;
    int cellHeight(const PayrollRowCell& cell, int width) const;

    std::vector<PayrollRowCell> cells_;
    std::shared_ptr<PayrollColumnGeometry> columns_;
    std::function<void()> tap_;
    // The height last asked for, by width, in the columns' measure.
    mutable int measuredWidth_ = -1;
    mutable int measuredGeneration_ = 0;
    mutable int measuredHeight_ = 0;
};

// Keys: "payroll-row-list", "payroll-row-header", "payroll-row-<employee
// id>" (each line, a PayrollRowLine whose cells "to-pay" and "debts" hold
// the total to pay and the earlier months' debts).
class PayrollRowList : public QFrame {
    Q_OBJECT
public:
    PayrollRowList(const std::vector<PayrollEmployeeRow>& rows, std::optional<std::int64_t> selectedEmployeeId,
                   std::function<void(const PayrollEmployeeRow&)> select, QWidget* parent = nullptr);
};

}  // namespace nurv
