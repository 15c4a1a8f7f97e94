/*
 * Builds and drives the modal dialog that settles how many periods to extend a rental by, how that
 * is paid and on what basis. All choices live in one RentalExtensionDialogState: a click or an
 * edit changes it, and follow() then redraws texts, visibility and enabled buttons from it. A new
 * number of periods also starts an asynchronous quote, whose answer returns to the state under a
 * generation number. Submitting turns the state into a choice, which showRentalExtensionDialog
 * hands to its awaiting caller once the dialog has finished.
 */
#include "rentals/changes/screens/extension/rental_extension_dialog.h"

#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/changes/extension/rental_extension_rules.h"
#include "rentals/changes/screens/change_dialog_parts.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/segmented_choice.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

namespace {

constexpr int kRentalExtensionContentWidth = 460;
// QLineEdit stops typed and pasted text at this many characters.
constexpr int kRentalExtensionBasisLimit = 500;
// The control's value for "no payment now". It exists only in the segmented control: the state
// holds an empty payment method instead, and chooseMethod() and rebuildMethods() translate between
// the two.
const QString kExtensionLater = QStringLiteral("later");

QString extensionText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The content widgets as raw pointers, made before the dialog itself exists: BrandedDialog takes
// its frame in its constructor, so the content and buttons must be ready by then.
struct RentalExtensionDialog::Parts {
    BrandedDialogParts frame;
    QToolButton* less = nullptr;
    QToolButton* more = nullptr;
    QLabel* periods = nullptr;
    QLabel* failure = nullptr;
    QProgressBar* progress = nullptr;
    QWidget* quoteBlock = nullptr;
    QLabel* tariff = nullptr;
    QLabel* currentEnd = nullptr;
    QLabel* newEnd = nullptr;
    QLabel* due = nullptr;
    QLabel* total = nullptr;
    QVBoxLayout* methodSlot = nullptr;
    QLineEdit* basis = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* submit = nullptr;
};

namespace {

// Makes the widgets with their fixed texts but connects nothing. Labels that depend on the state
// start empty and are filled by follow().
RentalExtensionDialog::Parts rentalExtensionParts() {
    RentalExtensionDialog::Parts parts;
    const AppColors& colors = currentAppColors();
    QVBoxLayout* column = nullptr;
    // The call sets column through its second argument; before it the pointer is null, so nothing
    // can be added earlier.
    QScrollArea* area = changeDialogScrollArea(QStringLiteral("rental-extension-content"), column);
    area->setFixedWidth(kRentalExtensionContentWidth);
    area->setMinimumHeight(400);

    auto* periodsRow = new QHBoxLayout();
    periodsRow->setSpacing(8);
    periodsRow->addWidget(changeDialogTextLine(QStringLiteral("Продлить на"), QStringLiteral("rental-extension-lead")));
    parts.less = makeAppIconButton(QStringLiteral("−"), QStringLiteral("Меньше"),
                                   QStringLiteral("rental-extension-less"), AppButtonLook::tonal);
    parts.periods = changeDialogTextLine(QString(), QStringLiteral("rental-extension-periods"), false, true);
    // Keeps the count on one line between its two buttons.
    parts.periods->setWordWrap(false);
    parts.more = makeAppIconButton(QStringLiteral("+"), QStringLiteral("Больше"),
                                   QStringLiteral("rental-extension-more"), AppButtonLook::tonal);
    periodsRow->addWidget(parts.less);
    periodsRow->addWidget(parts.periods);
    periodsRow->addWidget(parts.more);
    periodsRow->addStretch(1);
    column->addLayout(periodsRow);
    column->addWidget(changeDialogTextLine(
        QStringLiteral("На тех же условиях, что при выдаче: тариф и цена продления не меняются. Клиенту приезжать и "
                       "подписывать договор не нужно."),
        QStringLiteral("rental-extension-terms"), true));

    parts.failure = changeDialogTextLine(QString(), QStringLiteral("rental-extension-failure"));
    // Lets the person select the error text and copy it.
    parts.failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.failure->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.danger.name()));
    column->addWidget(parts.failure);
    parts.progress = new QProgressBar();
    parts.progress->setObjectName(QStringLiteral("rental-extension-progress"));
    // A range of 0 to 0 puts QProgressBar in its busy mode, as a quote has no measurable progress.
    parts.progress->setRange(0, 0);
    parts.progress->setTextVisible(false);
    parts.progress->setMaximumHeight(4);
    column->addWidget(parts.progress);
    // The quote lines share one parent widget, so follow() shows or hides them together with a
    // single call.
    parts.quoteBlock = new QWidget();
    parts.quoteBlock->setObjectName(QStringLiteral("rental-extension-quote"));
    auto* quoteColumn = new QVBoxLayout(parts.quoteBlock);
    quoteColumn->setContentsMargins(0, 0, 0, 0);
    quoteColumn->setSpacing(4);
    parts.tariff = changeDialogTextLine(QString(), QStringLiteral("rental-extension-tariff"));
    parts.currentEnd = changeDialogTextLine(QString(), QStringLiteral("rental-extension-current-end"));
    parts.newEnd = changeDialogTextLine(QString(), QStringLiteral("rental-extension-new-end"), false, true);
    parts.due = changeDialogTextLine(QString(), QStringLiteral("rental-extension-due"), false, true);
    parts.total = changeDialogTextLine(QString(), QStringLiteral("rental-extension-total"));
    for (QLabel* line : {parts.tariff, parts.currentEnd, parts.newEnd, parts.due, parts.total})
        quoteColumn->addWidget(line);
    column->addWidget(parts.quoteBlock);

    column->addSpacing(6);
    column->addWidget(changeDialogTextLine(QStringLiteral("Оплата продления"),
                                           QStringLiteral("rental-extension-method-label"), false, true));
    // Left empty here for rebuildMethods(). A layout of its own keeps the control's place in the
    // column each time the control is replaced.
    parts.methodSlot = new QVBoxLayout();
    parts.methodSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(parts.methodSlot);
    column->addWidget(
        changeDialogTextLine(QStringLiteral("Основание"), QStringLiteral("rental-extension-basis-label"), false, true));
    parts.basis = new QLineEdit();
    parts.basis->setObjectName(QStringLiteral("rental-extension-basis"));
    parts.basis->setMaxLength(kRentalExtensionBasisLimit);
    column->addWidget(parts.basis);
    column->addWidget(changeDialogTextLine(QStringLiteral("Сохранится в истории проката."),
                                           QStringLiteral("rental-extension-basis-hint"), true));
    column->addStretch(1);

    parts.cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("rental-extension-cancel"), AppButtonLook::text);
    parts.submit =
        makeAppButton(QStringLiteral("Продлить"), QStringLiteral("rental-extension-submit"), AppButtonLook::filled);
    parts.frame = BrandedDialogParts{QStringLiteral("Продлить прокат"),
                                     QString(),
                                     rentalGlyphIcon(RentalGlyph::clockPlus, colors.primary, 28),
                                     area,
                                     {parts.cancel, parts.submit},
                                     std::nullopt};
    return parts;
}

}  // namespace

// Delegates with the finished parts, so one set of widgets serves both the base class, through
// parts.frame, and the pointer members.
RentalExtensionDialog::RentalExtensionDialog(RentalExtensionQuoteOperation quote, int maxPeriods, QWidget* parent,
                                             const std::string& rentalPaymentType)
    : RentalExtensionDialog(rentalExtensionParts(), std::move(quote), maxPeriods, parent, rentalPaymentType) {}

RentalExtensionDialog::RentalExtensionDialog(Parts parts, RentalExtensionQuoteOperation quote, int maxPeriods,
                                             QWidget* parent, const std::string& rentalPaymentType)
    : BrandedDialog(parts.frame, parent),
      quote_(std::move(quote)),
      maxPeriods_(maxPeriods),
      state_(extensionDialogStateFor(rentalPaymentType)),
      less_(parts.less),
      more_(parts.more),
      periods_(parts.periods),
      failure_(parts.failure),
      progress_(parts.progress),
      quoteBlock_(parts.quoteBlock),
      tariff_(parts.tariff),
      currentEnd_(parts.currentEnd),
      newEnd_(parts.newEnd),
      due_(parts.due),
      total_(parts.total),
      methodSlot_(parts.methodSlot),
      basis_(parts.basis),
      cancel_(parts.cancel),
      submit_(parts.submit) {
    setObjectName(QStringLiteral("rental-extension-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // Filled before textChanged is connected, so the proposed basis does not come back as an edit.
    basis_->setText(extensionText(state_.basis));
    rebuildMethods();
    connect(less_, &QToolButton::clicked, this, [this] { stepPeriods(-1); });
    connect(more_, &QToolButton::clicked, this, [this] { stepPeriods(1); });
    // The basis counts towards whether submitting is allowed, so every edit redraws. It does not
    // enter the quote request, so no new quote is asked.
    connect(basis_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.basis = text.toStdString();
        follow();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Without a valid choice the dialog stays open. choice_ is stored before accept(), because
    // accept() emits finished, which wakes the caller that reads choice(). Cancelling leaves
    // choice_ empty, and that is how the caller tells the two endings apart.
    connect(submit_, &QPushButton::clicked, this, [this] {
        choice_ = extensionChoiceOf(state_);
        if (choice_) accept();
    });
    // Comes last because it runs follow(), which needs the member widgets and the state in place.
    // The task handle is dropped: a QCoro task starts at once and runs on without it, and errors
    // of the quote are caught inside.
    static_cast<void>(reloadWithGenerationGuard());
}

// A true result of the step leads to a new quote, and the reload redraws by itself. Otherwise only
// the redraw is left to do.
void RentalExtensionDialog::stepPeriods(int delta) {
    if (stepExtensionPeriods(state_, delta, maxPeriods_)) {
        static_cast<void>(reloadWithGenerationGuard());
    } else {
        follow();
    }
}

// Carries the control's value into the state: "cash" becomes the method "cash", while "later"
// becomes no method at all.
void RentalExtensionDialog::chooseMethod(const QString& value) {
    // The string is wrapped in an optional explicitly, since the two branches of the conditional
    // need a common type with std::nullopt.
    const std::optional<std::string> method =
        value == kExtensionLater ? std::nullopt : std::optional<std::string>(value.toStdString());
    // Picking the method already set ends here, so neither the basis nor the control is touched.
    if (method == state_.paymentMethod) return;
    chooseExtensionPaymentMethod(state_, method);
    {
        // The change of method may have changed the basis in the state. The field only catches up
        // with it, so textChanged is kept quiet; equal text is not set again, as setText() would
        // move the cursor.
        const QSignalBlocker quiet(basis_);
        if (basis_->text().toStdString() != state_.basis) basis_->setText(extensionText(state_.basis));
    }
    rebuildMethods();
    follow();
}

// The segmented control shows its choice as built: it is made again for
// every change of method.
void RentalExtensionDialog::rebuildMethods() {
    if (methods_ != nullptr) {
        // Its own click may still be running: it goes later, out of sight and
        // no longer found by name.
        methodSlot_->removeWidget(methods_);
        methods_->hide();
        methods_->setObjectName(QString());
        methods_->deleteLater();
    }
    // The selection is read from the state and not from the click, so the first build in the
    // constructor and the later ones work alike.
    const QString selected = state_.paymentMethod ? extensionText(*state_.paymentMethod) : kExtensionLater;
    methods_ = new SegmentedChoice({{QStringLiteral("transfer"), QString::fromStdString(paymentMethodName("transfer"))},
                                    {QStringLiteral("cash"), QString::fromStdString(paymentMethodName("cash"))},
                                    {kExtensionLater, QStringLiteral("Позже")}},
                                   selected, false, [this](const QString& value) { chooseMethod(value); });
    methods_->setObjectName(QStringLiteral("rental-extension-method"));
    methodSlot_->addWidget(methods_);
}

// Asks the quote for the current number of periods. Several requests can be under way: after quick
// steps from 1 to 2 to 3, each answer comes back with the generation it was given at its start, so
// the state can tell the answer for 2 from the newest one for 3.
QCoro::Task<void> RentalExtensionDialog::reloadWithGenerationGuard() {
    const std::int64_t generation = beginExtensionQuote(state_);
    // Redraws before the possible wait, so the new number of periods shows without waiting for its
    // quote.
    follow();
    // The dialog can be destroyed during the wait while this coroutine lives on. The pointer is
    // then null, and it must be checked after the await before any member is used.
    QPointer<RentalExtensionDialog> self(this);
    std::optional<RentalExtensionQuote> quote;
    std::string failure;
    try {
        quote = co_await quote_(state_.periods);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    } catch (...) {
        failure.clear();
    }
    if (self.isNull()) co_return;
    // A failure carries its generation just like a quote, so a late error of an older request can
    // be told apart too.
    if (quote) {
        takeExtensionQuote(state_, generation, std::move(*quote));
    } else {
        takeExtensionQuoteFailure(state_, generation, failure);
    }
    follow();
}

// Draws everything from state_ and changes nothing in it, so it may be called after any change and
// any number of times. With a maximum of 3, one period disables "less", three disable "more", and
// two leave both enabled.
void RentalExtensionDialog::follow() {
    less_->setEnabled(state_.periods > 1);
    more_->setEnabled(state_.periods < maxPeriods_);
    periods_->setText(extensionText(extensionPeriodsText(state_)));
    failure_->setText(state_.failure ? extensionText(*state_.failure) : QString());
    failure_->setVisible(state_.failure.has_value());
    // Neither a quote nor a failure means that an answer is still awaited.
    progress_->setVisible(!state_.quote && !state_.failure);
    quoteBlock_->setVisible(state_.quote.has_value());
    // Without a quote the texts keep their old values, which do not show because the whole block
    // is hidden.
    if (state_.quote) {
        const RentalExtensionQuote& quote = *state_.quote;
        tariff_->setText(QStringLiteral("Тариф: ") + extensionText(quote.tariffTitle));
        // A quote with no tariff title drops the line instead of leaving a bare caption.
        tariff_->setVisible(!quote.tariffTitle.empty());
        currentEnd_->setText(QStringLiteral("Сейчас до: ") +
                             extensionText(formatDateTimeShort(quote.currentPlannedEnd)));
        newEnd_->setText(QStringLiteral("Будет до: ") + extensionText(formatDateTimeShort(quote.newPlannedEnd)));
        due_->setText(QStringLiteral("К оплате за продление: ") +
                      extensionText(formatRublesExact(remainingAmountDue(quote))));
        total_->setText(QStringLiteral("Итого за прокат: ") +
                        extensionText(formatRublesExact(rentalQuoteTotal(quote))));
    }
    submit_->setEnabled(extensionConfirmEnabled(state_));
}

// Runs no nested event loop: open() returns at once and the coroutine is suspended until the
// dialog has finished. A context that is already gone gives the same empty result as a cancel.
QCoro::Task<std::optional<RentalExtensionChoice>> showRentalExtensionDialog(QPointer<QWidget> context,
                                                                            RentalExtensionQuoteOperation quote,
                                                                            int maxPeriods,
                                                                            std::string rentalPaymentType) {
    if (context.isNull()) co_return std::nullopt;
    // The top-level window becomes the parent and so owns the dialog. If it deletes the dialog
    // during the wait, the QPointer reads null and the result is empty.
    QPointer<RentalExtensionDialog> dialog =
        new RentalExtensionDialog(std::move(quote), maxPeriods, context->window(), rentalPaymentType);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    // Copied out, because choice() returns a reference into the dialog, which is given up on the
    // next line.
    std::optional<RentalExtensionChoice> choice = dialog->choice();
    dialog->deleteLater();
    co_return choice;
}

}  // namespace nurv
