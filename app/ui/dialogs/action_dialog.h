#pragma once
// The framed modal dialog in which the workspace edits or creates a record:
// a header band (icon, title, close button), the body of a content builder
// and an optional footer band. A tap outside never closes it; with a close
// guard every close (button, footer, Escape, back) waits for the guard.

#include <QCoroTask>
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nurv {

using DialogRebuild = std::function<void()>;
using DialogClose = std::function<void()>;
using DialogContentBuilder = std::function<QWidget*(DialogRebuild rebuild)>;
using DialogFooterBuilder = std::function<QWidget*(DialogRebuild rebuild, DialogClose close)>;
// Receives the dialog; true allows closing.
using DialogCloseGuard = std::function<QCoro::Task<bool>(QWidget* dialog)>;

inline constexpr double kDefaultActionDialogWidth = 560;

struct ActionDialogOptions {
    double width = kDefaultActionDialogWidth;
    // A dialog whose own rules cap its width (no wider than this, however
    // wide the frame would stretch it).
    std::optional<double> maxWidth;
    // A dialog whose own rules cap its height at a share of the window's
    // (in place of the 92 % of the height limit).
    std::optional<double> maxHeightShare;
    DialogCloseGuard closeGuard;
    DialogFooterBuilder footerBuilder;
    // The header's drawn icon; the arrow out of a box when none is given.
    QIcon headerIcon;
};

class ActionDialog : public QDialog {
    Q_OBJECT
public:
    ActionDialog(QWidget* parent, DialogContentBuilder content, QString title, ActionDialogOptions options);

    // The width limit (twice the requested width, at most the window width
    // minus 48) and the height limit (92 % of the window height).
    static int widthLimit(double requestedWidth, int windowWidth);
    static int heightLimit(int windowHeight);

    // Reruns the builders (body and footer) and takes the active theme again
    // (frame and header); the rebuild function handed to them does so only
    // while the dialog is shown.
    void rebuild();
    // Close through the guard when there is one; at once otherwise.
    Q_INVOKABLE void requestRouteClose();

    void reject() override;

protected:
    // A body that grows while shown (a message that came in under the
    // fields) grows the dialog, up to its limit, rather than cutting its end.
    // It never gets lower: what the person sees stays where it is.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Grows to what its content needs at its width before it shows.
    void showEvent(QShowEvent* event) override;

private:
    void applyFrameTheme();
    void buildHeader();
    void build();
    void closeNow();
    // Grows the dialog, up to its limit, to what its content needs now.
    void growToContent();
    // The height the content needs at the dialog's width (wrapped texts
    // take more lines in a narrower dialog), up to the dialog's limit.
    int wantedHeight() const;
    // The height the content needs at the dialog's width, no more.
    int heightAtWidth() const;

    DialogContentBuilder content_;
    ActionDialogOptions options_;
    QString title_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
    bool guardRunning_ = false;
    bool closing_ = false;
};

// The dialog of a body built once (its fields kept while it is open) with
// its buttons at the end of the footer, 8 px apart, keyed `objectName`; no
// wider than the width asked for unless the options cap it otherwise.
std::unique_ptr<ActionDialog> makeBodyActionDialog(QWidget* parent, QWidget* body, QString title,
                                                   const std::vector<QPushButton*>& buttons, const QString& objectName,
                                                   ActionDialogOptions options = {});

// Opens the dialog over the shell's window and completes once it has closed.
// Does nothing when there is no shell view.
QCoro::Task<void> showActionDialog(QPointer<QWidget> shell, DialogContentBuilder content, QString title,
                                   ActionDialogOptions options = {});

// The dialog width for a window: the window width minus the inset, limited
// to the requested width and not below 280 (an available width below 280 is
// returned as it is; a requested width below 280 is returned as it is).
double fitDialogWidth(const QWidget* context, double requestedWidth, double inset = 24);
double fitDialogWidthFor(double windowWidth, double requestedWidth, double inset = 24);

// Calls the rebuild function while the workspace shell view still exists.
void refreshDialogIfWorkspaceMounted(const QPointer<QWidget>& shell, const DialogRebuild& rebuild);

}  // namespace nurv
