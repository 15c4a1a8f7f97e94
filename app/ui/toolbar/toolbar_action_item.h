#pragma once
// The action button of a toolbar: filled when primary, outlined otherwise
// (danger colours when destructive); a busy button's icon keeps turning.
// Without a press callback it is disabled; disabled it draws in the muted
// colours, also when it is disabled later.

#include <QIcon>
#include <QPushButton>

#include <functional>

class QFontMetrics;
class QLabel;

namespace nurv {

class SpinningIcon;

inline constexpr int kToolbarLabelMaxWidth = 142;
inline constexpr int kToolbarPrimaryLabelMaxWidth = 260;

// The label as the button shows it, at most `maxWidth` wide: on one line
// when it fits, else its words on two lines (both fit the 46 px button),
// cut with an ellipsis only where two lines do not hold it.
QString toolbarLabelLines(const QString& label, const QFontMetrics& metrics, int maxWidth);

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

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    ToolbarActionItemOptions options_;
    QLabel* label_ = nullptr;
    QLabel* icon_ = nullptr;
    SpinningIcon* spinner_ = nullptr;
};

}  // namespace nurv
