#include "core/screens/startup_failure_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

StartupFailureView::StartupFailureView(const std::string& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startupFailure"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    text_ = new QLabel(QString::fromStdString(text), this);
    text_->setObjectName(QStringLiteral("startupFailureText"));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_, 1);
}

}  // namespace nurv
