#include "ui/dialogs/update_offer_dialog.h"

#include "core/base/text.h"
#include "ui/controls/labeled_value.h"
#include "ui/theme/app_colors.h"

#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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
        event->accept();
        dialog_->reject();
    }

private:
    QDialog* dialog_;
};

}  // namespace

QIcon systemUpdateIcon() { return QIcon::fromTheme(QStringLiteral("system-software-update")); }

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

BrandedDialogParts offerParts(const UpdateManifest& manifest, QPushButton* later, QPushButton* install) {
    return {QStringLiteral("Доступно обновление"),
            QStringLiteral("Приложение скачает установщик Windows, закроется и откроется заново."),
            systemUpdateIcon(),
            makeUpdateVersionContent(manifest, nullptr),
            {later, install}};
}

}  // namespace

UpdateOfferDialog::UpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent)
    : BrandedDialog(offerParts(manifest, new QPushButton(QStringLiteral("Позже")),
                               new QPushButton(systemUpdateIcon(), QStringLiteral("Установить"))),
                    parent) {
    setObjectName(QStringLiteral("update-offer-dialog"));
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == QStringLiteral("Позже")) {
            button->setObjectName(QStringLiteral("update-offer-later"));
            connect(button, &QPushButton::clicked, this, [this] { done(kLater); });
        } else if (button->text() == QStringLiteral("Установить")) {
            button->setObjectName(QStringLiteral("update-offer-install"));
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        }
    }
}

std::optional<bool> showUpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent) {
    QWidget* window = parent != nullptr ? parent->window() : nullptr;
    UpdateOfferDialog dialog(manifest, window);
    std::unique_ptr<UpdateOfferBarrier> barrier;
    if (window != nullptr) {
        barrier = std::make_unique<UpdateOfferBarrier>(window, &dialog);
        barrier->show();
        barrier->raise();
    }
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    if (dialog.result() == QDialog::Accepted) return true;
    if (dialog.result() == UpdateOfferDialog::kLater) return false;
    return std::nullopt;
}

}  // namespace nurv
