#pragma once
// The one way a screen runs a modal dialog. A screen is rebuilt (a store
// change, a pull, a point or theme switch) or goes (sign-out) while its
// dialog is open; a dialog made on the stack or as the screen's child would
// be freed with the screen under its own running exec(). So a screen's
// dialog:
//  - lives on the heap over the screen's window (`ScreenDialog`), which
//    deletes it once it has been answered;
//  - holds a page's rebuild back while it is open: `afterDialogsOver` runs
//    the rebuild once the last dialog opened from inside the page closed;
//  - closes unanswered when its screen goes all the same, so it never
//    outlives the screen that opened it and no answer reaches a gone screen.
// scripts/check-dialogs finds a dialog made on the stack or run any other
// way; an awaited dialog goes through `runDialogUntilFinished`.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace nurv {

// The window a dialog of `opener` belongs to; null without an opener.
QWidget* screenDialogParent(QWidget* opener);

// Runs the dialog modally for the opener: its result code, or
// QDialog::Rejected when the opener or the dialog went meanwhile. Without an
// opener the dialog runs on its own.
int execScreenDialog(QWidget* opener, QDialog* dialog);

// True while a dialog opened from `page` or a widget inside it is open.
bool dialogOpenOver(const QWidget* page);

// Runs `rebuild` now, or once no dialog opened from inside `page` is open
// (on a later turn of the loop, and only while the page lives). A later
// rebuild held for the same page replaces the earlier one.
void afterDialogsOver(QWidget* page, std::function<void()> rebuild);

template <typename Dialog>
class ScreenDialog {
public:
    // Makes the dialog with `args` and the opener's window as its parent
    // (the last argument of its constructor).
    template <typename... Args>
    explicit ScreenDialog(QWidget* opener, Args&&... args)
        : opener_(opener),
          hadOpener_(opener != nullptr),
          dialog_(new Dialog(std::forward<Args>(args)..., screenDialogParent(opener))) {}
    // Takes a dialog made elsewhere and moves it over the opener's window.
    ScreenDialog(QWidget* opener, std::unique_ptr<Dialog> made)
        : opener_(opener), hadOpener_(opener != nullptr), dialog_(made.release()) {
        if (dialog_) dialog_->setParent(screenDialogParent(opener), dialog_->windowFlags());
    }
    ~ScreenDialog() { delete dialog_.data(); }
    ScreenDialog(const ScreenDialog&) = delete;
    ScreenDialog& operator=(const ScreenDialog&) = delete;

    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    Dialog* get() const { return dialog_.data(); }

    int exec() {
        if (hadOpener_ && opener_.isNull()) return QDialog::Rejected;
        return execScreenDialog(opener_.data(), dialog_.data());
    }
    // True after exec() while the opener (when there was one) and the dialog
    // are there: the dialog may be read and the opener touched.
    bool answered() const { return (!hadOpener_ || !opener_.isNull()) && !dialog_.isNull(); }

private:
    QPointer<QWidget> opener_;
    bool hadOpener_ = false;
    QPointer<Dialog> dialog_;
};

}  // namespace nurv
