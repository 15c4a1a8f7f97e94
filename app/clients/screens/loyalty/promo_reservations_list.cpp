#include "clients/screens/loyalty/promo_reservations_list.h"

#include "clients/promotions/promotion_campaigns.h"
#include "clients/screens/common/client_question_dialog.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

PromoReservationsList::PromoReservationsList(RentalPromotionsService& service, MainDatabase& database,
                                             std::function<QCoro::Task<bool>(QWidget*, std::string)> ask,
                                             QWidget* parent)
    : QWidget(parent), service_(service), database_(database), ask_(std::move(ask)) {
    setObjectName(QStringLiteral("promo-reservations"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    static_cast<void>(loadPendingReservations());
}

void PromoReservationsList::rebuild() {
    if (body_ != nullptr) {
        // Out of the tree at once, deleted once the current event is handled.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
        body_ = nullptr;
    }
    setVisible(error_.has_value() || !rows_.empty());
    if (!error_ && rows_.empty()) return;
    const AppColors& colors = currentAppColors();
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    if (error_) {
        QPushButton* retry =
            makeAppButton(toQString(*error_), QStringLiteral("promo-reservations-retry"), AppButtonLook::text, body_);
        retry->setEnabled(!busy_);
        connect(retry, &QPushButton::clicked, this, [this] { static_cast<void>(loadPendingReservations()); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    for (const Json& reservation : rows_) {
        auto* row = new QFrame(body_);
        row->setObjectName(QStringLiteral("promo-reservation-row"));
        row->setStyleSheet(QStringLiteral("QFrame#promo-reservation-row { background: %1; border-radius: 10px; } "
                                          "QLabel { background: transparent; color: %2; }")
                               .arg(colors.warningTint.name(), colors.text.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        auto* texts = new QVBoxLayout();
        auto* title =
            new QLabel(toQString("Незавершённый резерв: " + jsonTextForm(reservation.value("code", Json()))), row);
        title->setObjectName(QStringLiteral("promo-reservation-title"));
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        texts->addWidget(title);
        auto* note =
            new QLabel(QStringLiteral("Оформление не завершено. Сначала заверши или отмени прежний резерв."), row);
        note->setWordWrap(true);
        texts->addWidget(note);
        line->addLayout(texts, 1);
        QPushButton* cancel = makeAppButton(QStringLiteral("Отменить резерв"),
                                            QStringLiteral("promo-reservation-cancel"), AppButtonLook::outlined, row);
        cancel->setEnabled(!busy_);
        connect(cancel, &QPushButton::clicked, this,
                [this, reservation] { static_cast<void>(cancelPendingReservation(reservation)); });
        line->addWidget(cancel, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    layout_->addWidget(body_);
    body_->show();
}

QCoro::Task<void> PromoReservationsList::loadPendingReservations() {
    if (loading_) co_return;
    QPointer<PromoReservationsList> self(this);
    loading_ = true;
    std::optional<std::vector<Json>> kept;
    try {
        kept = co_await loadPendingReservationsWithoutContract(service_, database_);
    } catch (const std::exception&) {
        kept.reset();
    }
    if (self.isNull()) co_return;
    loading_ = false;
    if (kept) {
        rows_ = std::move(*kept);
        error_.reset();
    } else {
        error_ = "Проверить незавершённые резервы промокодов";
    }
    rebuild();
}

QCoro::Task<void> PromoReservationsList::cancelPendingReservation(Json reservation) {
    if (busy_) co_return;
    QPointer<PromoReservationsList> self(this);
    bool yes = false;
    if (ask_) {
        const std::string code = jsonTextForm(reservation.value("code", Json()));
        yes = co_await ask_(this, code);
    }
    if (!yes || self.isNull()) co_return;
    busy_ = true;
    rebuild();
    std::optional<std::string> failure;
    std::string rawFailure;
    try {
        co_await service_.releasePromoReservation(jsonTextForm(reservation.value("id", Json())),
                                                  jsonTextForm(reservation.value("rental_id", Json())));
    } catch (const std::exception& error) {
        // The person reads a sentence; the raw answer goes to the log.
        failure = personErrorText(error);
        rawFailure = personErrorText(error);
    }
    if (self.isNull()) co_return;
    if (failure && appendDebugLog) appendDebugLog("promo_reservation:release_failed error=" + rawFailure);
    if (!failure) co_await loadPendingReservations();
    if (self.isNull()) co_return;
    if (failure) error_ = failure;
    busy_ = false;
    rebuild();
}

QCoro::Task<bool> askCancelUnfinishedReservation(QWidget* context, std::string code) {
    co_return co_await askClientQuestion(
        QPointer<QWidget>(context),
        ClientQuestion{QStringLiteral("Отменить незавершённый резерв?"),
                       toQString("Код " + code +
                                 ". Отменяй только если прокат не оформлен. Если прокат сохранён локально или стоит "
                                 "в очереди, сначала синхронизируй его. После отмены можно заново оформить прокат."),
                       QStringLiteral("Оставить резерв"), QStringLiteral("Отменить резерв"), true});
}

}  // namespace nurv
