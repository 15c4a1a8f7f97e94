#pragma once
// The search field of list screens: reports a typed query 300 ms after the
// last change, an emptied text at once, and a pending query at once on
// Enter. It never changes the text itself.

#include "core/base/clock.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace nurv {

inline constexpr Duration kListSearchDebounce = std::chrono::milliseconds(300);

class ListSearchField : public QWidget {
    Q_OBJECT
public:
    using TextCallback = std::function<void(const QString&)>;

    // `controller` holds the text (the field shows it; the screen may clear
    // it); the field owns it when it has no parent.
    ListSearchField(QLineEdit* controller, TextCallback onChanged, TextCallback onSubmitted = {},
                    Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~ListSearchField() override;

    QLineEdit* controller() const { return controller_; }
    // Changes the controller: stops listening to the old one and drops the
    // pending change.
    void setController(QLineEdit* controller);
    void setHint(const QString& hint);
    bool changePending() const { return pending_.has_value(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void listen();
    void onTextChanged(const QString& text);
    void onSubmit();
    void dropPending();

    QPointer<QLineEdit> controller_;
    TextCallback onChanged_;
    TextCallback onSubmitted_;
    Clock& clock_;
    std::optional<QString> pending_;
    ScheduledCall timer_;
    QMetaObject::Connection textConnection_;
    QMetaObject::Connection submitConnection_;
};

}  // namespace nurv
