#pragma once
// The action button of a toolbar: filled when primary, outlined otherwise
// (danger colours when destructive); a busy button's icon keeps turning.
// Without a press callback it is disabled.

#include <QIcon>
#include <QPushButton>

#include <functional>

class QLabel;

namespace nurv {

class SpinningIcon;

inline constexpr int kToolbarLabelMaxWidth = 142;
inline constexpr int kToolbarPrimaryLabelMaxWidth = 260;

struct ToolbarActionItemOptions {
    QString label;
    std::function<void()> onPressed;
    QIcon icon;
    bool busy = false;
    bool destructive = false;
    bool primary = false;
};

class ToolbarActionItem : public QPushButton {
    Q_OBJECT
public:
    explicit ToolbarActionItem(ToolbarActionItemOptions options, QWidget* parent = nullptr);

    QLabel* labelView() const { return label_; }
    QSize sizeHint() const override;
    SpinningIcon* spinner() const { return spinner_; }

private:
    QLabel* label_ = nullptr;
    SpinningIcon* spinner_ = nullptr;
};

}  // namespace nurv
