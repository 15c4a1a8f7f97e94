/*
 * Shows what annulling a rental would change, collects a reason, a comment and two confirmations,
 * and sends the request through a callback. annulmentParts builds the widgets from the server's
 * preview, and the constructor connects them to state_, which holds what the user entered along
 * with the busy flag and the error. follow() redraws the controls from state_, and submit() drives
 * one attempt: prepare, await, check the receipt, then close or show the failure.
 * showRentalAnnulmentDialog wraps this into one awaitable call that yields the receipt, or nothing
 * when there is none.
 */
#include "rentals/changes/screens/annulment/rental_annulment_dialog.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/records/money_text.h"
#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kAnnulmentContentWidth = 508;
// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// uses up two.
constexpr int kAnnulmentCommentLimit = 1000;

// A missing key gives an empty text, so an incomplete preview still produces its line.
QString shown(const Json& object, const char* key) {
    const Json* found = findMember(object, key);
    return QString::fromStdString(found == nullptr ? std::string() : jsonTextForm(*found));
}

// A preview's amount as money.
QString shownMoney(const Json& object, const char* key) {
    const Json* found = findMember(object, key);
    return QString::fromStdString(serverMoneyText(found == nullptr ? Json() : *found));
}

}  // namespace

// The widgets are made before the dialog because the base class constructor already needs the
// finished frame. The struct only carries the pointers across to the members; it owns nothing.
struct RentalAnnulmentDialog::Parts {
    BrandedDialogParts frame;
    QComboBox* reason = nullptr;
    QPlainTextEdit* comment = nullptr;
    QCheckBox* confirmed = nullptr;
    QLineEdit* word = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* error = nullptr;
    QPushButton* close = nullptr;
    QPushButton* submit = nullptr;
};

namespace {

RentalAnnulmentDialog::Parts annulmentParts(const QString& label, const Json& preview) {
    RentalAnnulmentDialog::Parts parts;
    const QString danger = currentAppColors().danger.name();
    // Set by changeDialogScrollArea through its reference parameter; the layout can be used only
    // after that call.
    QVBoxLayout* column = nullptr;
    QScrollArea* area = changeDialogScrollArea(QStringLiteral("rental-annulment-content"), column);
    area->setFixedWidth(kAnnulmentContentWidth);
    area->setMinimumHeight(480);
    QLabel* title = changeDialogTextLine(label, QStringLiteral("rental-annulment-label"), false, true);
    QFont big = title->font();
    // Relative to the current font, so the title follows the system size: 10 pt becomes 11.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.15);
    title->setFont(big);
    column->addWidget(title);
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Только для тестовой, ошибочной или дублирующей записи. Прокат и подписанный документ "
                       "сохранятся в истории."),
        QStringLiteral("rental-annulment-lead"), true));
    // Only the amount before comes from the preview; the zero after the arrow is fixed text, here
    // and in the paid and partner lines.
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Учтённая стоимость: ") + shownMoney(preview, "total_amount") + QStringLiteral(" → 0 ₽"),
        QStringLiteral("rental-annulment-total")));
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Учтённая оплата: ") + shownMoney(preview, "paid_amount") + QStringLiteral(" → 0 ₽"),
        QStringLiteral("rental-annulment-paid")));
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Обратных финансовых операций: ") + shown(preview, "financial_reversals_count"),
        QStringLiteral("rental-annulment-reversals")));
    // The partner list is optional: a missing or non-array value adds no lines, and an entry that
    // is not an object is passed over without losing the rest.
    if (const Json* partners = findMember(preview, "partner_adjustments");
        partners != nullptr && partners->is_array()) {
        for (const Json& partner : *partners) {
            if (!partner.is_object()) continue;
            column->addWidget(changeDialogTextLine(QStringLiteral("Партнёр ") + shown(partner, "partner_name") +
                                                       QStringLiteral(": ") + shownMoney(partner, "before_amount") +
                                                       QStringLiteral(" → 0 ₽. Корректировка: ") +
                                                       shownMoney(partner, "correction_amount") + QStringLiteral("."),
                                                   QStringLiteral("rental-annulment-partner")));
        }
    }
    if (const Json* drawer = findMember(preview, "drawer"); drawer != nullptr && drawer->is_object()) {
        column->addWidget(
            changeDialogTextLine(QStringLiteral("Касса после корректировки: ") + shownMoney(*drawer, "after_amount"),
                                 QStringLiteral("rental-annulment-drawer")));
    }
    // The blockers are worked out from the same preview that follow() gives to the submit rule, so
    // the user can read here why an annulment is not possible.
    for (const std::string& blocker : rentalAnnulmentBlockers(preview)) {
        QLabel* line =
            changeDialogTextLine(QString::fromStdString(blocker), QStringLiteral("rental-annulment-blocker"));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(danger));
        column->addWidget(line);
    }
    column->addSpacing(6);
    column->addWidget(
        changeDialogTextLine(QStringLiteral("Причина"), QStringLiteral("rental-annulment-reason-label"), false, true));
    parts.reason = new QComboBox();
    parts.reason->setObjectName(QStringLiteral("rental-annulment-reason"));
    // The label is for the user and the code travels as item data, which the selection handler
    // reads back; rewording a label therefore does not alter the request.
    for (const RentalAnnulmentReason& reason : rentalAnnulmentReasons())
        parts.reason->addItem(QString::fromUtf8(reason.label), QString::fromLatin1(reason.code));
    column->addWidget(parts.reason);
    column->addWidget(changeDialogTextLine(QStringLiteral("Внутренний комментарий"),
                                           QStringLiteral("rental-annulment-comment-label"), false, true));
    parts.comment = new QPlainTextEdit();
    parts.comment->setObjectName(QStringLiteral("rental-annulment-comment"));
    // Room for about three lines of text plus 16 pixels for frame and margins: a line spacing of
    // 17 gives 67. Longer comments scroll inside the box.
    parts.comment->setMaximumHeight(QFontMetrics(parts.comment->font()).lineSpacing() * 3 + 16);
    column->addWidget(parts.comment);
    column->addWidget(changeDialogTextLine(QStringLiteral("Партнёр увидит причину, но не внутренний комментарий."),
                                           QStringLiteral("rental-annulment-comment-hint"), true));
    // The box's text wraps in a label of its own: a check box's text does
    // not wrap and would widen the column.
    const QString confirmText = QStringLiteral(
        "Подтверждаю исправление ошибочного учёта. Это не фактический возврат денег клиенту и не отмена реальной "
        "выплаты.");
    parts.confirmed = new QCheckBox();
    parts.confirmed->setObjectName(QStringLiteral("rental-annulment-confirmed"));
    // The box has no text of its own, so without this a screen reader would have nothing to
    // announce for it.
    parts.confirmed->setAccessibleName(confirmText);
    auto* confirmRow = new QHBoxLayout();
    confirmRow->addWidget(parts.confirmed, 0, Qt::AlignTop);
    confirmRow->addWidget(changeDialogTextLine(confirmText, QStringLiteral("rental-annulment-confirmed-text")), 1);
    column->addLayout(confirmRow);
    parts.word = new QLineEdit();
    parts.word->setObjectName(QStringLiteral("rental-annulment-word"));
    parts.word->setPlaceholderText(QStringLiteral("Введи АННУЛИРОВАТЬ"));
    column->addWidget(changeDialogTextLine(QStringLiteral("Введи АННУЛИРОВАТЬ"),
                                           QStringLiteral("rental-annulment-word-label"), false, true));
    column->addWidget(parts.word);
    parts.progress = new QProgressBar();
    parts.progress->setObjectName(QStringLiteral("rental-annulment-progress"));
    // An empty range makes Qt show a moving busy bar, as the length of the request is not known.
    parts.progress->setRange(0, 0);
    parts.progress->setTextVisible(false);
    parts.progress->setMaximumHeight(4);
    parts.progress->hide();
    column->addWidget(parts.progress);
    parts.error = changeDialogTextLine(QString(), QStringLiteral("rental-annulment-error"));
    // Lets the user select and copy the error message, for example to pass it on.
    parts.error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.error->setStyleSheet(QStringLiteral("color: %1;").arg(danger));
    parts.error->hide();
    column->addWidget(parts.error);
    // Takes up spare height below the content so that the rows stay together at the top.
    column->addStretch(1);

    parts.close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("rental-annulment-close"), AppButtonLook::text);
    parts.submit =
        makeAppButton(QStringLiteral("Аннулировать"), QStringLiteral("rental-annulment-submit"), AppButtonLook::filled);
    parts.frame = BrandedDialogParts{QStringLiteral("Аннулировать прокат"),
                                     QString(),
                                     appWarningIcon(),
                                     area,
                                     {parts.close, parts.submit},
                                     currentAppColors().danger};
    return parts;
}

}  // namespace

// The preview is copied, not moved, into the second argument: the order in which arguments are
// evaluated is unspecified, so a move could empty it before annulmentParts has read it.
RentalAnnulmentDialog::RentalAnnulmentDialog(const QString& label, Json preview, RentalAnnulmentExecute execute,
                                             QWidget* parent)
    : RentalAnnulmentDialog(annulmentParts(label, preview), preview, std::move(execute), parent) {}

// The base class is built first and takes the frame with its content and buttons; the members then
// keep plain pointers to the same widgets. The handlers only record input in state_. follow() is
// called here and from submit(), not on each edit, so a control rule that depends on typed input
// would need its own call.
RentalAnnulmentDialog::RentalAnnulmentDialog(Parts parts, Json preview, RentalAnnulmentExecute execute, QWidget* parent)
    : BrandedDialog(parts.frame, parent),
      preview_(std::move(preview)),
      execute_(std::move(execute)),
      reason_(parts.reason),
      comment_(parts.comment),
      confirmed_(parts.confirmed),
      word_(parts.word),
      progress_(parts.progress),
      error_(parts.error),
      close_(parts.close),
      submit_(parts.submit) {
    setObjectName(QStringLiteral("rental-annulment-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // The entries were added before this connection, so the combo box's initial selection does not
    // pass through the handler; only later changes do.
    connect(reason_, &QComboBox::currentIndexChanged, this,
            [this] { state_.reasonCode = reason_->currentData().toString().toStdString(); });
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = comment_->toPlainText();
        if (text.size() > kAnnulmentCommentLimit) {
            // setPlainText emits textChanged again, and that nested call stores the shortened
            // text, which is why this one returns without storing. Pasting 1001 units keeps the
            // first 1000, and the nested call no longer exceeds the limit, so it ends there.
            comment_->setPlainText(text.left(kAnnulmentCommentLimit));
            // Replacing the text puts the cursor at the start; without this, further typing would
            // go in front of the comment.
            comment_->moveCursor(QTextCursor::End);
            return;
        }
        state_.comment = text.toStdString();
    });
    connect(confirmed_, &QCheckBox::toggled, this, [this](bool on) { state_.accountingCorrectionConfirmed = on; });
    connect(word_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.word = text.toStdString(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // The task is dropped on purpose: the coroutine runs on by itself and reports its outcome
    // through state_ and the dialog's result.
    connect(submit_, &QPushButton::clicked, this, [this] { static_cast<void>(submit()); });
    follow();
}

// Derives all control states from state_ and can be called repeatedly. Code that changes the busy
// flag or the error has to call it afterwards, or the screen keeps the old picture.
void RentalAnnulmentDialog::follow() {
    const bool inputs = rentalAnnulmentInputsEnabled(state_);
    // The list type is spelled out because the four pointers have different classes and no common
    // type would be deduced.
    for (QWidget* input : std::initializer_list<QWidget*>{reason_, comment_, confirmed_, word_})
        input->setEnabled(inputs);
    close_->setEnabled(!state_.busy);
    submit_->setEnabled(rentalAnnulmentSubmitEnabled(state_, preview_));
    submit_->setText(QString::fromStdString(rentalAnnulmentSubmitCaption(state_)));
    progress_->setVisible(state_.busy);
    error_->setText(state_.error ? QString::fromStdString(*state_.error) : QString());
    error_->setVisible(state_.error.has_value());
}

QCoro::Task<void> RentalAnnulmentDialog::submit() {
    // Stops a second start while a request is still running, independently of the button being
    // disabled.
    if (state_.busy) co_return;
    const std::optional<Json> request = prepareRentalAnnulmentRequest(state_, preview_);
    // Nothing is sent when no request could be prepared; the redraw shows what state_ now holds.
    if (!request) {
        follow();
        co_return;
    }
    // Set before the first suspension, so that the guard above already holds when control returns
    // to the event loop.
    state_.busy = true;
    state_.error.reset();
    follow();
    // The dialog can be destroyed while the request is awaited. The request and the results below
    // are locals of the coroutine and outlive it; the members do not.
    QPointer<RentalAnnulmentDialog> self(this);
    std::optional<Json> receipt;
    std::exception_ptr failure;
    try {
        Json answer = co_await execute_(*request);
        // An answer that does not fit the request is treated like a failed call, so the dialog
        // does not close as successful on it.
        if (!isValidRentalAnnulmentReceipt(answer, *request)) throw StateError("Invalid annulment receipt");
        receipt = std::move(answer);
    } catch (...) {
        // Only kept here: the failure text goes into a member, and that may be touched only after
        // the check that the dialog still exists.
        failure = std::current_exception();
    }
    if (self.isNull()) co_return;
    state_.busy = false;
    if (receipt) {
        // Must be stored before accept(), which emits finished and so lets
        // showRentalAnnulmentDialog go on to read the receipt.
        receipt_ = std::move(receipt);
        accept();
        co_return;
    }
    // The dialog stays open with the entered values untouched, so the user can correct them or try
    // again.
    state_.error = rentalAnnulmentFailureText(failure);
    follow();
}

QCoro::Task<std::optional<Json>> showRentalAnnulmentDialog(QPointer<QWidget> context, QString label, Json preview,
                                                           RentalAnnulmentExecute execute) {
    if (context.isNull()) co_return std::nullopt;
    // Parented to the context's window, which may delete it at any time while it is shown, hence
    // the guarded pointer.
    QPointer<RentalAnnulmentDialog> dialog =
        new RentalAnnulmentDialog(label, std::move(preview), std::move(execute), context->window());
    // open() returns at once, and awaiting finished takes the place of exec(), without a nested
    // event loop.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    std::optional<Json> receipt = dialog->receipt();
    // Deferred because this code may be running from the dialog's own finished signal, where
    // deleting it directly would pull the object from under the emitting call. The receipt is
    // copied out first.
    dialog->deleteLater();
    co_return receipt;
}

}  // namespace nurv
