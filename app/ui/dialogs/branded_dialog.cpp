#include "ui/dialogs/branded_dialog.h"

#include "ui/dialogs/wrapped_text_fit.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/product_logo.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// Lays out the actions right-aligned in rows, starting a new row when the
// next one does not fit.
class WrappingActions final : public QWidget {
public:
    WrappingActions(std::vector<QWidget*> actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
        for (QWidget* action : actions_) action->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {kBrandedDialogMaxWidth, heightForWidth(kBrandedDialogMaxWidth - 48)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }
    // An action whose text changes, or that is shown or hidden, asks its
    // parent to lay out again: the row follows, so no action keeps the width
    // of its earlier text and cuts the new one.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place(width(), true);
        }
        return QWidget::event(event);
    }

private:
    int place(int width, bool apply) const {
        constexpr int gap = 8;
        std::vector<std::vector<QWidget*>> rows(1);
        int used = 0;
        for (QWidget* action : actions_) {
            // A hidden action takes no room in its row.
            if (action->isHidden()) continue;
            const int w = action->sizeHint().width();
            if (!rows.back().empty() && used + gap + w > width) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : gap) + w;
            rows.back().push_back(action);
        }
        int y = 0;
        for (const auto& row : rows) {
            int rowWidth = 0, rowHeight = 0;
            for (QWidget* a : row) {
                rowWidth += a->sizeHint().width() + (rowWidth > 0 ? gap : 0);
                rowHeight = std::max(rowHeight, a->sizeHint().height());
            }
            int x = width - rowWidth;
            for (QWidget* a : row) {
                if (apply) a->setGeometry(x, y, a->sizeHint().width(), rowHeight);
                x += a->sizeHint().width() + gap;
            }
            y += rowHeight + gap;
        }
        return std::max(0, y - gap);
    }
    std::vector<QWidget*> actions_;
};

QLabel* textLabel(const QString& text, const QColor& color, int px, const QString& family, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    if (!family.isEmpty()) f.setFamilies({family, QStringLiteral("Segoe UI"), QStringLiteral("Arial")});
    f.setPixelSize(px);
    f.setBold(!family.isEmpty());
    label->setFont(f);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

}  // namespace

int BrandedDialog::widthFor(int windowWidth) {
    return std::max(0, std::min(kBrandedDialogMaxWidth, windowWidth - 2 * kBrandedDialogEdge));
}

BrandedDialog::BrandedDialog(BrandedDialogParts parts, QWidget* parent) : QDialog(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("branded-dialog"));
    accent_ = parts.accent.value_or(c.primary);
    icon_ = parts.icon;
    // A window of its own: the theme of the active mode (the product word,
    // buttons, fields and scroll bars read it).
    applyActiveTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new ProductLogo(30, 130, std::nullopt, this));
    header->addStretch(1);
    iconBox_ = new QLabel(this);
    iconBox_->setObjectName(QStringLiteral("branded-dialog-icon"));
    iconBox_->setFixedSize(40, 40);
    iconBox_->setAlignment(Qt::AlignCenter);
    tintIcon();
    // Without an icon the tinted box would stand empty in the corner, where
    // it reads as a window's close button.
    iconBox_->setVisible(!icon_.isNull());
    header->addWidget(iconBox_);
    column->addLayout(header);
    auto* title = textLabel(parts.title, c.text, 20, QStringLiteral("Unbounded"), this);
    title->setObjectName(QStringLiteral("branded-dialog-title"));
    column->addWidget(title);
    if (!parts.subtitle.trimmed().isEmpty()) {
        auto* subtitle = textLabel(parts.subtitle, c.textSecondary, 14, QString(), this);
        subtitle->setObjectName(QStringLiteral("branded-dialog-subtitle"));
        column->addWidget(subtitle);
    }
    if (parts.content != nullptr) column->addWidget(parts.content);
    if (!parts.actions.empty()) column->addWidget(new WrappingActions(std::move(parts.actions), this));
    if (parent != nullptr) setFixedWidth(widthFor(parent->window()->width()));
}

BrandedDialog* makeBrandedDialog(QWidget* parent, const QString& title, const QString& objectName, QWidget* content,
                                 std::vector<QWidget*> actions) {
    BrandedDialogParts parts;
    parts.title = title;
    parts.content = content;
    parts.actions = std::move(actions);
    auto* dialog = new BrandedDialog(std::move(parts), parent != nullptr ? parent->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    return dialog;
}

void BrandedDialog::showEvent(QShowEvent* event) {
    // Wrapped texts are measured again once the dialog is polished and has
    // its own width: a height taken before (other fonts, another width)
    // would squeeze the content into itself.
    growToContent();
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        if (area->widget() != nullptr) area->widget()->installEventFilter(this);
    }
    revealShownRefusals(false);
    QDialog::showEvent(event);
}

bool BrandedDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A line shown after it opened (a refusal under a field) makes it taller
    // rather than squeezing the fields: a wrapped text's height is not the
    // window's minimum.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        growToContent();
        revealShownRefusalsLater();
    }
    return handled;
}

bool BrandedDialog::eventFilter(QObject* watched, QEvent* event) {
    // A line shown inside a scrolled part asks its own layout, not the dialog's.
    if (event->type() == QEvent::LayoutRequest && isVisible()) revealShownRefusalsLater();
    return QDialog::eventFilter(watched, event);
}

void BrandedDialog::revealShownRefusalsLater() {
    // After the scrolled content has been laid out anew.
    QPointer<BrandedDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self.isNull()) self->revealShownRefusals();
        },
        Qt::QueuedConnection);
}

void BrandedDialog::revealShownRefusals(bool scroll) {
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        if (area->widget() == nullptr || !area->isVisibleTo(this)) continue;
        for (QLabel* label : area->widget()->findChildren<QLabel*>()) {
            const QString name = label->objectName();
            if (!name.contains(QLatin1String("error")) && !name.contains(QLatin1String("refusal"))) continue;
            const bool shown = label->isVisibleTo(area->widget()) && !label->text().isEmpty();
            const QString text = shown ? label->text() : QString();
            if (label->property("nurvRevealedText").toString() == text) continue;
            label->setProperty("nurvRevealedText", text);
            if (shown && scroll) area->ensureWidgetVisible(label, 0, 12);
        }
    }
}

void BrandedDialog::growToContent() { growToWrappedContent(*this); }

void BrandedDialog::setAccent(const QColor& accent) {
    accent_ = accent;
    tintIcon();
    update();
}

void BrandedDialog::tintIcon() {
    iconBox_->setPixmap(tintedIcon(icon_, accent_, 22).pixmap(22, 22));
    QColor tint = accent_;
    tint.setAlphaF(0.14f);
    iconBox_->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 12px;")
                                .arg(tint.red())
                                .arg(tint.green())
                                .arg(tint.blue())
                                .arg(tint.alphaF()));
}

void BrandedDialog::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    // Opaque to its corners: a window's translucent corner shows black
    // where no compositor blends it (its edge is the dialogs' own line).
    QPainter p(this);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
    fill.setColorAt(0, c.overlaySurface);
    fill.setColorAt(1, c.overlaySurfaceAlt);
    p.fillRect(rect(), fill);
}

}  // namespace nurv
