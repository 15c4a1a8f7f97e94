#include "ui/fields/list_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace nurv {

ListSearchField::ListSearchField(QLineEdit* controller, TextCallback onChanged, TextCallback onSubmitted, Clock& clock,
                                 QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), onSubmitted_(std::move(onSubmitted)), clock_(clock) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setController(controller);
}

ListSearchField::~ListSearchField() {
    QObject::disconnect(textConnection_);
    QObject::disconnect(submitConnection_);
    dropPending();
}

void ListSearchField::setController(QLineEdit* controller) {
    QObject::disconnect(textConnection_);
    QObject::disconnect(submitConnection_);
    dropPending();
    if (controller_ && controller_ != controller) {
        layout()->removeWidget(controller_);
        controller_->hide();
    }
    controller_ = controller;
    if (controller_ == nullptr) return;
    if (controller_->parentWidget() != this) controller_->setParent(this);
    layout()->addWidget(controller_);
    controller_->show();
    controller_->setEnabled(isEnabled());
    listen();
}

void ListSearchField::setHint(const QString& hint) {
    if (controller_) controller_->setPlaceholderText(hint);
}

void ListSearchField::listen() {
    textConnection_ = connect(controller_, &QLineEdit::textChanged, this, &ListSearchField::onTextChanged);
    submitConnection_ = connect(controller_, &QLineEdit::returnPressed, this, &ListSearchField::onSubmit);
}

void ListSearchField::onTextChanged(const QString& text) {
    // Any change cancels the pending report, and a text that no longer
    // equals the pending one (the screen cleared it) drops it.
    dropPending();
    if (text.trimmed().isEmpty()) {
        if (onChanged_) onChanged_(text);
        return;
    }
    pending_ = text;
    timer_ = ScheduledCall(clock_, kListSearchDebounce, [this] {
        if (!pending_ || controller_ == nullptr || controller_->text() != *pending_) return;
        const QString reported = *pending_;
        pending_.reset();
        if (onChanged_) onChanged_(reported);
    });
}

void ListSearchField::onSubmit() {
    const bool wasPending = pending_.has_value();
    dropPending();
    const QString text = controller_ ? controller_->text() : QString();
    if (onSubmitted_) {
        onSubmitted_(text);
    } else if (wasPending && onChanged_) {
        onChanged_(text);
    }
}

void ListSearchField::dropPending() {
    timer_.cancel();
    pending_.reset();
}

void ListSearchField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) dropPending();
        if (controller_) controller_->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

}  // namespace nurv
