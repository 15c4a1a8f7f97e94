#pragma once
// The frame of the application's own dialogs: logo and tinted icon, the
// title in the logo typeface, an optional subtitle, the content and the
// actions right-aligned (wrapping when they do not fit): their rows are laid
// out again whenever one changes its text or is shown or hidden, a hidden
// one taking no room.

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QLabel>

#include <optional>
#include <vector>

namespace nurv {

inline constexpr int kBrandedDialogMaxWidth = 560;
inline constexpr int kBrandedDialogEdge = 24;

struct BrandedDialogParts {
    QString title;
    QString subtitle;  // blank: none, and no gap for it
    QIcon icon;
    QWidget* content = nullptr;
    std::vector<QWidget*> actions;
    std::optional<QColor> accent;  // none: `primary`
};

class BrandedDialog : public QDialog {
    Q_OBJECT
public:
    BrandedDialog(BrandedDialogParts parts, QWidget* parent = nullptr);
    QColor accent() const { return accent_; }
    // Changes the accent (the icon's tint) of a dialog that is already built.
    void setAccent(const QColor& accent);
    // 560 at most, 24 px from the window edges.
    static int widthFor(int windowWidth);
    // Makes the dialog tall enough for its content at its width (after a
    // line appeared or a text grew), never smaller.
    void growToContent();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tintIcon();
    // Scrolls a refusal (a label named "…error…" or "…refusal…") that
    // appeared or changed inside a scrolled part into view, so that it is
    // never left below the part shown; `scroll` false only notes what the
    // dialog opened with.
    void revealShownRefusals(bool scroll = true);
    void revealShownRefusalsLater();

    QColor accent_;
    QIcon icon_;
    QLabel* iconBox_ = nullptr;
};

// A modal dialog of this frame over the parent's window with the title (also
// its window title), the content, the actions and the object name.
BrandedDialog* makeBrandedDialog(QWidget* parent, const QString& title, const QString& objectName, QWidget* content,
                                 std::vector<QWidget*> actions);

}  // namespace nurv
