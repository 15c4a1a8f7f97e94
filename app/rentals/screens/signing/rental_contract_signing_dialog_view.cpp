#include "rentals/screens/signing/rental_contract_signing_dialog_view.h"

#include "core/base/text.h"
#include "rentals/screens/signing/contract_signing_status.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/records/bike_qr_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kSigningBodyWidth = 520;
constexpr int kSigningQrSize = 220;
constexpr int kSigningQrMargin = 10;

QLabel* signingLabel(const QString& objectName, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

RentalContractSigningDialogView::RentalContractSigningDialogView(RentalContractSigningDialog dialog, QWidget* parent)
    : QDialog(parent), clock_(dialog.clock), clientName_(dialog.clientName) {
    setObjectName(QStringLiteral("rental-contract-signing-dialog"));
    setWindowTitle(QStringLiteral("Подписание договора"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("QDialog#rental-contract-signing-dialog { background: %1; }").arg(colors.surface.name()));
    session_ = std::make_unique<RentalContractSigningSession>(std::move(dialog));
    session_->onChange = [this] { render(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Подписание договора"), this);
    title->setObjectName(QStringLiteral("rental-contract-title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(colors.text.name()));
    titleRow->addWidget(title, 1);
    auto* closeIcon = makeAppIconButton(QStringLiteral("\u2715"), QStringLiteral("Закрыть без оформления"),
                                        QStringLiteral("rental-contract-close"), AppButtonLook::text, this);
    connect(closeIcon, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(closeIcon);
    layout->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rental-contract-body-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's own background shows through the scrolled body.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("rental-contract-body"));
    body->setMaximumWidth(kSigningBodyWidth);
    body->setMinimumWidth(kSigningBodyWidth - 40);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    const QString plain = QStringLiteral("color: %1;").arg(colors.text.name());
    const QString muted = QStringLiteral("color: %1;").arg(colors.textMuted.name());

    auto* client = signingLabel(QStringLiteral("rental-contract-client"),
                                QStringLiteral("font-size: 16px; font-weight: 600; ") + plain, body);
    client->setText(toQString(clientName_));
    column->addWidget(client);
    stage_ =
        signingLabel(QStringLiteral("rental-contract-stage"),
                     QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(colors.primary.name()), body);
    column->addWidget(stage_);
    expiry_ = signingLabel(QStringLiteral("rental-contract-expiry"), muted, body);
    column->addWidget(expiry_);
    accepted_ = signingLabel(QStringLiteral("rental-contract-accepted"),
                             QStringLiteral("color: %1;").arg(colors.success.name()), body);
    column->addWidget(accepted_);
    progress_ = new QProgressBar(body);
    progress_->setObjectName(QStringLiteral("rental-contract-progress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    column->addWidget(progress_);

    code_ = new QWidget(body);
    code_->setObjectName(QStringLiteral("rental-contract-code"));
    auto* codeColumn = new QVBoxLayout(code_);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(6);
    qr_ = new QLabel(code_);
    qr_->setObjectName(QStringLiteral("rental-contract-qr"));
    qr_->setAccessibleName(QStringLiteral("QR для чтения и подтверждения договора"));
    qr_->setToolTip(QStringLiteral("QR для чтения и подтверждения договора"));
    qr_->setFixedSize(kSigningQrSize + 2 * kSigningQrMargin, kSigningQrSize + 2 * kSigningQrMargin);
    qr_->setAlignment(Qt::AlignCenter);
    qr_->setStyleSheet(QStringLiteral("background: #ffffff; border-radius: 8px;"));
    codeColumn->addWidget(qr_, 0, Qt::AlignHCenter);
    auto* pinCaption = new QLabel(QStringLiteral("Одноразовый PIN"), code_);
    pinCaption->setAlignment(Qt::AlignHCenter);
    pinCaption->setStyleSheet(muted);
    codeColumn->addWidget(pinCaption);
    pin_ = new QLabel(code_);
    pin_->setObjectName(QStringLiteral("rental-contract-pin"));
    pin_->setAlignment(Qt::AlignHCenter);
    pin_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pin_->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 800; letter-spacing: 6px; ") + plain);
    codeColumn->addWidget(pin_);
    auto* codeHint = signingLabel(QString(), muted, code_);
    codeHint->setAlignment(Qt::AlignHCenter);
    codeHint->setText(QStringLiteral("Клиент сканирует QR, вводит PIN, читает договор и подтверждает его на сайте."));
    codeColumn->addWidget(codeHint);
    column->addWidget(code_);

    newCodeNeeded_ = signingLabel(QStringLiteral("rental-contract-new-code-needed"),
                                  QStringLiteral("color: %1;").arg(colors.warning.name()), body);
    newCodeNeeded_->setText(QStringLiteral("Для подписания нужен новый код. Предыдущая версия сохраняется в истории."));
    column->addWidget(newCodeNeeded_);

    passport_ = new QFrame(body);
    passport_->setObjectName(QStringLiteral("rental-contract-passport-missing"));
    passport_->setStyleSheet(QStringLiteral("QFrame#rental-contract-passport-missing { background: %1; border: 1px "
                                            "solid %2; border-radius: 8px; }")
                                 .arg(colors.warningTint.name(), colors.warning.name()));
    auto* passportColumn = new QVBoxLayout(passport_);
    auto* passportText =
        signingLabel(QString(), plain + QStringLiteral(" background: transparent; border: none;"), passport_);
    passportText->setText(
        QStringLiteral("В карточке клиента нет паспорта: в этом договоре паспортных данных нет. Отсканируйте паспорт "
                       "или впишите его в карточку клиента — и нажмите «Обновить договор». Если паспорт только что "
                       "отсканировали, подождите несколько секунд: сервер читает скан."));
    passportColumn->addWidget(passportText);
    refreshContract_ = makeAppButton(QStringLiteral("Обновить договор"), QStringLiteral("rental-contract-refresh"),
                                     AppButtonLook::outlined, passport_);
    refreshContract_->setIcon(appRefreshIcon());
    connect(refreshContract_, &QPushButton::clicked, this, [this] { session_->reissue(); });
    passportColumn->addWidget(refreshContract_, 0, Qt::AlignLeft);
    column->addWidget(passport_);

    errorBox_ = new QWidget(body);
    auto* errorColumn = new QVBoxLayout(errorBox_);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    error_ = signingLabel(QStringLiteral("rental-contract-error"),
                          QStringLiteral("color: %1;").arg(colors.danger.name()), errorBox_);
    errorColumn->addWidget(error_);
    retry_ = makeAppButton(QStringLiteral("Повторить проверку"), QStringLiteral("rental-contract-retry"),
                           AppButtonLook::outlined, errorBox_);
    retry_->setIcon(appRefreshIcon());
    connect(retry_, &QPushButton::clicked, this, [this] { session_->retry(); });
    errorColumn->addWidget(retry_, 0, Qt::AlignLeft);
    column->addWidget(errorBox_);

    textSection_ = new QWidget(body);
    auto* textColumn = new QVBoxLayout(textSection_);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textToggle_ = new QToolButton(textSection_);
    textToggle_->setObjectName(QStringLiteral("rental-contract-text-toggle"));
    textToggle_->setCheckable(true);
    textToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    textToggle_->setArrowType(Qt::RightArrow);
    textToggle_->setAutoRaise(true);
    textToggle_->setStyleSheet(plain);
    textColumn->addWidget(textToggle_);
    text_ = new QTextBrowser(textSection_);
    text_->setObjectName(QStringLiteral("rental-contract-text"));
    text_->setMinimumHeight(180);
    text_->setVisible(false);
    textColumn->addWidget(text_);
    connect(textToggle_, &QToolButton::toggled, this, [this](bool open) {
        text_->setVisible(open);
        textToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    column->addWidget(textSection_);

    auto* footnote = signingLabel(QStringLiteral("rental-contract-footnote"), muted, body);
    footnote->setText(QStringLiteral("До подтверждения договора техника не выдаётся и оплата не проводится."));
    column->addWidget(footnote);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    auto* dismiss =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("rental-contract-dismiss"), AppButtonLook::text, this);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(dismiss);
    actions->addStretch(1);
    newCode_ = makeAppButton(QStringLiteral("Получить новый код"), QStringLiteral("rental-contract-new-code"),
                             AppButtonLook::tonal, this);
    connect(newCode_, &QPushButton::clicked, this, [this] { session_->reissue(); });
    actions->addWidget(newCode_);
    continue_ = makeAppButton(QStringLiteral("Продолжить оформление"), QStringLiteral("rental-contract-continue"),
                              AppButtonLook::filled, this);
    connect(continue_, &QPushButton::clicked, this, [this] {
        const auto& model = session_->model();
        if (session_->running() || !model || !isSignatureConfirmed(*model)) return;
        result_ = *model;
        accept();
    });
    actions->addWidget(continue_);
    layout->addLayout(actions);

    resize(kSigningBodyWidth + 60, 720);
    render();
}

RentalContractSigningDialogView::~RentalContractSigningDialogView() { session_->close(); }

void RentalContractSigningDialogView::start() {
    session_->open();
    render();
}

void RentalContractSigningDialogView::done(int code) {
    // Gone in any way: the poll stops and the customer window closes.
    session_->close();
    QDialog::done(code);
}

void RentalContractSigningDialogView::render() {
    const std::optional<RentalContractSigningModel>& status = session_->model();
    const Instant now = clock_->now();
    const bool busy = session_->running();
    const bool expired = isSigningCodeExpired(status, now);
    const bool awaiting = status && status->state == RentalContractState::awaitingSignature;
    const bool superseded = status && status->state == RentalContractState::superseded;
    const bool confirmed = status && isSignatureConfirmed(*status);

    stage_->setText(toQString(signingStageText(status, now)));
    const bool showExpiry = awaiting && status->expires_at.has_value();
    expiry_->setVisible(showExpiry);
    if (showExpiry) {
        expiry_->setText(QStringLiteral("Код действует до ") + toQString(signingTimeText(*status->expires_at)));
    }
    const bool showAccepted = confirmed && status->accepted_at.has_value();
    accepted_->setVisible(showAccepted);
    if (showAccepted) {
        accepted_->setText(QStringLiteral("Подтверждено ") + toQString(signingTimeText(*status->accepted_at)));
    }
    progress_->setVisible(busy);

    const bool showCode = signingCodeShown(status, now);
    code_->setVisible(showCode);
    if (showCode) {
        if (shownQrUrl_ != status->signing_url) {
            shownQrUrl_ = status->signing_url;
            qr_->setPixmap(QPixmap::fromImage(renderQrCode(shownQrUrl_, kSigningQrSize, QrCorrection::low)));
        }
        pin_->setText(toQString(status->pin));
    }
    newCodeNeeded_->setVisible(expired || superseded);
    passport_->setVisible(awaiting && status->passport_omitted);
    refreshContract_->setEnabled(!busy);

    const bool failed = !session_->lastError().empty();
    errorBox_->setVisible(failed);
    error_->setText(QString::fromUtf8(kSigningStepFailedText));
    retry_->setEnabled(!busy);

    const bool hasText = status && !status->text.empty();
    textSection_->setVisible(hasText);
    if (hasText) {
        textToggle_->setText(QStringLiteral("Текст договора · версия ") + QString::number(status->version));
        if (text_->toPlainText() != toQString(status->text)) text_->setPlainText(toQString(status->text));
    }

    newCode_->setVisible(expired || superseded);
    newCode_->setEnabled(!busy);
    continue_->setVisible(confirmed);
    continue_->setEnabled(!busy);
}

QCoro::Task<std::optional<RentalContractSigningModel>> showRentalContractSigningDialog(
    QPointer<QWidget> context, RentalContractSigningDialog dialog) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<RentalContractSigningDialogView> view(
        new RentalContractSigningDialogView(std::move(dialog), context->window()));
    // The first load and the poll start with the dialog.
    view->start();
    co_await runDialogUntilFinished(QPointer<QDialog>(view.data()));
    // Deleted on a later turn: its result is still there.
    co_return view ? view->confirmedStatus() : std::nullopt;
}

}  // namespace nurv
