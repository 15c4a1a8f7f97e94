#pragma once
// Two small views of the supplier receipt import preview: a summary chip
// ("label: value") and the banner listing the document's errors and
// warnings. Both show only what they are given.

#include <QFrame>
#include <QString>

#include <vector>

class QLabel;

namespace nurv {

// A rounded chip: the label, a colon and a blank in the muted text colour,
// then the value unchanged in the teal accent and heavy type.
class StockImportSummaryChip : public QFrame {
    Q_OBJECT
public:
    StockImportSummaryChip(const QString& label, const QString& value, QWidget* parent = nullptr);
    QString plainText() const;

private:
    QLabel* text_ = nullptr;
    QString label_;
    QString value_;
};

// A rounded red banner: an error icon at the top left and the lines, one
// per line in the given order, wrapping within the banner.
class StockImportErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit StockImportErrorBanner(const std::vector<QString>& lines, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* text_ = nullptr;
};

}  // namespace nurv
