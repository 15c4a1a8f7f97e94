#include "core/screens/demo_epoch_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {
// The veil: black at 80 % opacity.
const QColor kVeilColor(0, 0, 0, 204);
}  // namespace

DemoEpochOverlay::DemoEpochOverlay(ValueNotifier<bool>& demoEpochChanged, std::function<void()> restartApplication,
                                   QWidget* parent)
    : QWidget(parent), changed_(demoEpochChanged), restart_(std::move(restartApplication)) {
    setObjectName(QStringLiteral("nurv-demo-epoch-overlay"));
    setAttribute(Qt::WA_NoSystemBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("nurv-demo-epoch-card"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    card->setMaximumWidth(kDemoEpochCardWidth);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(card, 0, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Демо-данные обновились"), card);
    title->setObjectName(QStringLiteral("nurv-demo-epoch-title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Ночью демо-среда начинается заново. Перезапустите приложение, чтобы "
                                           "продолжить на свежих данных."),
                            card);
    text->setObjectName(QStringLiteral("nurv-demo-epoch-text"));
    text->setWordWrap(true);
    layout->addWidget(text);
    restartButton_ = new QPushButton(QStringLiteral("Перезапустить"), card);
    restartButton_->setObjectName(QStringLiteral("nurv-demo-epoch-restart"));
    restartButton_->setDefault(true);
    layout->addWidget(restartButton_, 0, Qt::AlignRight);
    connect(restartButton_, &QPushButton::clicked, this, [this] {
        if (restart_) restart_();
    });

    parent->installEventFilter(this);
    listener_ = changed_.addListener([this](const bool& raised) { apply(raised); });
    apply(changed_.value());
}

DemoEpochOverlay::~DemoEpochOverlay() { changed_.removeListener(listener_); }

void DemoEpochOverlay::apply(bool raised) {
    if (!raised) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

void DemoEpochOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kVeilColor);
}

bool DemoEpochOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
