/*
 * Draws a signed rental contract in a modal dialog and keeps it in step with two loads and a
 * repeated access test. start() arms the test and runs the load with online=false; when that ends,
 * the load with online=true follows, the same one the refresh button runs later. The coroutines
 * change contract_, error_, busy_ and savedCopyShown_ and then call render(), which rebuilds the
 * visible part from the fields. Each coroutine holds the view through a QPointer and, once its
 * load ends, tests first that pointer and then the access before it puts a result into the view.
 */
#include "rentals/screens/contracts/signed_contract_view.h"

#include "core/base/text.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

// Serves both as the upper limit of the dialog's width and as its starting width, so the user can
// narrow the dialog but not widen it.
constexpr int kSignedContractWidth = 880;
const char* const kAccessChangedText = "Доступ изменился. Закрой окно и открой договор заново.";

// A string comes back as it is and a number as its JSON text, so an id of 42 reads "42". Null,
// booleans, arrays and objects give an empty string, which the callers treat as no value.
std::string contractValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Reads a member without throwing: a value that is no object, or an object without the key, gives
// a shared null. Lookups can therefore be chained over a document that lacks "terms" or "items".
// The result refers into the object passed in, so that object has to outlive it.
const Json& contractMember(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// The fallback is used after trimming, so a member that holds only spaces gives the fallback just
// as a missing one does.
QString contractTextOr(const Json& object, const char* key, const char* fallback) {
    const std::string text = trimText(contractValueText(contractMember(object, key)));
    return toQString(text.empty() ? std::string(fallback) : text);
}

// The label is made without a parent; the layout it is added to gives it one, so a label that is
// never added would stay with the caller.
QLabel* contractLabel(const QString& text, const QString& style, const QString& name = QString()) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QWidget* contractNotice(const QString& text, const QString& name, const QColor& tint, const QColor& edge) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    // The selector names this one frame because QLabel derives from QFrame: a bare QFrame rule
    // would also draw the border and background around the text inside. For the same reason the
    // name has to be usable as a style sheet id.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(name, tint.name(), edge.name()));
    auto* line = new QVBoxLayout(frame);
    line->setContentsMargins(10, 6, 10, 6);
    auto* label = new QLabel(text, frame);
    label->setObjectName(name + QStringLiteral("-text"));
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(currentAppColors().text.name()));
    line->addWidget(label);
    return frame;
}

// Builds a new page from the contract's "terms" on each call and keeps no reference to the
// contract, as the texts are copied into the labels. Missing members show up as fallback captions
// or dashes, so an incomplete document still gives a full page.
QWidget* termsTab(const LoadedRentalContract& contract) {
    const AppColors& colors = currentAppColors();
    const QString plain = QStringLiteral("color: %1;").arg(colors.text.name());
    const QString muted = QStringLiteral("color: %1;").arg(colors.textMuted.name());
    const Json& terms = contractMember(contract.offer.document, "terms");
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addWidget(contractLabel(contractTextOr(terms, "client_name", "Клиент"),
                                    QStringLiteral("font-size: 16px; font-weight: 600; ") + plain,
                                    QStringLiteral("signed-contract-client")));
    column->addWidget(contractLabel(contractTextOr(terms, "point_name", "Точка проката"), muted,
                                    QStringLiteral("signed-contract-point")));
    auto* values = new QHBoxLayout;
    // The formatters turn a missing or unreadable value into "—", so the row keeps its four
    // columns whatever the terms hold.
    const std::pair<const char*, std::string> facts[] = {
        {"Начало", formatContractTime(contractMember(terms, "start_time"))},
        {"Возврат по договору", formatContractTime(contractMember(terms, "planned_end_time"))},
        {"Стоимость по договору", formatContractMoney(contractMember(terms, "total_amount"))},
        {"Оплата на момент подписи", formatContractMoney(contractMember(terms, "paid_amount"))}};
    for (const auto& [caption, value] : facts) {
        auto* box = new QVBoxLayout;
        box->addWidget(contractLabel(toQString(caption), muted));
        box->addWidget(contractLabel(toQString(value), QStringLiteral("font-weight: 600; ") + plain));
        values->addLayout(box);
    }
    column->addLayout(values);
    column->addWidget(contractLabel(QStringLiteral("Инвентарь и допоборудование"),
                                    QStringLiteral("font-weight: 700; margin-top: 6px; ") + plain));
    const Json& items = contractMember(terms, "items");
    int index = 0;
    // When "items" is no array the loop runs over an empty one and no card is made. Both branches
    // of the condition yield a temporary, which the range-for keeps alive until the loop ends.
    for (const Json& item : items.is_array() ? items : Json::array()) {
        auto* card = new QFrame;
        // The running index makes the name unique, and the style rule below it uses that name, so
        // each card draws its own border. The labels in the card still say "border: none" for
        // themselves.
        card->setObjectName(QStringLiteral("signed-contract-item-%1").arg(index++));
        card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                                .arg(card->objectName(), colors.border.name()));
        auto* line = new QHBoxLayout(card);
        auto* texts = new QVBoxLayout;
        auto* glyph = new QLabel;
        glyph->setStyleSheet(QStringLiteral("border: none;"));
        glyph->setPixmap(rentalGlyphIcon(RentalGlyph::bike, colors.primary, 22).pixmap(22, 22));
        line->addWidget(glyph, 0, Qt::AlignTop);
        texts->addWidget(contractLabel(contractTextOr(item, "bike_name", "Инвентарь"),
                                       QStringLiteral("border: none; font-weight: 600; ") + plain));
        const std::string number = trimText(contractValueText(contractMember(item, "inventory_number")));
        // Inventory and serial numbers have no fallback: an absent or blank one leaves out its
        // whole line, so no caption stands without a value.
        if (!number.empty()) {
            texts->addWidget(
                contractLabel(QStringLiteral("Инв. № ") + toQString(number), QStringLiteral("border: none; ") + muted));
        }
        const std::string serial = trimText(contractValueText(contractMember(item, "serial_number")));
        if (!serial.empty()) {
            texts->addWidget(contractLabel(QStringLiteral("Серийный № ") + toQString(serial),
                                           QStringLiteral("border: none; ") + muted));
        }
        line->addLayout(texts, 1);
        line->addWidget(contractLabel(toQString(formatContractMoney(contractMember(item, "price"))),
                                      QStringLiteral("border: none; font-weight: 600; ") + plain));
        column->addWidget(card);
    }
    column->addWidget(
        contractLabel(QStringLiteral("Условия зафиксированы при подписании. Последующие оплаты и возвраты "
                                     "смотри в самом прокате."),
                      muted));
    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("signed-contract-receipt-toggle"));
    toggle->setText(QStringLiteral("Сведения о подписи"));
    toggle->setCheckable(true);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setStyleSheet(plain);
    // Copied by value because value_or returns a temporary. Without a receipt the object is empty,
    // so the time reads "—" and the receipt id stays blank.
    const Json receipt = contract.offer.receipt.value_or(Json::object());
    // arg() fills the lowest marker still present, so the order of the calls matters. The last
    // call fills %3 and %4 in one pass; with two separate calls, a receipt id that itself
    // contained "%4" would be taken for a marker.
    auto* details = contractLabel(QStringLiteral("Подписан: %1\nВерсия: %2\nКвитанция: %3\nSHA-256: %4")
                                      .arg(toQString(formatContractTime(contractMember(receipt, "accepted_at"))))
                                      .arg(contract.offer.version)
                                      .arg(toQString(contractValueText(contractMember(receipt, "id"))),
                                           toQString(contract.offer.document_sha256)),
                                  muted, QStringLiteral("signed-contract-receipt"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setVisible(false);
    // The label is the context object of the connection, so the connection ends with it and the
    // lambda does not touch a deleted label.
    QObject::connect(toggle, &QToolButton::toggled, details, [toggle, details](bool open) {
        details->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    column->addWidget(toggle);
    column->addWidget(details);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's own background shows through the scrolled body.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area takes ownership of the page, so returning the scroll area hands the whole
    // tree to the caller.
    scroll->setWidget(page);
    return scroll;
}

// Shows the contract's plain text through setHtml, which is what lets it set the line height. A
// missing text gives an empty browser.
QWidget* textTab(const LoadedRentalContract& contract) {
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("signed-contract-text"));
    // Escaping comes before the line breaks are turned into tags; the other way round the tags
    // themselves would be escaped and shown as text. "A<B\nC" becomes "A&lt;B<br>C", so markup
    // inside a contract is displayed and not interpreted.
    const QString body = toQString(contractValueText(contractMember(contract.offer.document, "text"))).toHtmlEscaped();
    text->setHtml(QStringLiteral("<div style=\"line-height: 155%;\">") +
                  QString(body).replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</div>"));
    return text;
}

}  // namespace

// Goes through the text form, so a null, a missing member and a malformed string all fail to parse
// and end in the dash. The instant is converted to local time before it is split into fields:
// 2024-03-05T09:07:00Z reads "05.03.2024 12:07" on a computer three hours ahead of UTC.
std::string formatContractTime(const Json& value) {
    const std::optional<Instant> at = Instant::parseIso8601(contractValueText(value));
    if (!at) return "—";
    const CalendarFields fields = at->toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", fields.day, fields.month, fields.year, fields.hour,
                  fields.minute);
    return text;
}

// Accepts a JSON number or a string with a typed decimal; other kinds, text that does not read and
// a number exactMoneyOf refuses all give "—". A missing price is thus never shown as zero, while a
// real 0 still goes to the ruble formatter.
std::string formatContractMoney(const Json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        // A comma or a point, under any locale.
        const std::optional<double> typed = readTypedDecimal(value.get<std::string>(), kRoundedFractionDigits);
        if (!typed) return "—";
        number = *typed;
    } else {
        return "—";
    }
    const std::optional<Money> amount = exactMoneyOf(number);
    return amount ? formatRublesExact(*amount) : "—";
}

// Builds the fixed frame once; later changes go through render(), which is called last because it
// uses the labels, the notices layout, the stack and the refresh button made before it. No load
// starts here: that is left to start().
SignedContractView::SignedContractView(SignedContractViewInputs inputs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("signed-contract-view"));
    setWindowTitle(QStringLiteral("Договор проката"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QDialog#signed-contract-view { background: %1; }").arg(colors.surface.name()));
    setMaximumWidth(kSignedContractWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(rentalGlyphIcon(RentalGlyph::document, colors.primary, 28).pixmap(28, 28));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(
        contractLabel(QStringLiteral("Договор проката"),
                      QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(colors.text.name()),
                      QStringLiteral("signed-contract-title")));
    signedAt_ = contractLabel(QString(), QStringLiteral("color: %1;").arg(colors.textMuted.name()),
                              QStringLiteral("signed-contract-signed-at"));
    titles->addWidget(signedAt_);
    header->addLayout(titles, 1);
    auto* close = makeAppIconButton(QStringLiteral("\u2715"), QStringLiteral("Закрыть"),
                                    QStringLiteral("signed-contract-close-icon"), AppButtonLook::text, this);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("signed-contract-progress"));
    // An empty range makes the bar a moving busy indicator without a percentage, since the loads
    // report no progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(3);
    layout->addWidget(progress_);
    notices_ = new QVBoxLayout;
    layout->addLayout(notices_);

    // The stack holds two pages: the placeholder with a single sentence, used while there is no
    // contract, and the tabs. render() picks between them.
    body_ = new QStackedWidget(this);
    placeholder_ =
        contractLabel(QString(), QStringLiteral("color: %1; font-size: 15px;").arg(colors.textSecondary.name()),
                      QStringLiteral("signed-contract-placeholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    body_->addWidget(placeholder_);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("signed-contract-tabs"));
    tabs_->setStyleSheet(
        QStringLiteral("QTabWidget::pane { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QTabBar::tab { background: %3; color: %4; padding: 6px 14px; border: 1px solid "
                       "%2; border-bottom: none; }"
                       "QTabBar::tab:selected { background: %1; font-weight: 600; }"
                       "QTextBrowser { background: %1; color: %4; border: none; }")
            .arg(colors.surface.name(), colors.border.name(), colors.surfaceMuted.name(), colors.text.name()));
    body_->addWidget(tabs_);
    layout->addWidget(body_, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    refresh_ = makeAppButton(QStringLiteral("Обновить"), QStringLiteral("signed-contract-refresh"),
                             AppButtonLook::outlined, this);
    refresh_->setIcon(appRefreshIcon());
    connect(refresh_, &QPushButton::clicked, this, [this] { refreshSignedContractView(); });
    actions->addWidget(refresh_);
    auto* dismiss = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("signed-contract-dismiss"),
                                  AppButtonLook::filled, this);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(dismiss);
    layout->addLayout(actions);
    resize(kSignedContractWidth, 640);
    render();
}

// The timer's callback holds a plain pointer to the view, so it is cancelled before the members go
// away. The coroutines need no cancelling, as they hold a QPointer and stop when it is null.
SignedContractView::~SignedContractView() { accessTimer_.cancel(); }

// The access timer is armed before the load, so access is tested while even the first load is
// still waiting.
void SignedContractView::start() {
    scheduleAccessCheck();
    loadSignedContractView(QPointer<SignedContractView>(this));
}

// Each call schedules one check, and the callback schedules the next, which gives a steady series.
// It goes on after access is lost, but then checkContractViewAccess() returns at its first line
// and draws nothing again.
void SignedContractView::scheduleAccessCheck() {
    accessTimer_ = ScheduledCall(*inputs_.clock, kContractAccessCheckInterval, [this] {
        checkContractViewAccess();
        scheduleAccessCheck();
    });
}

// Returns whether the view may still show the contract. The loss is final: accessLost_ is never
// set back, so a condition that turns true again does not revive the view. An unset accessAllowed
// counts as a refusal.
bool SignedContractView::checkContractViewAccess() {
    if (accessLost_) return false;
    if (inputs_.accessAllowed && inputs_.accessAllowed()) return true;
    contract_.reset();
    // The fields are changed before render(), so the drawing finds no contract, a disabled refresh
    // button and the error for the placeholder. Clearing busy_ stops the progress bar although a
    // load may still be running; its result is dropped by the access check that follows it.
    accessLost_ = true;
    busy_ = false;
    savedCopyShown_ = false;
    error_ = kAccessChangedText;
    render();
    return false;
}

// First step of start(): shows what the offline load gives, then asks the server whether that load
// succeeded, found nothing or failed.
QCoro::Task<void> loadSignedContractView(QPointer<SignedContractView> view) {
    std::optional<LoadedRentalContract> saved;
    bool failed = false;
    try {
        saved = co_await view->inputs_.load(false);
    } catch (...) {
        failed = true;  // the first, offline load is silent
    }
    // The dialog may have been closed and deleted during the wait, so no member is used before
    // this test.
    if (view.isNull()) co_return;
    if (!failed) {
        if (!view->checkContractViewAccess()) co_return;
        view->contract_ = saved;
        // Without a saved contract both fields stay empty and the placeholder remains until the
        // server load ends.
        view->savedCopyShown_ = saved.has_value();
        view->render();
    }
    if (view->checkContractViewAccess()) view->refreshSignedContractView();
}

void SignedContractView::refreshSignedContractView() {
    // The access check stands first, so pressing the button also blanks a view whose access has
    // just gone. The busy_ test keeps two server loads from running at once, for instance when the
    // button is pressed during the first refresh.
    if (!checkContractViewAccess() || busy_) return;
    busy_ = true;
    // Only the old error is cleared. The contract stays on screen while the server is asked, with
    // the progress bar above it.
    error_.reset();
    render();
    runSignedContractRefresh(QPointer<SignedContractView>(this));
}

// Runs one server load and turns its outcome into fields. The exception is kept and handled after
// the wait, because the window and access tests have to come before anything is written to the
// view.
QCoro::Task<void> runSignedContractRefresh(QPointer<SignedContractView> view) {
    std::optional<LoadedRentalContract> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await view->inputs_.load(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (view.isNull()) co_return;
    if (view->checkContractViewAccess()) {
        if (!failure) {
            view->contract_ = loaded;
            // A load with online=true may still return a saved copy, so the notice follows the
            // loader's flag and not the kind of load. An empty result clears the contract and puts
            // the sentence on the placeholder.
            view->savedCopyShown_ = loaded && loaded->savedCopy;
            if (!loaded) view->error_ = "У этого проката нет подписанного электронного договора.";
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const RentalContractLoadError& error) {
                // A transient refusal keeps the contract already shown and adds the error as a
                // notice above it; a lasting one removes it, and the error moves to the
                // placeholder.
                if (!error.transient()) view->contract_.reset();
                // person-text: the loader's own Russian sentence (a failure
                // of another kind was told and logged where it was caught)
                view->error_ = personErrorText(error);
            } catch (...) {
                if (view->inputs_.log) view->inputs_.log("signed_contract:check_failed " + failureLogText(failure));
                // A failure of an unknown kind says nothing about whether the contract still
                // holds, so it is removed as well.
                view->contract_.reset();
                view->error_ = "Не удалось проверить договор. Обнови данные и попробуй ещё раз.";
            }
            // After a failure, whatever is still shown is marked as a saved copy, even if it came
            // from the server earlier, because its present status was not confirmed.
            view->savedCopyShown_ = view->contract_.has_value();
        }
    }
    // Reached on success, failure and lost access alike, so the refresh button is not left
    // disabled by busy_ after a load has ended.
    view->busy_ = false;
    view->render();
}

// Rebuilds the notices and the tabs from the fields and can be called at any time after
// construction. With no contract it shows one sentence and returns early; with one it shows the
// signing time, then the notices for annulment, saved copy and error, in that order.
void SignedContractView::render() {
    const AppColors& colors = currentAppColors();
    progress_->setVisible(busy_);
    refresh_->setEnabled(!busy_ && !accessLost_);
    // takeAt() only detaches an item from the layout, so the widget and the item are both deleted
    // here; otherwise old notices would stay on the dialog beside the new ones.
    while (QLayoutItem* item = notices_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!contract_) {
        signedAt_->setVisible(false);
        // While a load runs the loading text wins over an error; the general sentence appears only
        // when there is neither.
        placeholder_->setText(busy_ ? QStringLiteral("Загружаем подписанный договор…")
                                    : toQString(error_.value_or(std::string("Договор недоступен."))));
        body_->setCurrentWidget(placeholder_);
        tabs_->clear();
        return;
    }
    const Json receipt = contract_->offer.receipt.value_or(Json::object());
    signedAt_->setVisible(true);
    signedAt_->setText(QStringLiteral("Подписан ") +
                       toQString(formatContractTime(contractMember(receipt, "accepted_at"))));
    if (contract_->annulled) {
        notices_->addWidget(contractNotice(QStringLiteral("Прокат аннулирован. Договор сохранён для истории."),
                                           QStringLiteral("signed-contract-annulled"), colors.warningTint,
                                           colors.warning));
    }
    if (savedCopyShown_) {
        // The instant is wrapped as ISO text in a Json value so that it goes through the same
        // formatter as the contract's own times.
        const std::string savedAt = formatContractTime(Json(contract_->savedAt.toIso8601()));
        notices_->addWidget(contractNotice(QStringLiteral("Сохранённая копия • ") + toQString(savedAt) +
                                               QStringLiteral(". Актуальность статуса без связи не подтверждена."),
                                           QStringLiteral("signed-contract-saved-copy"), colors.surfaceMuted,
                                           colors.borderStrong));
    }
    if (error_) {
        notices_->addWidget(contractNotice(toQString(*error_), QStringLiteral("signed-contract-error"),
                                           colors.warningTint, colors.warning));
    }
    tabs_->clear();
    tabs_->addTab(termsTab(*contract_), QStringLiteral("Условия и инвентарь"));
    tabs_->addTab(textTab(*contract_), QStringLiteral("Текст договора"));
    body_->setCurrentWidget(tabs_);
}

QCoro::Task<void> showSignedContractView(QPointer<QWidget> context, SignedContractViewInputs inputs) {
    // The caller's widget may be gone by the time this runs; then no dialog is made. Otherwise its
    // top-level window becomes the parent, so the modal dialog belongs to the whole window.
    if (context.isNull()) co_return;
    auto* view = new SignedContractView(std::move(inputs), context->window());
    // The access timer and the first load start with the view; nothing of
    // them waits for it to show.
    view->start();
    co_await runDialogUntilFinished(QPointer<QDialog>(view));
}

}  // namespace nurv
