#include "rentals/screens/client_checks/confirm_client_identity_by_photo.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kClientIdentityPhotoWidth = 320;
constexpr int kClientIdentityPhotoHeight = 360;

QWidget* clientIdentityContent(const QImage& photo, const QString& clientName) {
    const AppColors& colors = currentAppColors();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    auto* picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("clientIdentityPhoto"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap::fromImage(photo.scaled(kClientIdentityPhotoWidth, kClientIdentityPhotoHeight,
                                                       Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    picture->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px;")
                               .arg(colors.surfaceMuted.name(), colors.border.name()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* name = new QLabel(clientName, content);
    name->setObjectName(QStringLiteral("clientIdentityName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setPixelSize(17);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.text.name()));
    column->addWidget(name);
    auto* note = new QLabel(QString::fromUtf8(kClientIdentityNote), content);
    note->setObjectName(QStringLiteral("clientIdentityNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textMuted.name()));
    column->addWidget(note);
    return content;
}

}  // namespace

std::string clientPhotoKey(const ClientRecord& client) {
    const std::string serverId = trimText(client.local_client_id.value_or(std::string()));
    return serverId.empty() ? std::to_string(client.id) : serverId;
}

std::unique_ptr<QDialog> buildClientIdentityDialog(const QImage& photo, const QString& clientName, QWidget* parent) {
    QPushButton* back =
        makeAppButton(QStringLiteral("Назад"), QStringLiteral("clientIdentityBack"), AppButtonLook::outlined);
    QPushButton* confirm =
        makeAppButton(QStringLiteral("Сверено"), QStringLiteral("clientIdentityConfirm"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QString::fromUtf8(kClientIdentityTitle),
                           QString(),
                           QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView),
                           clientIdentityContent(photo, clientName),
                           {back, confirm}},
        parent);
    dialog->setObjectName(QStringLiteral("clientIdentityDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(QString::fromUtf8(kClientIdentityTitle));
    QDialog* raw = dialog.get();
    QObject::connect(back, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> confirmClientIdentityByPhoto(ClientIdentityCheckForm* form, ClientRecord client,
                                               std::optional<std::string> photoFile) {
    const std::optional<QImage> photo = co_await form->clientPhotoImage(client, std::move(photoFile));
    if (!photo || photo->isNull()) co_return true;
    if (!form->formOpen()) co_return false;
    const QPointer<QWidget> parent = form->dialogParent();
    if (parent.isNull()) co_return false;
    std::string name = clientDisplayName(client);
    if (trimText(name).empty()) name = "Без имени";
    QPointer<QDialog> dialog = buildClientIdentityDialog(*photo, toQString(name), parent->window()).release();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return false;
    const bool confirmed = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    if (!confirmed || !form->formOpen()) co_return false;
    const std::optional<ClientRecord> chosen = form->chosenClient();
    if (!chosen || clientPhotoKey(*chosen) != clientPhotoKey(client)) co_return false;
    form->setPhotoConfirmedClientKey(clientPhotoKey(client));
    co_return true;
}

}  // namespace nurv
