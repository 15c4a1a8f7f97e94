#pragma once
// The labelled drop-down of forms and dialogs: a small bold label above a
// drop-down 46 px high; the shown value is the selected one when it is an
// option, else the first option's. The drop-down carries an identity key
// and is made afresh whenever label, option values or shown value change.

#include "ui/kit/row_context_action.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

class SelectField;

// "rental-param-select:" + label + ":" + the option values joined with "|"
// + ":" + the shown value.
std::string labeledChoiceFieldKey(const std::string& label, const std::vector<ChoiceOption>& options,
                                  const std::string& shownValue);
// The selected value when it is an option, else the first option's, else "".
std::string labeledChoiceShownValue(const std::string& selected, const std::vector<ChoiceOption>& options);

class LabeledChoiceField : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const std::string&)>;

    LabeledChoiceField(std::string label, std::string selected, std::vector<ChoiceOption> options, bool enabled,
                       ChangeCallback onChange, QWidget* parent = nullptr);

    // Takes new values; the drop-down is made afresh when its key changed.
    void setValues(std::string selected, std::vector<ChoiceOption> options, bool enabled);
    const std::string& key() const { return key_; }
    const std::string& shownValue() const { return shown_; }
    SelectField* dropDown() const { return field_; }

private:
    void rebuildField();

    std::string label_;
    std::string selected_;
    std::vector<ChoiceOption> options_;
    bool enabled_ = true;
    ChangeCallback onChange_;
    std::string key_;
    std::string shown_;
    QVBoxLayout* layout_ = nullptr;
    SelectField* field_ = nullptr;
};

}  // namespace nurv
