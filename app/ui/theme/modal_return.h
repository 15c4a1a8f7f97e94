#pragma once
// When a modal dialog that held the keyboard closes, the window it blocked
// is made the active window again. A window manager does this on its own;
// without one the desktop gives the keyboard to no window at all, and the
// program would go on with none of its windows active (a remote session on
// the point computer takes that for another program's window in front).
// Installed once in the application content of each side's window.

#include <QObject>
#include <QPointer>

class QWidget;

namespace nurv {

class ModalReturnWatch : public QObject {
public:
    explicit ModalReturnWatch(QObject* parent = nullptr);
    ~ModalReturnWatch() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window that had the keyboard last, while it has not given it up
    // to another.
    QPointer<QWidget> lastActive_;
};

}  // namespace nurv
