#pragma once
// A row of segments, one per option; the selected ones are filled. Also the
// period buttons of list screens: from, "—", to.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace nurv {

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    using Option = std::pair<QString, QString>;  // value, label
    SegmentedChoice(std::vector<Option> options, QString selected, bool disabled,
                    std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);
    // The segments in option order ("segment-<index>").
    std::vector<QPushButton*> segments() const;
    // Fills the segment of `value` and clears the others, for a choice that
    // takes effect without the row being built anew.
    void setSelected(const QString& value);

private:
    std::vector<QString> values_;
};

class PeriodRangeButtons : public QWidget {
    Q_OBJECT
public:
    PeriodRangeButtons(const QString& from, const QString& to, bool disabled, std::function<void()> onFrom,
                       std::function<void()> onTo, QWidget* parent = nullptr);
};

}  // namespace nurv
