/*
 * Runs modal dialogs while keeping two process-wide lists: the open dialogs with the widgets that
 * opened them, and the page rebuilds waiting for them. execScreenDialog enters its dialog in the
 * first list before the nested event loop and removes it afterwards, then lets go the rebuilds
 * whose page is free. afterDialogsOver asks the first list and fills the second. The lists have no
 * lock, so the calls belong on the GUI thread.
 */
#include "ui/dialogs/screen_dialog.h"

#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace nurv {

namespace {

struct OpenScreenDialog {
    QPointer<QWidget> opener;
    QPointer<QDialog> dialog;
};

struct HeldPageRebuild {
    QPointer<QWidget> page;
    std::function<void()> rebuild;
};

std::vector<OpenScreenDialog>& openScreenDialogs() {
    static std::vector<OpenScreenDialog> open;
    return open;
}

std::vector<HeldPageRebuild>& heldPageRebuilds() {
    static std::vector<HeldPageRebuild> held;
    return held;
}

// The page is the context object of the queued call, so Qt drops the call if the page is destroyed
// first. Going back through afterDialogsOver holds the rebuild again when another dialog has
// opened over the page in the meantime.
void runQueued(const QPointer<QWidget>& page, std::function<void()> rebuild) {
    QMetaObject::invokeMethod(
        page.data(),
        [page, rebuild = std::move(rebuild)] {
            if (!page.isNull()) afterDialogsOver(page.data(), rebuild);
        },
        Qt::QueuedConnection);
}

// The rebuilds whose pages have no dialog open any more run on the next turn.
void releaseHeldRebuilds() {
    std::vector<HeldPageRebuild>& held = heldPageRebuilds();
    std::vector<HeldPageRebuild> ready;
    for (auto it = held.begin(); it != held.end();) {
        if (it->page.isNull()) {
            it = held.erase(it);
        } else if (!dialogOpenOver(it->page.data())) {
            // Moved out before the erase, which would destroy the callable.
            ready.push_back(std::move(*it));
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    for (HeldPageRebuild& entry : ready) runQueued(entry.page, std::move(entry.rebuild));
}

}  // namespace

QWidget* screenDialogParent(QWidget* opener) { return opener != nullptr ? opener->window() : nullptr; }

int execScreenDialog(QWidget* openedBy, QDialog* dialog) {
    const QPointer<QDialog> guard(dialog);
    if (guard.isNull()) return QDialog::Rejected;
    if (openedBy == nullptr) {
        const int result = dialog->exec();
        return guard.isNull() ? QDialog::Rejected : result;
    }
    const QPointer<QWidget> opener(openedBy);
    // The opener going closes the dialog unanswered.
    const QMetaObject::Connection closing = QObject::connect(openedBy, &QObject::destroyed, dialog, [guard] {
        if (!guard.isNull()) guard->reject();
    });
    openScreenDialogs().push_back({opener, guard});
    const int result = dialog->exec();
    QObject::disconnect(closing);
    std::vector<OpenScreenDialog>& open = openScreenDialogs();
    // The dialog may be freed by now, so it is compared by address and not dereferenced. Entries
    // of dialogs that are still running further out stay.
    open.erase(std::remove_if(open.begin(), open.end(),
                              [dialog](const OpenScreenDialog& entry) {
                                  return entry.dialog.isNull() || entry.dialog.data() == dialog;
                              }),
               open.end());
    releaseHeldRebuilds();
    return opener.isNull() || guard.isNull() ? QDialog::Rejected : result;
}

bool dialogOpenOver(const QWidget* page) {
    if (page == nullptr) return false;
    return std::any_of(openScreenDialogs().begin(), openScreenDialogs().end(), [page](const OpenScreenDialog& entry) {
        return !entry.dialog.isNull() && !entry.opener.isNull() &&
               (entry.opener.data() == page || page->isAncestorOf(entry.opener.data()));
    });
}

void afterDialogsOver(QWidget* page, std::function<void()> rebuild) {
    if (page == nullptr || !rebuild) return;
    if (!dialogOpenOver(page)) {
        rebuild();
        return;
    }
    std::vector<HeldPageRebuild>& held = heldPageRebuilds();
    const auto same = std::find_if(held.begin(), held.end(),
                                   [page](const HeldPageRebuild& entry) { return entry.page.data() == page; });
    if (same != held.end()) {
        // The newer rebuild takes over the place of the older one, so a page has at most one entry
        // here.
        same->rebuild = std::move(rebuild);
        return;
    }
    held.push_back({QPointer<QWidget>(page), std::move(rebuild)});
}

}  // namespace nurv
