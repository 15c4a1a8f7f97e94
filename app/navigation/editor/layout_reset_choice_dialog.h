#pragma once
// "Вернуться к интерфейсу по умолчанию": the choice between dropping the
// personal layout and publishing the factory layout for everyone.

#include "navigation/publication/layout_publication_for_everyone.h"

#include <QDialog>

#include <optional>

namespace nurv {

class LayoutResetChoiceDialog : public QDialog {
public:
    explicit LayoutResetChoiceDialog(QWidget* parent = nullptr);

    // The chosen scope; none when dismissed.
    const std::optional<LayoutResetScope>& result() const { return result_; }

private:
    std::optional<LayoutResetScope> result_;
};

// Shows the dialog modally.
std::optional<LayoutResetScope> chooseLayoutResetScope(QWidget* parent);

}  // namespace nurv
