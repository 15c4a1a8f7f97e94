/*
 * Shows a client's photo in a popup when the pointer rests on a name cell. ClientPhotoHoverPreview
 * watches the list's viewport, finds the cell under the pointer and lays a HoverPreviewPopover
 * over it through wrapInClientPhotoHoverPreview. The popover's builder creates a
 * ClientPhotoHoverCard, which loads its image through a cache shared by the popups of one list. At
 * most one cell has a hover area: moving to another cell, leaving, scrolling or pressing a button
 * first clears the old one.
 */
#include "clients/screens/section/client_photo_hover_preview.h"

#include "core/base/text.h"
#include "core/photos/client_photo_ranking.h"
#include "ui/kit/data_list_view.h"
#include "ui/photos/hover_popup.h"
#include "ui/theme/app_colors.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

QString clientHoverKey(const ClientRecord& client) {
    // An id of spaces only counts as missing: with local id 7 the key is then "7".
    const std::string entity = trimText(client.local_client_id.value_or(std::string()));
    return QString::fromStdString(entity.empty() ? std::to_string(client.id) : entity);
}

ClientPhotoHoverCard::ClientPhotoHoverCard(const ClientRecord& client, DeferredFileImage source,
                                           std::shared_ptr<DeferredImageCache> cache, QWidget* parent)
    : QFrame(parent) {
    const AppColors& colors = currentAppColors();
    // Set before the style sheet, which uses the name as its selector so that background and
    // border apply to this frame and not to the labels inside.
    setObjectName(QStringLiteral("client-photo-hover-popup-") + clientHoverKey(client));
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                      .arg(objectName(), colors.surface.name(), colors.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    stack_ = new QStackedLayout;
    column->addLayout(stack_);
    // The first widget added to a stacked layout is the current one, so the placeholder shows
    // until load switches pages.
    stack_->addWidget(new PhotoLoadingPlaceholder(std::nullopt, this));
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("client-photo-hover-image"));
    picture_->setAlignment(Qt::AlignCenter);
    // A label with a pixmap would otherwise take the pixmap's size as its minimum and could not
    // shrink again.
    picture_->setMinimumSize(1, 1);
    picture_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    stack_->addWidget(picture_);
    failure_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->addStretch(1);
    auto* initials = new QLabel(toQString(clientInitials(client.last_name, client.first_name)), failure_);
    initials->setObjectName(QStringLiteral("client-photo-hover-initials"));
    QFont large = initials->font();
    large.setPointSize(36);
    large.setBold(true);
    initials->setFont(large);
    initials->setAlignment(Qt::AlignCenter);
    initials->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(colors.text.name()));
    failureColumn->addWidget(initials);
    auto* hint = new QLabel(QString::fromUtf8(kClientHoverPhotoFailedText), failure_);
    hint->setObjectName(QStringLiteral("client-photo-hover-failed"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(colors.danger.name()));
    failureColumn->addWidget(hint);
    failureColumn->addStretch(1);
    stack_->addWidget(failure_);
    // Started last, because load uses the stack and both pages and may get its image without a
    // wait. The task is dropped on purpose: it keeps running and watches the card through the
    // QPointer.
    static_cast<void>(load(QPointer<ClientPhotoHoverCard>(this), std::move(source), std::move(cache)));
}

// Static, with a guarded pointer in place of this: the popup may close and delete the card during
// the wait.
QCoro::Task<void> ClientPhotoHoverCard::load(QPointer<ClientPhotoHoverCard> self, DeferredFileImage source,
                                             std::shared_ptr<DeferredImageCache> cache) {
    QImage image;
    try {
        image = co_await cache->resolve(std::move(source));
    } catch (const std::exception&) {
        image = QImage();
    }
    // No member may be touched before this check.
    if (self.isNull()) co_return;
    self->loading_ = false;
    self->failed_ = image.isNull();
    self->image_ = image;
    if (self->failed_) {
        self->stack_->setCurrentWidget(self->failure_);
        co_return;
    }
    self->stack_->setCurrentWidget(self->picture_);
    // Does nothing if the label has no real size yet; resizeEvent then draws the picture.
    self->showImage();
}

// Scales from the kept full image each time, so repeated resizing loses no sharpness. A 1200 by
// 800 photo in a 340 by 360 label becomes about 340 by 226.
void ClientPhotoHoverCard::showImage() {
    if (image_.isNull() || picture_->width() < 2 || picture_->height() < 2) return;
    // Fitted inside, never cropped.
    picture_->setPixmap(
        QPixmap::fromImage(image_.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ClientPhotoHoverCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    showImage();
}

QWidget* wrapInClientPhotoHoverPreview(Clock& clock, const ClientRecord& client,
                                       std::optional<DeferredFileImage> source,
                                       std::shared_ptr<DeferredImageCache> cache, QWidget* child, bool enabled,
                                       QWidget* parent) {
    // The child comes back as it was given, and parent is not used in this case.
    if (!enabled || !source) return child;
    HoverPreviewSettings settings;
    settings.key = QStringLiteral("client-photo-hover-") + clientHoverKey(client);
    settings.popupSize = QSize(kClientHoverPhotoWidth, kClientHoverPhotoHeight);
    settings.delay = std::chrono::milliseconds(450);
    settings.gap = 12;
    const DeferredFileImage image = *source;
    // Captured by value, as the popup is built only after the delay, when the arguments of this
    // call are gone.
    settings.buildPopup = [client, image, cache](QWidget* overlay) -> QWidget* {
        return new ClientPhotoHoverCard(client, image, cache, overlay);
    };
    return new HoverPreviewPopover(clock, child, std::move(settings), parent);
}

ClientPhotoHoverPreview::ClientPhotoHoverPreview(DataListView* list, Inputs inputs)
    : QObject(list), list_(list), inputs_(std::move(inputs)) {
    // Without tracking, Qt reports moves only while a button is held.
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
}

// Takes the hover area off the viewport if it is still there; the guarded pointers are null if the
// viewport deleted it first.
ClientPhotoHoverPreview::~ClientPhotoHoverPreview() { clear(); }

QWidget* ClientPhotoHoverPreview::openPopup() const { return popup_.isNull() ? nullptr : popup_->popup(); }

bool ClientPhotoHoverPreview::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            follow(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // The cell under the pointer may change or go away with these events, so the area is
            // dropped and the next move starts afresh.
            clear();
            break;
        default:
            break;
    }
    // The event is passed on, not consumed, so the list handles it as usual.
    return QObject::eventFilter(watched, event);
}

void ClientPhotoHoverPreview::follow(QPoint position) {
    if (list_.isNull()) return;
    const int row = list_->indexAt(position).row();
    // Row -1 means the pointer is below or beside the rows, and then no cell rectangle is asked
    // for.
    const QRect cell = row >= 0 ? list_->cellRect(row, inputs_.nameCell) : QRect();
    if (row < 0 || !cell.contains(position)) {
        clear();
        return;
    }
    // Moves within one cell must not rebuild the area, or the delay would start over each time. A
    // row that got no area is tried again on the next move.
    if (row == row_ && !area_.isNull()) return;
    clear();
    row_ = row;
    if (inputs_.enabled && !inputs_.enabled()) return;
    const std::optional<ClientRecord> client = inputs_.clientAt ? inputs_.clientAt(row) : std::nullopt;
    if (!client || inputs_.clock == nullptr) return;
    std::optional<DeferredFileImage> source = inputs_.sourceOf ? inputs_.sourceOf(*client) : std::nullopt;
    if (!source) return;
    // A transparent area over the cell: clicks still reach the list.
    auto* child = new QWidget;
    child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* wrapped = wrapInClientPhotoHoverPreview(*inputs_.clock, *client, std::move(source), cache_, child, true,
                                                     list_->viewport());
    auto* popup = qobject_cast<HoverPreviewPopover*>(wrapped);
    if (popup == nullptr) {
        // The child has no parent yet, so nobody else would delete it.
        delete wrapped;
        return;
    }
    popup->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The cell rectangle and the area share the viewport's coordinates.
    popup->setGeometry(cell);
    popup->show();
    area_ = popup;
    popup_ = popup;
    // The pointer is already inside: the wait starts now.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(popup, &enter);
}

// May be called at any time, also with nothing open. The leave event goes first, while the popover
// can still react to it; deletion waits for the event loop, and the pointers are emptied at once
// so that follow can build the next area.
void ClientPhotoHoverPreview::clear() {
    row_ = -1;
    if (!popup_.isNull()) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(popup_.data(), &leave);
        popup_->hide();
        popup_->deleteLater();
    }
    popup_.clear();
    area_.clear();
}

}  // namespace nurv
