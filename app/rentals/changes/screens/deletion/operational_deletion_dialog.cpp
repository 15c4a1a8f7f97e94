/*
 * Builds and runs the modal question asked before a record is removed for good: the preview as
 * labelled figures, a reason field and a field for the typed word. A free function makes the
 * widgets first, because the base dialog takes its content and buttons in its constructor, and
 * hands them in one struct to a private constructor that wires them. An edit of either field leads
 * to one method that recomputes the counter, the refusal line and the confirm button. The
 * coroutine at the end opens the dialog, waits for it to finish and returns the trimmed reason, or
 * nothing after a dismissal.
 */
#include "rentals/changes/screens/deletion/operational_deletion_dialog.h"

#include "core/text/money_format.h"
#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// The branded frame is at most 560 wide with its margins; the content keeps
// within it and scrolls vertically.
constexpr int kDeletionContentWidth = 508;
constexpr int kDeletionContentHeight = 520;
// Compared with QString::size(), which counts UTF-16 units, so an emoji usually takes two or more.
// The number is also written out in the hint and in the counter's first text below, and all three
// must change together.
constexpr int kDeletionReasonLimit = 1000;

QString whole(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }
bool notZero(Money amount) { return !amount.isZero(); }

// The label takes the spare width (stretch 1) and the value keeps its own width at the right edge,
// so the values line up in a column whatever the labels' lengths.
void addFigure(QVBoxLayout* column, const QString& label, const QString& value) {
    auto* row = new QHBoxLayout();
    QLabel* name = changeDialogTextLine(label, QStringLiteral("deletion-figure-label"), true);
    QLabel* shown = changeDialogTextLine(value, QStringLiteral("deletion-figure-value"), false, true);
    shown->setAccessibleName(label);
    row->addWidget(name, 1);
    row->addWidget(shown, 0, Qt::AlignRight);
    column->addLayout(row);
}

void addHeading(QVBoxLayout* column, const QString& text) {
    column->addSpacing(6);
    column->addWidget(changeDialogTextLine(text, QStringLiteral("deletion-heading"), false, true));
}

// Exactly "first_life_open" reads as a first opening; every other class, an unknown one included,
// falls to the restricted wording, so a new value still gives a readable line.
void addLifecycle(QVBoxLayout* column, const DeletionLifecycleSummary& lifecycle) {
    addHeading(column, QStringLiteral("Жизненный цикл"));
    addFigure(column, QStringLiteral("Статус"), QString::fromStdString(lifecycleStatusLabel(lifecycle.status)));
    addFigure(column, QStringLiteral("Класс"),
              lifecycle.classification == "first_life_open" ? QStringLiteral("Первое открытие")
                                                            : QStringLiteral("Ограниченный"));
}

// The status is shown in every case, while the other lines are dropped when they would say
// nothing: a zero amount, an absent method, a count of zero. A deposit with none of these takes
// the heading and one line.
void addDeposit(QVBoxLayout* column, const DeletionDepositSummary& deposit) {
    addHeading(column, QStringLiteral("Залог"));
    addFigure(column, QStringLiteral("Статус залога"), QString::fromStdString(depositStatusLabel(deposit.status)));
    if (notZero(deposit.amount)) addFigure(column, QStringLiteral("Сумма залога"), whole(deposit.amount));
    if (deposit.receiveMethod)
        addFigure(column, QStringLiteral("Получение залога"), QString::fromStdString(*deposit.receiveMethod));
    if (deposit.settlementMethod)
        addFigure(column, QStringLiteral("Расчёт по залогу"), QString::fromStdString(*deposit.settlementMethod));
    if (deposit.immutableEventCount > 0)
        addFigure(column, QStringLiteral("Неизменяемых событий"), QString::number(deposit.immutableEventCount));
    if (deposit.adminCorrectionCount > 0)
        addFigure(column, QStringLiteral("Админ-коррекций"), QString::number(deposit.adminCorrectionCount));
}

// The first three amounts are shown even at zero, so that the effect on the till reads as a sum,
// such as 5000, then -1500, then 3500. They arrive ready in the summary and are not added up here.
void addDrawer(QVBoxLayout* column, const DeletionDrawerImpact& drawer) {
    addHeading(column, QStringLiteral("Касса после удаления"));
    addFigure(column, QStringLiteral("Было"), whole(drawer.beforeAmount));
    addFigure(column, QStringLiteral("Изменение"), whole(drawer.deltaAmount));
    addFigure(column, QStringLiteral("Станет"), whole(drawer.afterAmount));
    if (notZero(drawer.cashIncomeRemoved))
        addFigure(column, QStringLiteral("Удаляемый наличный доход"), whole(drawer.cashIncomeRemoved));
    if (notZero(drawer.cashExpenseRemoved))
        addFigure(column, QStringLiteral("Удаляемый наличный расход"), whole(drawer.cashExpenseRemoved));
    // Tested for a positive amount, not merely a non-zero one: a negative value would otherwise be
    // printed as money missing from the till.
    if (drawer.shortfallAmount.isPositive())
        addFigure(column, QStringLiteral("Нехватка"), whole(drawer.shortfallAmount));
    if (!drawer.affectedShiftIds.empty())
        addFigure(column, QStringLiteral("Затронуто смен"),
                  QString::number(static_cast<qsizetype>(drawer.affectedShiftIds.size())));
}

void addWarnings(QVBoxLayout* column, const std::vector<std::string>& warnings) {
    const AppColors& colors = currentAppColors();
    auto* box = new QWidget();
    // The style sheet below selects by this name, which keeps the border and the tint on the box;
    // a rule without a selector would also reach the labels inside it.
    box->setObjectName(QStringLiteral("deletion-warnings"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // HexArgb keeps the alpha of the tint, which the plain name() used for the border leaves out.
    box->setStyleSheet(
        QStringLiteral("#deletion-warnings { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(colors.warningTint.name(QColor::HexArgb), colors.warning.name()));
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(
        changeDialogTextLine(QStringLiteral("Предупреждения"), QStringLiteral("deletion-warnings-title"), false, true));
    for (const std::string& warning : warnings)
        inner->addWidget(changeDialogTextLine(QStringLiteral("• ") + QString::fromStdString(warning),
                                              QStringLiteral("deletion-warning")));
    column->addWidget(box);
}

}  // namespace

// Carries the widgets from the function that builds them to the constructor that connects them.
// The pointers do not own anything: the fields and labels sit in the frame's body and the two
// buttons in its button list.
struct OperationalDeletionDialog::Parts {
    BrandedDialogParts frame;
    QPlainTextEdit* reason = nullptr;
    QLabel* reasonError = nullptr;
    QLabel* counter = nullptr;
    QLineEdit* word = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};

namespace {

// Creates and arranges everything but connects nothing, since the handlers need the dialog and
// that does not exist yet. Widgets the dialog has to read or change later are kept in the returned
// parts; the others can be reached through the body alone.
OperationalDeletionDialog::Parts deletionParts(const QString& title, const OperationalDeletionPreview& preview) {
    OperationalDeletionDialog::Parts parts;
    // Set by the next call to the layout inside the scroll area, and pointed at the fixed layout
    // further down.
    QVBoxLayout* column = nullptr;
    QScrollArea* area = changeDialogScrollArea(QStringLiteral("operational-deletion-content"), column);
    // The figures scroll; the reason and the confirmation word stay below
    // them in view however long the preview is.
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("operational-deletion-body"));
    body->setFixedWidth(kDeletionContentWidth);
    body->setMinimumHeight(kDeletionContentHeight);
    auto* inputs = new QVBoxLayout(body);
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setSpacing(8);
    inputs->addWidget(area, 1);
    column->addWidget(changeDialogTextLine(title, QStringLiteral("operational-deletion-title"), false, true));
    column->addWidget(changeDialogTextLine(
        QStringLiteral("Сервер атомарно удалит запись и связанные финансовые операции, начисления и складские "
                       "изменения. Причина сохранится в аудите. Отменить действие после подтверждения нельзя."),
        QStringLiteral("operational-deletion-lead"), true));
    // Income operations, their amount and the payroll amount are shown even at zero, so the reader
    // sees that nothing of the kind is lost. The other counts and amounts appear when they are not
    // empty.
    addFigure(column, QStringLiteral("Связанных операций дохода"), QString::number(preview.cashOperationsCount));
    addFigure(column, QStringLiteral("Доход будет удалён"), whole(preview.cashIncomeAmount));
    if (preview.paymentRowsCount > 0)
        addFigure(column, QStringLiteral("Строк оплаты"), QString::number(preview.paymentRowsCount));
    if (preview.financialReversalsCount > 0)
        addFigure(column, QStringLiteral("Обратных финансовых проводок"),
                  QString::number(preview.financialReversalsCount));
    if (!preview.financialRootIds.empty())
        addFigure(column, QStringLiteral("Связанных финансовых цепочек"),
                  QString::number(static_cast<qsizetype>(preview.financialRootIds.size())));
    addFigure(column, QStringLiteral("Начисление зарплаты будет удалено"), whole(preview.payrollAmount));
    if (preview.payrollAccrualReversalsCount > 0)
        addFigure(column, QStringLiteral("Обратных начислений зарплаты"),
                  QString::number(preview.payrollAccrualReversalsCount));
    if (notZero(preview.bonusReversalAmount))
        addFigure(column, QStringLiteral("Возврат бонусов"), whole(preview.bonusReversalAmount));
    if (notZero(preview.clientBalanceRestoreAmount))
        addFigure(column, QStringLiteral("Восстановление баланса клиента"), whole(preview.clientBalanceRestoreAmount));
    // Each of these three parts is optional in the preview; an absent one leaves out its whole
    // section, heading included.
    if (preview.lifecycle) addLifecycle(column, *preview.lifecycle);
    if (preview.deposit) addDeposit(column, *preview.deposit);
    if (preview.drawer) addDrawer(column, *preview.drawer);
    if (!preview.stockRestoreLines.empty()) {
        addHeading(column, QStringLiteral("Остатки, которые восстановит сервер:"));
        for (const Json& line : preview.stockRestoreLines)
            column->addWidget(
                changeDialogTextLine(QStringLiteral("• ") + QString::fromStdString(describeStockRestoreLine(line)),
                                     QStringLiteral("deletion-stock-line")));
    }
    if (!preview.warnings.empty()) addWarnings(column, preview.warnings);
    // Takes up the spare height, so that a short preview stays at the top of the area instead of
    // spreading out over it.
    column->addStretch(1);

    // Rows added before this line scroll with the figures; rows added after it stay fixed under
    // them.
    column = inputs;
    column->addWidget(
        changeDialogTextLine(QStringLiteral("Причина удаления"), QStringLiteral("deletion-reason-label"), false, true));
    parts.reason = new QPlainTextEdit();
    parts.reason->setObjectName(QStringLiteral("operational-deletion-reason"));
    // The height follows the font: at a line spacing of 17 the field is between 50 (17 * 2 + 16)
    // and 84 (17 * 4 + 16) pixels high, about two to four lines, and longer text scrolls inside
    // it.
    const int line = QFontMetrics(parts.reason->font()).lineSpacing();
    parts.reason->setMinimumHeight(line * 2 + 16);
    parts.reason->setMaximumHeight(line * 4 + 16);
    column->addWidget(parts.reason);
    auto* below = new QHBoxLayout();
    below->addWidget(changeDialogTextLine(QStringLiteral("От 3 до 1000 символов; причина попадёт в аудит"),
                                          QStringLiteral("deletion-reason-hint"), true),
                     1);
    parts.counter =
        changeDialogTextLine(QStringLiteral("0/1000"), QStringLiteral("operational-deletion-counter"), true);
    below->addWidget(parts.counter, 0, Qt::AlignRight);
    column->addLayout(below);
    parts.reasonError = changeDialogTextLine(QString(), QStringLiteral("operational-deletion-reason-error"));
    parts.reasonError->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    // The line keeps its room while hidden, so that the confirmation field
    // below it stays where it is as the reason is typed.
    keepFieldRefusalRoom(parts.reasonError);
    parts.reasonError->hide();
    column->addWidget(parts.reasonError);
    column->addWidget(changeDialogTextLine(QStringLiteral("Для подтверждения введите УДАЛИТЬ"),
                                           QStringLiteral("deletion-word-label"), false, true));
    parts.word = new QLineEdit();
    parts.word->setObjectName(QStringLiteral("operational-deletion-word"));
    column->addWidget(parts.word);

    parts.cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("operational-deletion-cancel"), AppButtonLook::text);
    parts.confirm = makeAppButton(QStringLiteral("Удалить безвозвратно"),
                                  QStringLiteral("operational-deletion-confirm"), AppButtonLook::danger);
    setAppButtonIcon(parts.confirm, appTrashIcon(), AppButtonLook::danger);
    // Filled by position, so the values must keep the order in which BrandedDialogParts declares
    // its fields.
    parts.frame = BrandedDialogParts{QStringLiteral("Удалить безвозвратно?"),
                                     QString(),
                                     appTrashIcon(),
                                     body,
                                     {parts.cancel, parts.confirm},
                                     currentAppColors().danger};
    return parts;
}

}  // namespace

// The preview is needed twice, for the widgets and for the stored copy. It is passed on without a
// move because the order in which the arguments are evaluated is not fixed, and a move could empty
// it before the figures are read.
OperationalDeletionDialog::OperationalDeletionDialog(const QString& title, OperationalDeletionPreview preview,
                                                     QWidget* parent)
    : OperationalDeletionDialog(deletionParts(title, preview), preview, parent) {}

// Cancel is connected from the parts and not stored, as nothing changes it later; the widgets
// stored here are the ones that follow() or the confirm handler use.
OperationalDeletionDialog::OperationalDeletionDialog(Parts parts, OperationalDeletionPreview preview, QWidget* parent)
    : BrandedDialog(parts.frame, parent),
      preview_(std::move(preview)),
      reason_(parts.reason),
      reasonError_(parts.reasonError),
      counter_(parts.counter),
      word_(parts.word),
      confirm_(parts.confirm) {
    setObjectName(QStringLiteral("operational-deletion-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    connect(reason_, &QPlainTextEdit::textChanged, this, [this] {
        // The field holds at most 1000 characters.
        const QString text = reason_->toPlainText();
        // Setting the shortened text emits textChanged again before setPlainText returns. For a
        // paste of 1200 characters the inner call sees 1000 and runs follow(); the outer one then
        // moves the cursor, which setPlainText had put at the start, and returns without a second
        // follow().
        if (text.size() > kDeletionReasonLimit) {
            reason_->setPlainText(text.left(kDeletionReasonLimit));
            reason_->moveCursor(QTextCursor::End);
            return;
        }
        follow();
    });
    connect(word_, &QLineEdit::textChanged, this, [this] { follow(); });
    connect(parts.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        const std::string reason = reason_->toPlainText().toStdString();
        // The same test that enables the button is repeated on the click, so that accept() is
        // reached with a reason and a word that pass at that very moment.
        if (!canConfirmOperationalDeletion(preview_, reason, word_->text().toStdString())) return;
        // Stored before accept(), because the waiting coroutine reads it once the dialog has
        // finished. It stays empty on every other way out, which is how a dismissal is told from a
        // consent.
        confirmation_ = QString::fromStdString(reason).trimmed().toStdString();
        accept();
    });
    // Brings the counter, the refusal line and the button in step with the empty fields before the
    // first edit.
    follow();
}

// Derives all that depends on the input from the two fields each time and keeps no state of its
// own, so the order in which the fields are filled does not matter.
void OperationalDeletionDialog::follow() {
    const std::string reason = reason_->toPlainText().toStdString();
    counter_->setText(QStringLiteral("%1/%2").arg(reason_->toPlainText().size()).arg(kDeletionReasonLimit));
    const std::optional<std::string> error = deletionReasonError(reason);
    reasonError_->setText(error ? QString::fromStdString(*error) : QString());
    reasonError_->setVisible(error.has_value());
    confirm_->setEnabled(canConfirmOperationalDeletion(preview_, reason, word_->text().toStdString()));
}

// The parameters are taken by value because the coroutine is suspended while the dialog is open,
// and references to a caller's temporaries could dangle by then.
QCoro::Task<std::optional<std::string>> confirmOperationalDeletion(QPointer<QWidget> context, QString title,
                                                                   OperationalDeletionPreview preview) {
    if (context.isNull()) co_return std::nullopt;
    // The dialog is a child of the window and can be destroyed together with it during the wait,
    // hence the guarded pointer and the check after it.
    QPointer<OperationalDeletionDialog> dialog =
        new OperationalDeletionDialog(title, std::move(preview), context->window());
    dialog->open();
    // open() returns at once, and the wait is for finished, which is emitted for both accept and
    // reject.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    std::optional<std::string> confirmation = dialog->confirmation();
    // Deferred to the event loop, since this code may be running inside the dialog's own finished
    // signal; the confirmation was copied out above.
    dialog->deleteLater();
    co_return confirmation;
}

}  // namespace nurv
