/*
 * Shows a caption over a drop-down and replaces the drop-down when its identity changes. The
 * constructor and later updates both go through setValues, which works out the shown value and the
 * key and calls rebuildField only for a new key or a first build; otherwise the existing drop-down
 * stays and at most its enabled state is switched.
 */
#include "ui/forms/labeled_choice_field.h"

#include "core/base/text.h"
#include "ui/fields/form_drop_down.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

std::string labeledChoiceFieldKey(const std::string& label, const std::vector<ChoiceOption>& options,
                                  const std::string& shownValue) {
    std::vector<std::string> values;
    values.reserve(options.size());
    for (const ChoiceOption& option : options) values.push_back(toStdString(option.value));
    return "rental-param-select:" + label + ":" + joinTexts(values, "|") + ":" + shownValue;
}

std::string labeledChoiceShownValue(const std::string& selected, const std::vector<ChoiceOption>& options) {
    for (const ChoiceOption& option : options)
        if (toStdString(option.value) == selected) return selected;
    return options.empty() ? std::string() : toStdString(options.front().value);
}

LabeledChoiceField::LabeledChoiceField(std::string label, std::string selected, std::vector<ChoiceOption> options,
                                       bool enabled, ChangeCallback onChange, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onChange_(std::move(onChange)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    auto* caption = new QLabel(toQString(label_), this);
    caption->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(currentAppColors().textSecondary.name()));
    layout_->addWidget(caption);
    // The caption must be in the layout by now, since rebuildField appends the drop-down at the
    // end.
    setValues(std::move(selected), std::move(options), enabled);
}

void LabeledChoiceField::setValues(std::string selected, std::vector<ChoiceOption> options, bool enabled) {
    selected_ = std::move(selected);
    options_ = std::move(options);
    // With options a and b and a selected c, a is shown while selected_ keeps c; setValues does
    // not report this fallback through onChange_.
    const std::string shown = labeledChoiceShownValue(selected_, options_);
    const std::string key = labeledChoiceFieldKey(label_, options_, shown);
    const bool enabledChanged = enabled != enabled_;
    enabled_ = enabled;
    shown_ = shown;
    if (field_ != nullptr && key == key_) {
        if (enabledChanged) field_->setEnabled(enabled_);
        return;
    }
    // rebuildField reads options_, enabled_, shown_ and key_, so all four must be set before it
    // runs.
    key_ = key;
    rebuildField();
}

void LabeledChoiceField::rebuildField() {
    if (field_ != nullptr) {
        layout_->removeWidget(field_);
        // Deletion waits for the event loop, so setValues can be called from the old drop-down's
        // own change callback without destroying it in mid-call.
        field_->deleteLater();
    }
    std::vector<SelectMenuItem> items;
    for (const ChoiceOption& option : options_) items.push_back({option.value, option.label});
    SelectField::ChangeCallback changed;
    if (enabled_ && onChange_) {
        ChangeCallback report = onChange_;
        changed = [report](const QVariant& value) { report(value.isValid() ? toStdString(value.toString()) : ""); };
    }
    std::optional<QVariant> value;
    // Without options the value stays unset, which is not the same as holding an empty text.
    if (!options_.empty()) value = toQString(shown_);
    field_ = new SelectField(value, std::move(items), std::move(changed), formDropDownLook(), this);
    field_->setObjectName(toQString(key_));
    field_->setFixedHeight(kFormDropDownHeight);
    field_->setEnabled(enabled_);
    layout_->addWidget(field_);
}

}  // namespace nurv
