#include "clients/screens/loyalty/promotion_dialog.h"

#include "clients/screens/common/client_screen_parts.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace nurv {
namespace {

constexpr int kPromotionDialogWidth = 760;

QLineEdit* promotionField(const std::string& value, const QString& name, int maxLength, QWidget* parent) {
    auto* field = new QLineEdit(toQString(value), parent);
    field->setObjectName(name);
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

QWidget* captioned(const QString& caption, QWidget* child, QWidget* parent, const QString& hint = {}) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(makeClientScreenText(
        caption, QString(), block,
        QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(currentAppColors().textSecondary.name())));
    layout->addWidget(child);
    if (!hint.isEmpty()) {
        layout->addWidget(makeClientScreenText(
            hint, QString(), block,
            QStringLiteral("font-size: 12px; color: %1;").arg(currentAppColors().textMuted.name())));
    }
    return block;
}

// Two columns side by side from 560 px on, else one under the other.
QWidget* pair(QWidget* left, QWidget* right, int width, QWidget* parent) {
    auto* row = new QWidget(parent);
    QBoxLayout* layout =
        width >= 560 ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : static_cast<QBoxLayout*>(new QVBoxLayout(row));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(left, 1);
    if (right != nullptr) {
        layout->addWidget(right, 1);
    } else if (width >= 560) {
        layout->addStretch(1);
    }
    return row;
}

}  // namespace

PromotionDialog::PromotionDialog(PromoCampaignEditorState form, PromotionTimePicker pickTime, QWidget* parent)
    : QDialog(parent), form_(std::move(form)), pickTime_(std::move(pickTime)) {
    setObjectName(QStringLiteral("promotion-dialog"));
    setWindowTitle(form_.existing ? QStringLiteral("Условия акции") : QStringLiteral("Новый промокод / серия"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("QDialog#promotion-dialog { background: %1; } QLabel { color: %2; } QCheckBox { color: %2; }")
            .arg(colors.surface.name(), colors.text.name()));
    setFixedWidth(kPromotionDialogWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->addWidget(makeClientScreenText(windowTitle(), QStringLiteral("promotion-title"), this,
                                          QStringLiteral("font-size: 20px; font-weight: 700;")));
    auto* holder = new QWidget;
    bodyLayout_ = new QVBoxLayout(holder);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = makeClientScrollBody(holder, QStringLiteral("promotion-scroll"), this);
    scroll->setMinimumHeight(520);
    outer->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("promotion-cancel"), AppButtonLook::text, this);
    auto* save = makeAppButton(form_.existing ? QStringLiteral("Сохранить") : QStringLiteral("Создать"),
                               QStringLiteral("promotion-save"), AppButtonLook::filled, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PromotionDialog::save);
    actions->addWidget(cancel);
    actions->addWidget(save);
    outer->addLayout(actions);
    rebuild();
}

QWidget* PromotionDialog::section(const QString& title, QWidget* parent, QVBoxLayout** fields) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(
        makeClientScreenText(title, QString(), box, QStringLiteral("font-weight: 700; font-size: 15px;")));
    *fields = layout;
    return box;
}

void PromotionDialog::rebuild() {
    if (body_ != nullptr) {
        // Out of the tree at once, deleted once the current event is handled.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const AppColors& colors = currentAppColors();
    const int width = kPromotionDialogWidth - 48;
    body_ = new QWidget(bodyLayout_->parentWidget());
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 8, 0);
    QVBoxLayout* fields = nullptr;
    const auto bind = [this](QLineEdit* field, std::string PromoCodeFormState::*member) {
        connect(field, &QLineEdit::textEdited, this,
                [this, member](const QString& text) { form_.*member = toStdString(text); });
        return field;
    };

    column->addWidget(section(QStringLiteral("Акция и коды"), body_, &fields));
    QWidget* name = captioned(
        QStringLiteral("Название акции"),
        bind(promotionField(form_.name, QStringLiteral("promotion-name"), 120, body_), &PromoCodeFormState::name),
        body_);
    if (form_.existing) {
        fields->addWidget(pair(name, nullptr, width, body_));
        fields->addWidget(
            makeClientScreenText(toQString(existingCodesText(form_)), QStringLiteral("promotion-codes"), body_));
    } else {
        fields->addWidget(pair(name, nullptr, width, body_));
        fields->addWidget(
            pair(captioned(QStringLiteral("Код или префикс серии"),
                           bind(promotionField(form_.code, QStringLiteral("promotion-code"), 32, body_),
                                &PromoCodeFormState::code),
                           body_, QStringLiteral("Например: WELCOME")),
                 captioned(QStringLiteral("Количество уникальных кодов"),
                           bind(promotionField(form_.quantity, QStringLiteral("promotion-quantity"), 4, body_),
                                &PromoCodeFormState::quantity),
                           body_, QStringLiteral("От 1 до 1000. Это размер серии.")),
                 width, body_));
    }

    column->addWidget(section(QStringLiteral("Скидка на прокат"), body_, &fields));
    auto* type = new QComboBox(body_);
    type->setObjectName(QStringLiteral("promotion-discount-type"));
    type->addItem(QStringLiteral("Процент"), QStringLiteral("percent"));
    type->addItem(QStringLiteral("Сумма в рублях"), QStringLiteral("fixed"));
    type->setCurrentIndex(form_.discountType == "percent" ? 0 : 1);
    connect(type, &QComboBox::currentIndexChanged, this, [this, type](int) {
        form_.discountType = toStdString(type->currentData().toString());
        form_.discountError.reset();
        rebuild();
    });
    // No length limit: a longer amount is refused under the field, not cut.
    auto* value = bind(promotionField(form_.discountValue, QStringLiteral("promotion-discount-value"), 0, body_),
                       &PromoCodeFormState::discountValue);
    auto* valueRow = new QWidget(body_);
    auto* valueLayout = new QHBoxLayout(valueRow);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->addWidget(value, 1);
    valueLayout->addWidget(
        makeClientScreenText(form_.discountType == "percent" ? QStringLiteral("%") : QStringLiteral("₽"),
                             QStringLiteral("promotion-discount-suffix"), valueRow));
    auto* valueBox = new QWidget(body_);
    auto* valueColumn = new QVBoxLayout(valueBox);
    valueColumn->setContentsMargins(0, 0, 0, 0);
    valueColumn->setSpacing(2);
    valueColumn->addWidget(valueRow);
    QLabel* valueRefusal = makeFieldRefusalLine(QStringLiteral("promotion-discount-error"), valueBox);
    valueColumn->addWidget(valueRefusal);
    showFieldRefusal(valueRefusal, form_.discountError);
    fields->addWidget(pair(captioned(QStringLiteral("Вид скидки"), type, body_),
                           captioned(QStringLiteral("Размер скидки"), valueBox, body_), width, body_));
    fields->addWidget(makeClientScreenText(
        QStringLiteral("Залог не уменьшается. Подтверждённая скидка сохраняется в оформленном прокате."), QString(),
        body_, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));

    column->addWidget(section(QStringLiteral("Кому доступна акция"), body_, &fields));
    auto* newOnly = new QCheckBox(QStringLiteral("Только для новых клиентов"), body_);
    newOnly->setObjectName(QStringLiteral("promotion-new-clients"));
    newOnly->setChecked(form_.newClientsOnly);
    connect(newOnly, &QCheckBox::toggled, this, [this](bool on) {
        form_.newClientsOnly = on;
        rebuild();
    });
    fields->addWidget(newOnly);
    fields->addWidget(makeClientScreenText(
        form_.newClientsOnly ? QStringLiteral("Код необходимо указать при регистрации клиента.")
                             : QStringLiteral("Код доступен новым и действующим клиентам."),
        QStringLiteral("promotion-audience"), body_, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));

    column->addWidget(section(QStringLiteral("Лимиты каждого кода"), body_, &fields));
    fields->addWidget(
        makeClientScreenText(QStringLiteral("Размер серии, общий лимит и лимит одного клиента задаются независимо."),
                             QString(), body_, QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    const auto limitColumn = [&](const QString& switchText, const char* switchName, bool PromoCodeFormState::*unlimited,
                                 const QString& caption, const char* fieldName,
                                 std::string PromoCodeFormState::*limit) {
        auto* box = new QWidget(body_);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new QCheckBox(switchText, box);
        toggle->setObjectName(QString::fromLatin1(switchName));
        toggle->setChecked(form_.*unlimited);
        connect(toggle, &QCheckBox::toggled, this, [this, unlimited](bool on) {
            form_.*unlimited = on;
            rebuild();
        });
        layout->addWidget(toggle);
        if (!(form_.*unlimited)) {
            layout->addWidget(captioned(
                caption, bind(promotionField(form_.*limit, QString::fromLatin1(fieldName), 6, box), limit), box));
        }
        layout->addStretch(1);
        return box;
    };
    fields->addWidget(pair(
        limitColumn(QStringLiteral("Общее использование кода без ограничений"), "promotion-total-unlimited",
                    &PromoCodeFormState::totalUnlimited, QStringLiteral("Общий лимит каждого кода на всех клиентов"),
                    "promotion-total-limit", &PromoCodeFormState::totalLimit),
        limitColumn(QStringLiteral("Для одного клиента без ограничений"), "promotion-client-unlimited",
                    &PromoCodeFormState::perClientUnlimited, QStringLiteral("Лимит одного кода на одного клиента"),
                    "promotion-client-limit", &PromoCodeFormState::perClientLimit),
        width, body_));

    column->addWidget(section(QStringLiteral("Срок действия: дата и время"), body_, &fields));
    fields->addWidget(makeClientScreenText(
        QStringLiteral("Часовой пояс этого компьютера. Без даты — без ограничения с этой стороны."), QString(), body_,
        QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    const auto timeLine = [&](bool start) {
        auto* line = new QWidget(body_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        const std::optional<Instant>& moment = start ? form_.start : form_.end;
        layout->addWidget(makeClientScreenText(start ? QStringLiteral("Начало") : QStringLiteral("Окончание"),
                                               QString(), line, QStringLiteral("font-weight: 600;")));
        auto* pick = makeAppButton(toQString(formatPromotionTime(moment)),
                                   start ? QStringLiteral("promotion-start") : QStringLiteral("promotion-end"),
                                   AppButtonLook::outlined, line);
        connect(pick, &QPushButton::clicked, this, [this, start] { static_cast<void>(chooseTime(start)); });
        layout->addWidget(pick);
        auto* clear =
            makeAppButton(start ? QStringLiteral("Убрать дату начала") : QStringLiteral("Убрать дату окончания"),
                          start ? QStringLiteral("promotion-start-clear") : QStringLiteral("promotion-end-clear"),
                          AppButtonLook::text, line);
        clear->setEnabled(moment.has_value());
        connect(clear, &QPushButton::clicked, this, [this, start] {
            (start ? form_.start : form_.end).reset();
            rebuild();
        });
        layout->addWidget(clear);
        layout->addStretch(1);
        return line;
    };
    fields->addWidget(timeLine(true));
    fields->addWidget(timeLine(false));
    if (form_.error) {
        column->addWidget(makeClientScreenText(toQString(*form_.error), QStringLiteral("promotion-error"), body_,
                                               QStringLiteral("color: %1;").arg(colors.danger.name())));
    }
    column->addStretch(1);
    bodyLayout_->addWidget(body_);
    body_->show();
}

void PromotionDialog::save() {
    form_.discountError = promoDiscountRefusal(form_);
    auto checked = checkPromoCodeForm(form_);
    if (auto* message = std::get_if<std::string>(&checked)) {
        // The discount's refusal shows under its field, not again below.
        if (form_.discountError == *message)
            form_.error.reset();
        else
            form_.error = *message;
        rebuild();
        return;
    }
    result_ = std::get<Json>(std::move(checked));
    accept();
}

QCoro::Task<void> PromotionDialog::chooseTime(bool start) {
    if (!pickTime_) co_return;
    QPointer<PromotionDialog> self(this);
    const std::optional<Instant> shown = start ? form_.start : form_.end;
    const std::optional<Instant> picked = co_await pickTime_(this, shown);
    if (self.isNull() || !picked || !isVisible()) co_return;
    (start ? form_.start : form_.end) = picked;
    rebuild();
}

QCoro::Task<std::optional<Instant>> pickPromotionTime(QWidget* context, std::optional<Instant> current) {
    QPointer<QWidget> guard(context);
    const QDateTime base =
        (current ? *current : Instant::fromMicrosSinceEpoch(QDateTime::currentMSecsSinceEpoch() * 1000))
            .toLocal()
            .toQDateTime()
            .toLocalTime();
    auto* dateDialog = new QDialog(context);
    dateDialog->setObjectName(QStringLiteral("promotion-date-picker"));
    auto* dateLayout = new QVBoxLayout(dateDialog);
    auto* calendar = new QCalendarWidget(dateDialog);
    calendar->setMinimumDate(QDate(2020, 1, 1));
    calendar->setMaximumDate(QDate(2100, 1, 1));
    calendar->setSelectedDate(base.date());
    dateLayout->addWidget(calendar);
    auto* dateButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dateDialog);
    QObject::connect(dateButtons, &QDialogButtonBox::accepted, dateDialog, &QDialog::accept);
    QObject::connect(dateButtons, &QDialogButtonBox::rejected, dateDialog, &QDialog::reject);
    dateLayout->addWidget(dateButtons);
    QPointer<QDialog> date(dateDialog);
    dateDialog->open();
    co_await qCoro(dateDialog, &QDialog::finished);
    if (date.isNull() || guard.isNull()) co_return std::nullopt;
    const bool datePicked = date->result() == QDialog::Accepted;
    const QDate day = calendar->selectedDate();
    date->deleteLater();
    if (!datePicked || !guard->isVisible()) co_return std::nullopt;

    auto* timeDialog = new QDialog(guard.data());
    timeDialog->setObjectName(QStringLiteral("promotion-time-picker"));
    auto* timeLayout = new QVBoxLayout(timeDialog);
    auto* time = new QTimeEdit(QTime(base.time().hour(), base.time().minute()), timeDialog);
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    timeLayout->addWidget(time);
    auto* timeButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, timeDialog);
    QObject::connect(timeButtons, &QDialogButtonBox::accepted, timeDialog, &QDialog::accept);
    QObject::connect(timeButtons, &QDialogButtonBox::rejected, timeDialog, &QDialog::reject);
    timeLayout->addWidget(timeButtons);
    QPointer<QDialog> clock(timeDialog);
    timeDialog->open();
    co_await qCoro(timeDialog, &QDialog::finished);
    if (clock.isNull()) co_return std::nullopt;
    const bool timePicked = clock->result() == QDialog::Accepted;
    const QTime chosen = time->time();
    clock->deleteLater();
    if (!timePicked) co_return std::nullopt;
    CalendarFields fields;
    fields.year = day.year();
    fields.month = day.month();
    fields.day = day.day();
    fields.hour = chosen.hour();
    fields.minute = chosen.minute();
    co_return Instant::fromLocalFields(fields);
}

QCoro::Task<std::optional<Json>> openPromotionDialog(QPointer<QWidget> context, std::optional<Json> campaign,
                                                     PromotionTimePicker pickTime) {
    if (context.isNull()) co_return std::nullopt;
    PromoCodeFormState form = campaign ? promoCodeFormFor(*campaign) : newPromoCodeForm(generateUuidV4());
    QPointer<PromotionDialog> dialog = new PromotionDialog(std::move(form), std::move(pickTime), context->window());
    fitDialogToWrappedText(dialog);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<Json> result = dialog->result();
    dialog->deleteLater();
    co_return result;
}

}  // namespace nurv
