#include "ui/controls/segmented_choice.h"

#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace nurv {

namespace {

// The strong primary with its own ink in either set (a switch of the set
// turns both into the other set's pair).
void styleSegment(QPushButton* segment, bool selected) {
    const AppColors& c = currentAppColors();
    segment->setProperty("selected", selected);
    segment->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                          " padding: 6px 12px; font-weight: 600; }")
                               .arg(selected ? c.primaryStrong.name() : QStringLiteral("transparent"),
                                    selected ? c.onPrimary.name() : c.textSecondary.name()));
}

}  // namespace

SegmentedChoice::SegmentedChoice(std::vector<Option> options, QString selected, bool disabled,
                                 std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    // The segments wrap to a further row where the width does not hold
    // them all, so that none is narrower than its words.
    auto* row = new WrapLayout(this, 2);
    row->setContentsMargins(2, 2, 2, 2);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& [value, label] = options[i];
        auto* segment = new QPushButton(label, this);
        segment->setObjectName(QStringLiteral("segment-%1").arg(i));
        styleSegment(segment, value == selected);
        segment->setEnabled(!disabled);
        values_.push_back(value);
        const QString chosen = value;
        if (onSelected) connect(segment, &QPushButton::clicked, this, [onSelected, chosen] { onSelected(chosen); });
        row->addWidget(segment);
    }
    setStyleSheet(
        QStringLiteral("SegmentedChoice { background: %1; border-radius: 10px; }").arg(c.surfaceMuted.name()));
}

void SegmentedChoice::setSelected(const QString& value) {
    const std::vector<QPushButton*> shown = segments();
    for (std::size_t i = 0; i < shown.size() && i < values_.size(); ++i) styleSegment(shown[i], values_[i] == value);
}

std::vector<QPushButton*> SegmentedChoice::segments() const {
    std::vector<QPushButton*> out;
    for (int i = 0;; ++i) {
        auto* segment = findChild<QPushButton*>(QStringLiteral("segment-%1").arg(i));
        if (segment == nullptr) break;
        out.push_back(segment);
    }
    return out;
}

PeriodRangeButtons::PeriodRangeButtons(const QString& from, const QString& to, bool disabled,
                                       std::function<void()> onFrom, std::function<void()> onTo, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto button = [&](const QString& text, const QString& name, std::function<void()> onTap) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFlat(true);
        b->setEnabled(!disabled);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }").arg(c.primaryStrong.name()));
        if (onTap) connect(b, &QPushButton::clicked, this, [onTap] { onTap(); });
        return b;
    };
    row->addWidget(button(from, QStringLiteral("period-from"), std::move(onFrom)));
    row->addWidget(new QLabel(QStringLiteral("—"), this));
    row->addWidget(button(to, QStringLiteral("period-to"), std::move(onTo)));
}

}  // namespace nurv
