#pragma once
// The question to the employee at the point computer when a remote support
// request arrives: who asks, for how long at most, and what the session
// may do; «Разрешить» allows, «Отклонить» refuses, any other close gives no
// answer (which counts as refusal).

#include "support/remote_support_records.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QPushButton;

namespace nurv {

inline constexpr const char* kRemoteConsentTitle = "Разрешить удалённую поддержку?";
inline constexpr int kRemoteConsentContentWidth = 520;

// The active time-to-live in whole minutes, rounded up, from 1 to 60.
int remoteConsentMinutes(std::int64_t activeTtlSeconds);
// "<controller> запрашивает одноразовый доступ к окну NURV на срок до N мин."
// ("Суперадминистратор" without a name).
QString remoteConsentRequestLine(const RemoteSupportSession& request);

// An icon and a text that wraps.
class ConsentDisclosureLine final : public QWidget {
    Q_OBJECT
public:
    ConsentDisclosureLine(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }

private:
    QString text_;
};

class RemoteSupportConsentDialog final : public BrandedDialog {
    Q_OBJECT
public:
    // The result codes of the two actions; anything else is no answer.
    static constexpr int kAllowed = 1;
    static constexpr int kRefused = 2;

    RemoteSupportConsentDialog(const RemoteSupportSession& request, QWidget* parent = nullptr);
    // The answer of a finished dialog's result code.
    static std::optional<bool> choiceOf(int result);

    // The content and the two actions, made before the frame.
    struct Pieces {
        QWidget* content = nullptr;
        QPushButton* refuse = nullptr;
        QPushButton* allow = nullptr;
    };

private:
    RemoteSupportConsentDialog(Pieces pieces, QWidget* parent);
};

// Shows the dialog over the context's window and waits for its answer;
// none when the context is gone or the dialog was closed without one.
QCoro::Task<std::optional<bool>> askRemoteSupportConsent(QPointer<QWidget> context, RemoteSupportSession request);

}  // namespace nurv
