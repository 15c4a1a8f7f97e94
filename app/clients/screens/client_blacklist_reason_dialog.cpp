/*
 * Collects a reason and changes nothing on the client itself. Free helpers build the widgets
 * before the dialog exists, and the constructor then finds them by object name to connect them, so
 * the names used in both places must stay equal. Each edit by the user runs refresh, which cuts
 * the text to the limit and then switches the confirm button; the click handler tests the same
 * rule again before it accepts.
 */
#include "clients/screens/client_blacklist_reason_dialog.h"

#include "clients/blacklist/client_blacklist_change.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kClientBlacklistIconSize = 18;

// A person (head and shoulders), crossed out when asked.
QIcon clientBlacklistPersonIcon(const QColor& color, bool crossed) {
    // The pixmap is 36 by 36 pixels and the painter scales by 2, so the coordinates below lie in
    // an 18-unit square and the icon has spare pixels for dense screens.
    QPixmap pixmap(kClientBlacklistIconSize * 2, kClientBlacklistIconSize * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(6, 2, 6, 6));
    // The shoulders are a closed curve from x 2.5 to 15.5 on the line y = 16. With both control
    // points at y = 11 its top lies at 16 / 4 + 11 * 3 / 4 = 12.25, clear of the head, which ends
    // at y = 8.
    QPainterPath body;
    body.moveTo(2.5, 16);
    body.cubicTo(2.5, 11, 15.5, 11, 15.5, 16);
    body.closeSubpath();
    painter.drawPath(body);
    if (crossed) {
        // The shapes above are drawn without a pen; the line needs one, or nothing would appear.
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2, 2), QPointF(16, 16));
    }
    // Painting ends before the icon takes the pixmap, which should not be copied while a painter
    // is active on it.
    painter.end();
    QIcon icon(pixmap);
    return icon;
}

QLabel* clientBlacklistLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize,
                             bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

struct ClientBlacklistDialogParts {
    QWidget* content = nullptr;
    QPlainTextEdit* input = nullptr;
};

ClientBlacklistDialogParts clientBlacklistContent(const ClientRecord& client, bool putOnList) {
    const AppColors& colors = currentAppColors();
    ClientBlacklistDialogParts parts;
    // Has no parent yet; the labels and the field are its children and are destroyed with it.
    parts.content = new QWidget();
    auto* column = new QVBoxLayout(parts.content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    column->addWidget(clientBlacklistLabel(clientBlacklistDialogName(client), QStringLiteral("clientBlacklistName"),
                                           colors.text, 15, true, parts.content));
    const std::string current = trimText(client.blacklist_reason.value_or(""));
    // A reason still stored on a client who is not on the list is not shown as the current one.
    if (client.is_blacklisted && !current.empty()) {
        column->addWidget(clientBlacklistLabel(QStringLiteral("Текущая причина: ") + toQString(current),
                                               QStringLiteral("clientBlacklistCurrentReason"), colors.danger, 13, false,
                                               parts.content));
    }
    column->addWidget(clientBlacklistLabel(
        putOnList ? QStringLiteral("Причина ограничения") : QStringLiteral("Причина снятия ограничения"),
        QStringLiteral("clientBlacklistReasonLabel"), colors.textMuted, 13, false, parts.content));
    parts.input = new QPlainTextEdit(parts.content);
    parts.input->setObjectName(QStringLiteral("clientBlacklistReason"));
    const int line = parts.input->fontMetrics().lineSpacing();
    // The field is between two and four lines high, with 16 pixels added: a line spacing of 17
    // gives 50 to 84 pixels. Longer text scrolls.
    parts.input->setMinimumHeight(line * 2 + 16);
    parts.input->setMaximumHeight(line * 4 + 16);
    column->addWidget(parts.input);
    column->addWidget(clientBlacklistLabel(QStringLiteral("Причина сохранится в истории. Минимум 3 символа."),
                                           QStringLiteral("clientBlacklistReasonHint"), colors.textMuted, 12, false,
                                           parts.content));
    column->addWidget(clientBlacklistLabel(
        QStringLiteral("Изменение сразу отобразится на этом компьютере и отправится на сервер при синхронизации."),
        QStringLiteral("clientBlacklistNote"), colors.textMuted, 12, false, parts.content));
    return parts;
}

QPushButton* clientBlacklistConfirmButton(bool putOnList) {
    QPushButton* button = makeAppButton(
        putOnList ? QStringLiteral("Внести в список") : QStringLiteral("Снять ограничение"),
        QStringLiteral("clientBlacklistConfirm"), putOnList ? AppButtonLook::danger : AppButtonLook::filled);
    const AppColors& colors = currentAppColors();
    setAppButtonIcon(button, clientBlacklistPersonIcon(colors.onPrimary, putOnList), AppButtonLook::filled);
    return button;
}

}  // namespace

// A client with id 42 and a blank name is shown as "Клиент #42".
QString clientBlacklistDialogName(const ClientRecord& client) {
    const std::string name = trimText(clientDisplayName(client));
    if (!name.empty()) return toQString(name);
    return QStringLiteral("Клиент #") + QString::number(client.id);
}

ClientBlacklistReasonDialog::ClientBlacklistReasonDialog(const ClientRecord& client, bool putOnList, QWidget* parent)
    : BrandedDialog(
          [&] {
              // This runs while the base class's arguments are built, before input_ and confirm_
              // exist, so it may use only the constructor's parameters; the members are looked up
              // by name in the body.
              const ClientBlacklistDialogParts parts = clientBlacklistContent(client, putOnList);
              QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("clientBlacklistCancel"),
                                                  AppButtonLook::outlined);
              return BrandedDialogParts{putOnList ? QStringLiteral("Внести клиента в чёрный список")
                                                  : QStringLiteral("Убрать клиента из чёрного списка"),
                                        QString(),
                                        clientBlacklistPersonIcon(Qt::black, putOnList),
                                        parts.content,
                                        {cancel, clientBlacklistConfirmButton(putOnList)},
                                        putOnList ? std::optional<QColor>(currentAppColors().danger) : std::nullopt};
          }(),
          parent) {
    setObjectName(QStringLiteral("clientBlacklistDialog"));
    setModal(true);
    setFixedWidth(kClientBlacklistReasonDialogWidth);
    input_ = findChild<QPlainTextEdit*>(QStringLiteral("clientBlacklistReason"));
    confirm_ = findChild<QPushButton*>(QStringLiteral("clientBlacklistConfirm"));
    connect(findChild<QPushButton*>(QStringLiteral("clientBlacklistCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Tests the reason itself, so accepting does not rest on the button's state alone.
        if (isAcceptableBlacklistReason(reason().toStdString())) accept();
    });
    connect(input_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    // A new field sends no textChanged, so this first call is what disables the confirm button
    // while the field is empty.
    refresh();
}

QString ClientBlacklistReasonDialog::reason() const { return input_->toPlainText().trimmed(); }

void ClientBlacklistReasonDialog::refresh() {
    // The field stops at 500 characters.
    const QString text = input_->toPlainText();
    // Counts code points of the untrimmed text, not QString units. 499 letters and one emoji are
    // 501 units but 500 code points, so they fit, and a cut cannot split a surrogate pair.
    if (static_cast<std::size_t>(text.toStdU32String().size()) > kClientBlacklistReasonMaxLength) {
        const std::u32string cut = text.toStdU32String().substr(0, kClientBlacklistReasonMaxLength);
        // setPlainText would send textChanged and enter refresh again; the blocker prevents that
        // until the end of this block.
        const QSignalBlocker blocker(input_);
        input_->setPlainText(QString::fromStdU32String(cut));
        // Setting the text puts the cursor at the start, so it is moved back to the end where
        // typing goes on.
        input_->moveCursor(QTextCursor::End);
    }
    // Read after the cut, so the rule is applied to the text that stays in the field. Blanks
    // around it do not count: "  ab " has two characters and keeps the button disabled.
    confirm_->setEnabled(isAcceptableBlacklistReason(reason().toStdString()));
}

}  // namespace nurv
