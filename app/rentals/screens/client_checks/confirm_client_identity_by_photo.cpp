/*
 * Shows a client's photo with their name, kind and phone in a modal dialog and waits for the
 * employee's answer. confirmClientIdentityByPhoto gets the photo from the form, builds the dialog
 * from the client's facts, opens it and awaits its end. The form can close or change its client
 * during either wait, so its state is asked again before the next step relies on it.
 * clientPhotoKey serves both for comparing the clients and for the confirmation recorded, so the
 * two always speak of the same identity.
 */
#include "rentals/screens/client_checks/confirm_client_identity_by_photo.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kClientIdentityContentWidth = 520;
constexpr int kClientIdentityPhotoMinHeight = 300;

QLabel* identityChip(const QString& text, const QString& name, bool emphasised, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(name);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                            .arg((emphasised ? colors.primary : colors.textSecondary).name(),
                                 (emphasised ? colors.primaryTint : colors.surfaceMuted).name()));
    return chip;
}

// Stacks the chips, name, photo and note in one column. Only the photo frame has a stretch factor,
// so it takes the height left under maxHeight while the other rows keep to their own.
QWidget* clientIdentityContent(const QImage& photo, const ClientIdentityFacts& facts, int maxHeight) {
    const AppColors& colors = currentAppColors();
    auto* content = new QWidget();
    content->setMinimumWidth(kClientIdentityContentWidth);
    content->setMaximumHeight(maxHeight);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    auto* chips = new QWidget(content);
    chips->setObjectName(QStringLiteral("clientIdentityChips"));
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(identityChip(facts.clubCard ? QStringLiteral("Клубная карта") : QStringLiteral("Клиент"),
                                    QStringLiteral("clientIdentityKindChip"), facts.clubCard, chips));
    if (!facts.phone.trimmed().isEmpty()) {
        chipRow->addWidget(identityChip(facts.phone.trimmed(), QStringLiteral("clientIdentityPhoneChip"), true, chips));
    }
    chipRow->addStretch(1);
    column->addWidget(chips);
    column->addSpacing(10);

    auto* name = new QLabel(facts.name, content);
    name->setObjectName(QStringLiteral("clientIdentityName"));
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::Black);
    name->setFont(nameFont);
    // Room for two lines and 4 pixels more: a line spacing of 21 gives 46. The metrics come from
    // nameFont after its size and weight are set, as both affect the spacing. A longer name is cut
    // instead of taking height from the photo.
    name->setMaximumHeight(QFontMetrics(nameFont).lineSpacing() * 2 + 4);
    name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.text.name()));
    column->addWidget(name);
    column->addSpacing(12);

    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("clientIdentityPhotoFrame"));
    frame->setMinimumHeight(kClientIdentityPhotoMinHeight);
    // The name in the selector keeps the border on this frame; a rule for QFrame alone would also
    // reach any frame inside it.
    frame->setStyleSheet(QStringLiteral("QFrame#clientIdentityPhotoFrame { background: %1; border: 1px solid %2;"
                                        " border-radius: 12px; }")
                             .arg(colors.surfaceMuted.name(), colors.border.name()));
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(6, 6, 6, 6);
    auto* picture = new ClientPhotoMagnifier(frame);
    picture->setObjectName(QStringLiteral("clientIdentityPhoto"));
    picture->setFit(PhotoFit::contain);
    picture->setImage(photo);
    picture->setEmptyText(QString::fromUtf8(kClientIdentityPhotoFailedText));
    frameColumn->addWidget(picture);
    column->addWidget(frame, 1);
    column->addSpacing(10);

    auto* note = new QLabel(QString::fromUtf8(kClientIdentityNote), content);
    note->setObjectName(QStringLiteral("clientIdentityNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textMuted.name()));
    column->addWidget(note);
    return content;
}

}  // namespace

std::string clientPhotoKey(const ClientRecord& client) {
    // A server id of blanks alone counts as none: with "  " and the row id 42 the key is "42". The
    // key of such a client changes once a server id arrives.
    const std::string serverId = trimText(client.local_client_id.value_or(std::string()));
    return serverId.empty() ? std::to_string(client.id) : serverId;
}

ClientIdentityFacts clientIdentityFacts(const ClientRecord& client) {
    ClientIdentityFacts facts;
    // Trimmed before the test, so a name made of blanks also becomes "Без имени".
    const std::string name = trimText(clientDisplayName(client));
    facts.name = toQString(name.empty() ? std::string("Без имени") : name);
    facts.clubCard = client.has_card;
    const std::string canonical = trimText(client.phone_normalized);
    facts.phone = toQString(canonical.empty() ? trimText(client.phone) : canonical);
    return facts;
}

// The cast drops the fraction: a window of 900 gives 594, while one of 500 would give 330 and is
// raised to 360.
int clientIdentityContentMaxHeight(int windowHeight) { return std::max(360, static_cast<int>(windowHeight * 0.66)); }

// With only a name known, the dialog shows the "Клиент" chip and no phone chip.
std::unique_ptr<QDialog> buildClientIdentityDialog(const QImage& photo, const QString& clientName, QWidget* parent) {
    return buildClientIdentityDialog(photo, ClientIdentityFacts{clientName, false, QString()}, parent);
}

std::unique_ptr<QDialog> buildClientIdentityDialog(const QImage& photo, const ClientIdentityFacts& facts,
                                                   QWidget* parent) {
    // The buttons come before the dialog because its parts take them; they are connected further
    // down, once there is a dialog to close.
    QPushButton* back =
        makeAppButton(QStringLiteral("Назад"), QStringLiteral("clientIdentityBack"), AppButtonLook::outlined);
    QPushButton* confirm =
        makeAppButton(QStringLiteral("Сверено"), QStringLiteral("clientIdentityConfirm"), AppButtonLook::filled);
    // Without a parent there is no window to measure, and a height of 900 is assumed, which caps
    // the content at 594.
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QString::fromUtf8(kClientIdentityTitle),
                           QString(),
                           appInfoIcon(),
                           clientIdentityContent(
                               photo, facts, clientIdentityContentMaxHeight(parent ? parent->window()->height() : 900)),
                           {back, confirm}},
        parent);
    dialog->setObjectName(QStringLiteral("clientIdentityDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(QString::fromUtf8(kClientIdentityTitle));
    // Returning the dialog moves only the owning pointer, not the object, so the connections made
    // through this plain pointer stay valid.
    QDialog* raw = dialog.get();
    QObject::connect(back, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> confirmClientIdentityByPhoto(ClientIdentityCheckForm* form, ClientRecord client,
                                               std::optional<std::string> photoFile) {
    const std::optional<QImage> photo = co_await form->clientPhotoImage(client, std::move(photoFile));
    // Nothing to compare: no photo and a null image both answer true, without a dialog and without
    // a recorded key. This stands before the form test, so it holds even if the form closed during
    // the load.
    if (!photo || photo->isNull()) co_return true;
    if (!form->formOpen()) co_return false;
    const QPointer<QWidget> parent = form->dialogParent();
    if (parent.isNull()) co_return false;
    // Ownership is released because the parent window may delete the dialog during the wait; a
    // unique_ptr would then delete it again, whereas the QPointer turns null and is tested after
    // the wait.
    QPointer<QDialog> dialog =
        buildClientIdentityDialog(*photo, clientIdentityFacts(client), parent->window()).release();
    // The result is still read after the dialog has closed, so closing must not delete it;
    // deleteLater below does that.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() returns at once, unlike exec(), so the coroutine is suspended at the await below and
    // no nested event loop is run.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return false;
    const bool confirmed = dialog->result() == QDialog::Accepted;
    // Not a plain delete: the coroutine may be resumed from within the dialog's own finished
    // signal, and the dialog must outlive that call.
    dialog->deleteLater();
    if (!confirmed || !form->formOpen()) co_return false;
    const std::optional<ClientRecord> chosen = form->chosenClient();
    // Compared by key and not by record, so a refreshed copy of the same client still matches,
    // while another choice made meanwhile voids the confirmation.
    if (!chosen || clientPhotoKey(*chosen) != clientPhotoKey(client)) co_return false;
    form->setPhotoConfirmedClientKey(clientPhotoKey(client));
    co_return true;
}

}  // namespace nurv
