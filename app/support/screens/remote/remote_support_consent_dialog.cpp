/*
 * Asks the employee whether a remote support session may start and turns the way the dialog ends
 * into an optional yes or no. askRemoteSupportConsent creates the dialog over the context's
 * window, suspends until it finishes and passes the result code to choiceOf. The content and the
 * two buttons are built before the dialog itself, because the base class takes them as constructor
 * arguments; the same button pointers are then connected to done() with the class's own result
 * codes.
 */
#include "support/screens/remote/remote_support_consent_dialog.h"

#include "core/base/text.h"
#include "support/screens/remote/remote_support_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kDisclosureIconSize = 18;

using ConsentParts = RemoteSupportConsentDialog::Pieces;

// Creates the body and both buttons without a parent, as no dialog exists yet. The labels and
// lines need none either: column is installed on parts.content, so addWidget makes them its
// children.
ConsentParts consentParts(const RemoteSupportSession& request) {
    ConsentParts parts;
    parts.content = new QWidget;
    parts.content->setObjectName(QStringLiteral("remote-consent-content"));
    parts.content->setMaximumWidth(kRemoteConsentContentWidth);
    auto* column = new QVBoxLayout(parts.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* first = new QLabel(remoteConsentRequestLine(request));
    first->setObjectName(QStringLiteral("remote-consent-request"));
    first->setWordWrap(true);
    column->addWidget(first);
    const std::pair<QIcon, const char*> lines[] = {
        {appEyeIcon(), "Будет видно только окно NURV, не рабочий стол."},
        {remoteMouseIcon(), "Управление действует только внутри этого приложения."},
        {remoteStopIcon(), "Сеанс всегда виден и его можно завершить в любой момент."},
        {remoteHistoryIcon(), "Начало, окончание и действия сохраняются в журнале."},
    };
    // Incremented before use, so the object names run from remote-consent-disclosure-1 to
    // remote-consent-disclosure-4 in the order of the table above.
    int index = 0;
    for (const auto& [icon, text] : lines) {
        auto* line = new ConsentDisclosureLine(icon, QString::fromUtf8(text));
        line->setObjectName(QStringLiteral("remote-consent-disclosure-%1").arg(++index));
        column->addWidget(line);
    }
    parts.refuse =
        makeAppButton(QStringLiteral("Отклонить"), QStringLiteral("remote-consent-refuse"), AppButtonLook::text);
    parts.allow =
        makeAppButton(QStringLiteral("Разрешить"), QStringLiteral("remote-consent-allow"), AppButtonLook::filled);
    setAppButtonIcon(parts.allow, remoteCheckIcon(), AppButtonLook::filled);
    return parts;
}

// Copies pointers and creates no widgets, so the buttons placed in the frame are the very ones the
// constructor connects afterwards.
BrandedDialogParts dialogParts(const ConsentParts& consent) {
    BrandedDialogParts parts;
    parts.title = QString::fromUtf8(kRemoteConsentTitle);
    parts.icon = remoteScreenShareIcon();
    parts.content = consent.content;
    parts.actions = {consent.refuse, consent.allow};
    return parts;
}

}  // namespace

// Examples: 60 s gives 1, 61 s gives 1 + 1 = 2, zero or a negative value gives 0 and is raised to
// 1, and 7200 s gives 120 and is cut to 60.
int remoteConsentMinutes(std::int64_t activeTtlSeconds) {
    // Rounded up without adding to the seconds, which may be the largest.
    const std::int64_t minutes = activeTtlSeconds <= 0 ? 0 : activeTtlSeconds / 60 + (activeTtlSeconds % 60 != 0);
    // Clamped while still 64 bits wide, so the narrowing to int can't overflow.
    return static_cast<int>(std::clamp<std::int64_t>(minutes, 1, 60));
}

// The name is trimmed first, so one made of blanks also falls back to the default word. The arg()
// call belongs to the literal alone and the name is joined on outside it, so a "%1" inside a name
// stays as typed.
QString remoteConsentRequestLine(const RemoteSupportSession& request) {
    const std::string name = trimText(request.controllerName);
    const QString who = name.empty() ? QStringLiteral("Суперадминистратор") : QString::fromStdString(name);
    return who + QStringLiteral(" запрашивает одноразовый доступ к окну NURV на срок до %1 мин.")
                     .arg(remoteConsentMinutes(request.activeTtlSeconds));
}

// The mark takes the primary colour of the theme in force at construction. It is aligned to the
// top so that it stays beside the first line when the text wraps, and the label's stretch of 1
// gives it the remaining width.
ConsentDisclosureLine::ConsentDisclosureLine(const QIcon& icon, const QString& text, QWidget* parent)
    : QWidget(parent), text_(text) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("remote-consent-disclosure-icon"));
    mark->setPixmap(tintedIcon(icon, currentAppColors().primary, kDisclosureIconSize)
                        .pixmap(kDisclosureIconSize, kDisclosureIconSize));
    mark->setFixedSize(kDisclosureIconSize, kDisclosureIconSize);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("remote-consent-disclosure-text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

// Delegates so that the pieces are built once and have a name: the private constructor needs them
// both for the base class and for its own connections.
RemoteSupportConsentDialog::RemoteSupportConsentDialog(const RemoteSupportSession& request, QWidget* parent)
    : RemoteSupportConsentDialog(consentParts(request), parent) {}

RemoteSupportConsentDialog::RemoteSupportConsentDialog(Pieces pieces, QWidget* parent)
    : BrandedDialog(dialogParts(pieces), parent) {
    setObjectName(QStringLiteral("remote-support-consent-dialog"));
    setWindowTitle(QString::fromUtf8(kRemoteConsentTitle));
    setModal(true);
    connect(pieces.refuse, &QPushButton::clicked, this, [this] { done(kRefused); });
    connect(pieces.allow, &QPushButton::clicked, this, [this] { done(kAllowed); });
}

// QDialog::reject() ends with 0, which matches neither code, so it comes out as no answer and not
// as a refusal. A caller has to treat nullopt separately from false.
std::optional<bool> RemoteSupportConsentDialog::choiceOf(int result) {
    if (result == kAllowed) return true;
    if (result == kRefused) return false;
    return std::nullopt;
}

// Both parameters are taken by value because the coroutine may still be suspended after the
// caller's own objects are gone.
QCoro::Task<std::optional<bool>> askRemoteSupportConsent(QPointer<QWidget> context, RemoteSupportSession request) {
    if (context.isNull()) co_return std::nullopt;
    QWidget* window = context->window();
    auto* dialog = new RemoteSupportConsentDialog(request, window);
    dialog->setFixedWidth(BrandedDialog::widthFor(window->width()));
    const QPointer<QDialog> shown(dialog);
    // The window can be destroyed while the answer is awaited, so the code after the co_await goes
    // through this guarded pointer and not through the raw one.
    const QPointer<QWidget> owner(window);
    const int result = co_await runDialogUntilFinished(shown);
    // The window the dialog was shown over is the active one again, as the
    // desktop makes the owner of a closed dialog; where nothing does so (X11
    // without a window manager leaves the focus on no window), an allowed
    // session would find its window in the background and not start.
    if (!owner.isNull() && owner->isVisible() && !owner->isMinimized()) owner->activateWindow();
    co_return RemoteSupportConsentDialog::choiceOf(result);
}

}  // namespace nurv
