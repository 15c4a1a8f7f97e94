#include "clients/screens/loyalty/loyalty_screen.h"

#include "clients/promotions/promo_code_form.h"
#include "clients/promotions/promotion_campaigns.h"
#include "clients/screens/common/client_screen_parts.h"
#include "clients/screens/loyalty/promotion_dialog.h"
#include "core/async/no_op_callback.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_text.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace nurv {
namespace {

QFrame* loyaltyCard(const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; } "
                                       "QFrame#%1 QLabel { background: transparent; }")
                            .arg(name, currentAppColors().surface.name(), currentAppColors().border.name()));
    return card;
}

std::string text(const Json& object, const char* key) { return jsonTextForm(object.value(key, Json())); }

std::string useStateWord(const Json& use) {
    const std::string state = text(use, "state");
    if (state == "applied") return "Применён";
    if (state == "released") return "Резерв отменён";
    return "Зарезервирован";
}

}  // namespace

std::string loyaltyUsesNote(std::size_t loaded) {
    if (loaded == 0) return "Загруженных записей нет.";
    const auto count = static_cast<long long>(loaded);
    return russianPlural(count, "Последняя ", "Последние ", "Последние ") +
           russianCount(count, "загруженная запись", "загруженные записи", "загруженных записей") +
           " (не более 500). Порядок — по времени действия сотрудника, в часовом поясе компьютера.";
}

ClientQuestion releaseUseQuestion(const Json& use) {
    const std::string name = text(use, "client_name");
    return ClientQuestion{QStringLiteral("Освободить резерв промокода?"),
                          toQString("Оформление для клиента " + (name.empty() ? std::string("без имени") : name) +
                                    " ещё не подтверждено сервером. Сначала проверь синхронизацию на точке: если "
                                    "прокат сохранён локально или находится в очереди, резерв отменять нельзя."),
                          QStringLiteral("Не отменять"), QStringLiteral("Освободить резерв"), true};
}

LoyaltyScreen::LoyaltyScreen(LoyaltyScreenInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("loyalty-screen"));
    if (!inputs_.openPromotion) {
        inputs_.openPromotion = [](QPointer<QWidget> context, std::optional<Json> campaign) {
            return openPromotionDialog(std::move(context), std::move(campaign));
        };
    }
    if (!inputs_.ask) inputs_.ask = askClientQuestion;
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 20);
    rebuild();
    static_cast<void>(loadPromotionCampaigns());
}

QCoro::Task<void> LoyaltyScreen::runScreenBusyAction(std::function<QCoro::Task<void>()> action) {
    if (busy_) co_return;
    QPointer<LoyaltyScreen> self(this);
    busy_ = true;
    error_.reset();
    rebuild();
    std::optional<std::string> failure;
    std::string rawFailure;
    try {
        co_await action();
        // The lists are read again only while the page still exists: a
        // section switch deletes it with the call out.
        if (!self.isNull()) co_await reloadLists();
    } catch (const std::exception& error) {
        // The person reads a sentence; the raw answer goes to the log.
        failure = personErrorText(error);
        rawFailure = error.what();  // what-for-log: with the answer nested in it, if any
        try {
            std::rethrow_if_nested(error);
        } catch (const std::exception& answer) {
            rawFailure += std::string(" (") + answer.what() + ")";  // what-for-log: the server's answer
        } catch (...) {
        }
    }
    if (self.isNull()) co_return;
    if (failure && inputs_.appendDebugLog) inputs_.appendDebugLog("loyalty:action_failed error=" + rawFailure);
    if (failure) error_ = failure;
    // The stored series is read again whatever the action did: a refused
    // creation drops it, a lost answer keeps it for the repeat.
    pending_ = readPendingCampaign(*inputs_.database);
    busy_ = false;
    rebuild();
}

QCoro::Task<void> LoyaltyScreen::reloadLists() {
    QPointer<LoyaltyScreen> self(this);
    PromotionCampaignLists lists = co_await nurv::loadPromotionCampaigns(*inputs_.client, *inputs_.database);
    if (self.isNull()) co_return;
    pending_ = std::move(lists.pendingCampaign);
    campaigns_ = std::move(lists.campaigns);
    uses_ = std::move(lists.uses);
}

QCoro::Task<void> LoyaltyScreen::loadPromotionCampaigns() {
    std::function<QCoro::Task<void>()> action = [this] {
        // The stored series shows even when the server cannot be reached.
        pending_ = readPendingCampaign(*inputs_.database);
        return noOpAsyncCallback();
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::openCampaignCreation() {
    if (busy_ || pending_) co_return;
    QPointer<LoyaltyScreen> self(this);
    const std::optional<Json> campaign = co_await inputs_.openPromotion(QPointer<QWidget>(this), std::nullopt);
    if (!campaign || self.isNull()) co_return;
    std::function<QCoro::Task<void>()> action = [this, campaign] {
        pending_ = *campaign;
        return createPromotionCampaign(*inputs_.client, *inputs_.database, *campaign);
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::retryPendingCampaign() {
    std::function<QCoro::Task<void>()> action = [this] {
        const std::optional<Json> stored = readPendingCampaign(*inputs_.database);
        if (!stored) return noOpAsyncCallback();
        return createPromotionCampaign(*inputs_.client, *inputs_.database, *stored);
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::editCampaignConditions(Json campaign) {
    if (busy_) co_return;
    QPointer<LoyaltyScreen> self(this);
    const std::optional<Json> edited = co_await inputs_.openPromotion(QPointer<QWidget>(this), campaign);
    if (!edited || self.isNull()) co_return;
    std::function<QCoro::Task<void>()> action = [this, campaign, edited] {
        return nurv::editCampaignConditions(*inputs_.client, campaign, *edited);
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::setCampaignEnabled(Json campaign, bool enabled) {
    std::function<QCoro::Task<void>()> action = [this, campaign, enabled] {
        return nurv::setCampaignEnabled(*inputs_.client, campaign, enabled);
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::setPromotionsEnabled(bool enabled) {
    std::function<QCoro::Task<void>()> action = [this, enabled] {
        return savePromotionsEnabled(*inputs_.client, *inputs_.database, enabled);
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::releaseReservationFromUses(Json use) {
    if (busy_) co_return;
    QPointer<LoyaltyScreen> self(this);
    const bool yes = co_await inputs_.ask(QPointer<QWidget>(this), releaseUseQuestion(use));
    if (!yes || self.isNull()) co_return;
    std::function<QCoro::Task<void>()> action = [this, use] {
        return inputs_.service->releasePromoReservation(text(use, "id"), text(use, "rental_id"));
    };
    co_await runScreenBusyAction(std::move(action));
}

QCoro::Task<void> LoyaltyScreen::switchLoyaltyTab(int tab) {
    if (tab == tab_) co_return;
    QPointer<LoyaltyScreen> self(this);
    bool mayLeave = true;
    if (inputs_.confirmLeave) mayLeave = co_await inputs_.confirmLeave();
    if (!mayLeave || self.isNull()) co_return;
    tab_ = tab;
    rebuild();
}

QWidget* LoyaltyScreen::buildHeader(QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        makeClientScreenText(QStringLiteral("Лояльность клиентов"), QStringLiteral("loyalty-title"), header,
                             QStringLiteral("font-size: 22px; font-weight: 700; color: %1;").arg(colors.text.name())));
    layout->addWidget(makeClientScreenText(
        QStringLiteral("Промокоды на прокат и клубные цены. Управление доступно только суперадминистраторам."),
        QStringLiteral("loyalty-subtitle"), header, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    const QString labels[] = {QStringLiteral("Промокоды и акции"), QStringLiteral("Использования"),
                              QStringLiteral("Незавершённые резервы"), QStringLiteral("Клубные цены · тест")};
    for (int tab = 0; tab < 4; ++tab) {
        if (tab == 3 && !inputs_.commonRulesPanel) continue;
        QPushButton* chip = makeAppButton(labels[tab], QStringLiteral("loyalty_tab_%1").arg(tab),
                                          tab == tab_ ? AppButtonLook::tonal : AppButtonLook::outlined, header);
        connect(chip, &QPushButton::clicked, this, [this, tab] { static_cast<void>(switchLoyaltyTab(tab)); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    return header;
}

QWidget* LoyaltyScreen::buildCampaignCard(const Json& campaign, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QFrame* card = loyaltyCard(QStringLiteral("loyalty-campaign"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->addWidget(
        makeClientScreenText(toQString(text(campaign, "name")), QStringLiteral("loyalty-campaign-name"), card,
                             QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(colors.text.name())),
        1);
    const bool enabled = campaign.value("enabled", Json(false)) == Json(true);
    auto* toggle = new QCheckBox(enabled ? QStringLiteral("Включена") : QStringLiteral("Выключена"), card);
    toggle->setObjectName(QStringLiteral("loyalty-campaign-enabled"));
    toggle->setChecked(enabled);
    toggle->setEnabled(!busy_);
    toggle->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name()));
    connect(toggle, &QCheckBox::clicked, this,
            [this, campaign](bool on) { static_cast<void>(setCampaignEnabled(campaign, on)); });
    top->addWidget(toggle);
    layout->addLayout(top);
    layout->addWidget(makeClientScreenText(
        toQString(campaignCodesPreview(campaign)), QStringLiteral("loyalty-campaign-codes"), card,
        QStringLiteral("font-size: 18px; font-weight: 800; color: %1;").arg(colors.primary.name()), true));
    layout->addWidget(makeClientScreenText(toQString(describeCampaignPolicy(campaign)),
                                           QStringLiteral("loyalty-campaign-policy"), card,
                                           QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    auto* buttons = new QHBoxLayout();
    QPushButton* copy = makeAppButton(QStringLiteral("Скопировать коды"), QStringLiteral("loyalty-campaign-copy"),
                                      AppButtonLook::outlined, card);
    connect(copy, &QPushButton::clicked, this, [campaign] {
        QStringList codes;
        for (const Json& entry : campaign.value("codes", Json::array())) codes << toQString(text(entry, "code"));
        QApplication::clipboard()->setText(codes.join(QLatin1Char('\n')));
    });
    buttons->addWidget(copy);
    QPushButton* conditions = makeAppButton(
        QStringLiteral("Условия акции"), QStringLiteral("loyalty-campaign-conditions"), AppButtonLook::outlined, card);
    conditions->setEnabled(!busy_);
    connect(conditions, &QPushButton::clicked, this,
            [this, campaign] { static_cast<void>(editCampaignConditions(campaign)); });
    buttons->addWidget(conditions);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    const Json codes = campaign.value("codes", Json::array());
    auto* expand = new QToolButton(card);
    expand->setObjectName(QStringLiteral("loyalty-campaign-usage"));
    expand->setText(QStringLiteral("Коды и использование · ") + QString::number(codes.is_array() ? codes.size() : 0));
    expand->setCheckable(true);
    expand->setAutoRaise(true);
    expand->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
    layout->addWidget(expand, 0, Qt::AlignLeft);
    auto* lines = new QWidget(card);
    lines->setObjectName(QStringLiteral("loyalty-campaign-usage-lines"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(8, 0, 0, 0);
    if (codes.is_array()) {
        for (const Json& entry : codes) {
            linesLayout->addWidget(
                makeClientScreenText(toQString(text(entry, "code") + " — Использовано: " + text(entry, "used") +
                                               "; зарезервировано: " + text(entry, "reserved")),
                                     QStringLiteral("loyalty-code-line"), lines,
                                     QStringLiteral("color: %1;").arg(colors.text.name()), true));
        }
    }
    lines->setVisible(false);
    connect(expand, &QToolButton::toggled, lines, &QWidget::setVisible);
    layout->addWidget(lines);
    return card;
}

void LoyaltyScreen::buildCampaignsTab(QVBoxLayout* layout, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QFrame* switchCard = loyaltyCard(QStringLiteral("loyalty-switch-card"), parent);
    auto* switchLayout = new QVBoxLayout(switchCard);
    switchLayout->setContentsMargins(16, 12, 16, 12);
    auto* enabled = new QCheckBox(QStringLiteral("Включить промокоды"), switchCard);
    enabled->setObjectName(QStringLiteral("loyalty-promo-enabled"));
    enabled->setChecked(inputs_.client->enabled());
    enabled->setEnabled(!busy_);
    enabled->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.text.name()));
    connect(enabled, &QCheckBox::clicked, this, [this](bool on) { static_cast<void>(setPromotionsEnabled(on)); });
    switchLayout->addWidget(enabled);
    switchLayout->addWidget(makeClientScreenText(
        QStringLiteral("Поле появится при регистрации клиента, оформлении проката и выдаче брони."), QString(),
        switchCard, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    layout->addWidget(switchCard);
    auto* buttons = new QHBoxLayout();
    QPushButton* create = makeAppButton(QStringLiteral("Создать код или серию"), QStringLiteral("loyalty-create"),
                                        AppButtonLook::filled, parent);
    create->setEnabled(!busy_ && !pending_);
    connect(create, &QPushButton::clicked, this, [this] { static_cast<void>(openCampaignCreation()); });
    buttons->addWidget(create);
    QPushButton* refresh =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("loyalty-refresh"), AppButtonLook::outlined, parent);
    refresh->setEnabled(!busy_);
    connect(refresh, &QPushButton::clicked, this, [this] { static_cast<void>(loadPromotionCampaigns()); });
    buttons->addWidget(refresh);
    if (pending_) {
        QPushButton* retry = makeAppButton(QStringLiteral("Проверить и повторить сохранение серии"),
                                           QStringLiteral("loyalty-retry-series"), AppButtonLook::tonal, parent);
        retry->setEnabled(!busy_);
        connect(retry, &QPushButton::clicked, this, [this] { static_cast<void>(retryPendingCampaign()); });
        buttons->addWidget(retry);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(makeClientScreenText(
        QStringLiteral("Скидка уменьшает только стоимость проката. Лимиты учитывают использования и зарезервированные "
                       "скидки."),
        QString(), parent, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    if (!busy_ && campaigns_.empty()) {
        layout->addWidget(makeClientScreenText(QStringLiteral("Промокодов пока нет."), QStringLiteral("loyalty-empty"),
                                               parent, QStringLiteral("color: %1;").arg(colors.textMuted.name())));
    }
    for (const Json& campaign : campaigns_) layout->addWidget(buildCampaignCard(campaign, parent));
}

QWidget* LoyaltyScreen::buildUseCard(const Json& use, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QFrame* card = loyaltyCard(QStringLiteral("loyalty-use"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    const std::string name = text(use, "client_name");
    layout->addWidget(
        makeClientScreenText(toQString((name.empty() ? std::string("Клиент") : name) + " · " + text(use, "code")),
                             QStringLiteral("loyalty-use-title"), card,
                             QStringLiteral("font-weight: 700; color: %1;").arg(colors.text.name())));
    layout->addWidget(makeClientScreenText(
        toQString("Скидка " + serverMoneyText(use.value("discount_amount", Json())) + " · " + text(use, "point_name") +
                  "\n" + formatPromotionTime(use.value("occurred_at", Json())) + " · " + useStateWord(use)),
        QStringLiteral("loyalty-use-subtitle"), card, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    layout->addWidget(makeClientScreenText(
        toQString("Получено сервером: " + formatPromotionTime(use.value("received_at", Json()))),
        QStringLiteral("loyalty-use-received"), card, QStringLiteral("color: %1;").arg(colors.textMuted.name()), true));
    if (text(use, "state") == "reserved") {
        QPushButton* release = makeAppButton(QStringLiteral("Освободить резерв"), QStringLiteral("loyalty-use-release"),
                                             AppButtonLook::outlined, card);
        release->setEnabled(!busy_);
        connect(release, &QPushButton::clicked, this,
                [this, use] { static_cast<void>(releaseReservationFromUses(use)); });
        layout->addWidget(release, 0, Qt::AlignLeft);
    }
    return card;
}

void LoyaltyScreen::buildUsesTab(QVBoxLayout* layout, QWidget* parent, bool reservedOnly) {
    const AppColors& colors = currentAppColors();
    auto* heading = new QHBoxLayout();
    heading->addWidget(
        makeClientScreenText(reservedOnly ? QStringLiteral("Резервы, ожидающие оформления")
                                          : QStringLiteral("История использования промокодов"),
                             QStringLiteral("loyalty-uses-heading"), parent,
                             QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(colors.text.name())),
        1);
    QPushButton* refresh =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("loyalty-refresh"), AppButtonLook::outlined, parent);
    refresh->setEnabled(!busy_);
    connect(refresh, &QPushButton::clicked, this, [this] { static_cast<void>(loadPromotionCampaigns()); });
    heading->addWidget(refresh);
    layout->addLayout(heading);
    layout->addWidget(makeClientScreenText(
        reservedOnly ? QStringLiteral("Резерв удерживает лимит кода. Перед отменой проверь, что на точке нет "
                                      "несинхронизированного проката.")
                     : QString::fromStdString(loyaltyUsesNote(uses_.size())),
        QStringLiteral("loyalty-uses-note"), parent, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    std::size_t shown = 0;
    for (const Json& use : uses_) {
        if (reservedOnly && text(use, "state") != "reserved") continue;
        layout->addWidget(buildUseCard(use, parent));
        ++shown;
    }
    if (!busy_ && shown == 0) {
        layout->addWidget(makeClientScreenText(
            reservedOnly ? QStringLiteral("Незавершённых резервов нет.") : QStringLiteral("Использований пока нет."),
            QStringLiteral("loyalty-empty"), parent, QStringLiteral("color: %1;").arg(colors.textMuted.name())));
    }
}

void LoyaltyScreen::rebuild() {
    if (body_ != nullptr) {
        // Out of the tree at once, deleted once the current event is handled.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader(body_));
    if (tab_ == 3 && inputs_.commonRulesPanel) {
        column->addWidget(inputs_.commonRulesPanel(body_), 1);
        layout_->addWidget(body_);
        body_->show();
        return;
    }
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list lies on the page's own background, in either theme.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                              .arg(currentAppColors().pageBackground.name()));
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(12);
    if (busy_) {
        rows->addWidget(makeClientBusyBar(QStringLiteral("loyalty-progress"), list));
    }
    if (error_) {
        rows->addWidget(makeClientScreenText(toQString(*error_), QStringLiteral("loyalty-error"), list,
                                             QStringLiteral("color: %1;").arg(currentAppColors().danger.name()), true));
    }
    if (tab_ == 0) {
        buildCampaignsTab(rows, list);
    } else {
        buildUsesTab(rows, list, tab_ == 2);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    layout_->addWidget(body_);
    body_->show();
}

QWidget* controlCentreLoyaltyContent(LoyaltyScreenInputs inputs, QWidget* parent) {
    return new LoyaltyScreen(std::move(inputs), parent);
}

}  // namespace nurv
