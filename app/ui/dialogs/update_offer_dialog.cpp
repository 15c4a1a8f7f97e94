/*
 * Offers an update and turns the way the dialog ended into yes, later or no answer.
 * showUpdateOfferDialog puts a barrier over the window, shows the dialog and blocks in a local
 * event loop until the dialog finishes or is destroyed. A press on the barrier rejects the dialog,
 * which ends the loop just as a button does. The version content is built by a separate function,
 * so it can be used without the dialog.
 */
#include "ui/dialogs/update_offer_dialog.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/labeled_value.h"
#include "ui/theme/app_colors.h"

#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Covers the window behind the dialog: takes every press and closes the
// dialog with it.
class UpdateOfferBarrier final : public QWidget {
public:
    UpdateOfferBarrier(QWidget* window, QDialog* dialog) : QWidget(window), dialog_(dialog) {
        setObjectName(QStringLiteral("update-offer-barrier"));
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentAppColors().barrier);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press keeps it from passing on to the window underneath.
        event->accept();
        // reject() emits finished, which ends the loop in showUpdateOfferDialog with no answer.
        if (!dialog_.isNull()) dialog_->reject();
    }

private:
    // Not owned: the dialog may be deleted before the barrier is.
    QPointer<QDialog> dialog_;
};

}  // namespace

QWidget* makeUpdateVersionContent(const UpdateManifest& manifest, QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    auto* versions = new VersionChangeBadge(toQString(manifest.version), content);
    versions->setObjectName(QStringLiteral("update-version-line"));
    // The dialog sizes by hints; the two boxes must never be squeezed.
    versions->setMinimumHeight(versions->sizeHint().height());
    column->addWidget(versions);
    // Empty notes add no label, so the column keeps no gap for them.
    if (!manifest.notes.empty()) {
        auto* notes = new QLabel(toQString(manifest.notes), content);
        notes->setObjectName(QStringLiteral("update-notes"));
        notes->setWordWrap(true);
        notes->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textMuted.name()));
        column->addWidget(notes);
    }
    return content;
}

namespace {

// The content starts without a parent because the dialog does not exist yet while the arguments of
// its base class are being made.
BrandedDialogParts offerParts(const UpdateManifest& manifest, QPushButton* later, QPushButton* install) {
    return {QStringLiteral("Доступно обновление"),
            QStringLiteral("Приложение скачает установщик Windows, закроется и откроется заново."),
            appUpdateIcon(),
            makeUpdateVersionContent(manifest, nullptr),
            {later, install}};
}

QPushButton* installButton() {
    QPushButton* install =
        makeAppButton(QStringLiteral("Установить"), QStringLiteral("update-offer-install"), AppButtonLook::filled);
    setAppButtonIcon(install, tintedIcon(appUpdateIcon(), currentAppColors().onPrimary, 18), AppButtonLook::filled);
    install->setIconSize(QSize(18, 18));
    return install;
}

}  // namespace

// The buttons are created inside the base class call and no pointer to them is kept, so the body
// finds them by object name. Changing a name in one place alone would leave that button
// unconnected.
UpdateOfferDialog::UpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent)
    : BrandedDialog(
          offerParts(manifest,
                     makeAppButton(QStringLiteral("Позже"), QStringLiteral("update-offer-later"), AppButtonLook::text),
                     installButton()),
          parent) {
    setObjectName(QStringLiteral("update-offer-dialog"));
    if (auto* later = findChild<QPushButton*>(QStringLiteral("update-offer-later")))
        connect(later, &QPushButton::clicked, this, [this] { done(kLater); });
    if (auto* install = findChild<QPushButton*>(QStringLiteral("update-offer-install")))
        connect(install, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<bool> showUpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent) {
    QWidget* window = parent != nullptr ? parent->window() : nullptr;
    // The window owns the dialog and its barrier: a window that goes while
    // the offer waits takes both along and the offer ends unanswered.
    const QPointer<UpdateOfferDialog> dialog = new UpdateOfferDialog(manifest, window);
    QPointer<UpdateOfferBarrier> barrier;
    if (window != nullptr) {
        barrier = new UpdateOfferBarrier(window, dialog.data());
        barrier->show();
        // Raised above the window's other child widgets, so that presses meant for them land on
        // the barrier.
        barrier->raise();
    }
    QEventLoop loop;
    // Both ways out are connected before the dialog is shown: finished covers an answer or a
    // dismissal, destroyed covers a window that takes the dialog with it. Without the second the
    // loop would keep waiting for a dialog that is gone.
    QObject::connect(dialog.data(), &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(dialog.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    loop.exec();
    // The pointer is null if the window already took the barrier along, and deleting null does
    // nothing.
    delete barrier.data();
    if (dialog.isNull()) return std::nullopt;
    // Read before the delete below, since the result lives in the dialog.
    const int result = dialog->result();
    delete dialog.data();
    if (result == QDialog::Accepted) return true;
    if (result == UpdateOfferDialog::kLater) return false;
    // Result 1 has given true and 2 false; what remains, such as 0 from the barrier, is no answer.
    return std::nullopt;
}

}  // namespace nurv
