/*
 * Lays out the title bar as two rows: the brand, filters, buttons, account menu and window
 * controls on top, the connection pill below. The constructor builds everything from inputs_, and
 * a control whose handler is missing or withheld while busy is disabled. After that the code
 * reacts to two widths. The rail width sets the brand block and the spacer under it, so both rows
 * stay aligned with the rail; the bar's own width decides between the full and the compact form,
 * which swaps the account button.
 */
#include "ui/window/window_title_bar.h"

#include "core/net/app_build_identity.h"
#include "ui/controls/product_logo.h"
#include "ui/theme/app_colors.h"
#include "ui/window/top_bar_menus.h"
#include "ui/window/window_control_buttons.h"
#include "ui/window/window_drag_area.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace nurv {

// Trimming is used for the test only: a name of nothing but spaces gives way to the login, while a
// real name is returned with its outer spaces. accountInitials() trims again for itself.
QString titleBarDisplayName(const LoginRecord& user) {
    const QString full = QString::fromStdString(user.fullName);
    return full.trimmed().isEmpty() ? QString::fromStdString(user.login) : full;
}

// Takes the first letters of the first two words, or two letters of a single word: "first second
// third" gives "FS", "admin" gives "AD". A blank name gives "N", so the result is never empty.
QString accountInitials(const QString& displayName) {
    const QStringList parts =
        displayName.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("N");
    if (parts.size() == 1) return parts.first().left(2).toUpper();
    return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
}

// Zero and negative counts give an empty string, which means no badge. 99 is still written out,
// 100 becomes "99+".
QString titleBarBadgeText(int count) {
    if (count <= 0) return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// A missing status counts as a closed shift. Case and outer spaces do not matter: " Active " is
// open.
bool isShiftOpen(const std::optional<std::string>& shiftStatus) {
    return shiftStatus && QString::fromStdString(*shiftStatus).trimmed().toLower() == QStringLiteral("active");
}

ConnectionStateLook connectionStateLook(ApiConnectionStatus status) {
    // The status row is dark in both themes (navy in the light one): the
    // state colours of the dark set keep the pill's text readable on it.
    const AppColors& colors = darkAppColors();
    // There is no default branch: `unknown`, and a value outside the enumeration, fall out of the
    // switch to the muted look below.
    switch (status) {
        case ApiConnectionStatus::checking:
            return {QStringLiteral("Проверка"), colors.warning};
        case ApiConnectionStatus::online:
            return {QStringLiteral("Онлайн"), colors.success};
        case ApiConnectionStatus::offline:
            return {QStringLiteral("Офлайн"), colors.danger};
        case ApiConnectionStatus::unknown:
            break;
    }
    return {QStringLiteral("Не проверен"), colors.textMuted};
}

TitleBarButton::TitleBarButton(QString text, QChar glyph, int badge, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), badge_(badge) {
    // paintEvent() draws the glyph and not this text, which is the button's name in the tooltip
    // and for accessibility tools.
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    setFixedSize(kTitleBarButtonSize, kTitleBarButtonSize);
    setCursor(Qt::PointingHandCursor);
}

void TitleBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The white fill goes from alpha 26 to 46 under the mouse, but only on an enabled button, so a
    // disabled one does not seem to answer.
    QColor fill(255, 255, 255, underMouse() && isEnabled() ? 46 : 26);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);
    QFont glyphFont = font();
    glyphFont.setPixelSize(18);
    glyphFont.setBold(true);
    painter.setFont(glyphFont);
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 110));
    painter.drawText(box, Qt::AlignCenter, QString(glyph_));
    const QString badge = badgeText();
    // Everything below draws the badge alone.
    if (badge.isEmpty()) return;
    QFont badgeFont = font();
    badgeFont.setPixelSize(10);
    badgeFont.setBold(true);
    painter.setFont(badgeFont);
    // The pill is 16 high and at least as wide, so a short text sits in a circle: an advance of 6
    // gives 14, raised to 16. An advance of 18 gives 26. It is placed against the right edge and
    // grows to the left, over the box.
    const int w = std::max(16, QFontMetrics(badgeFont).horizontalAdvance(badge) + 8);
    const QRectF pill(width() - w, 0, w, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentAppColors().danger);
    painter.drawRoundedRect(pill, 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

namespace {

// Without a rail to follow, the brand block and the status spacer are 240 wide.
double railWidthOf(const WindowTitleBarInputs& inputs) {
    return inputs.railWidth != nullptr ? inputs.railWidth->value() : 240.0;
}

// The tappable status pill: dot, state text, divider and version, all in
// the state colour.
class StatusPill : public QWidget {
public:
    StatusPill(const ConnectionStateLook& look, const QString& version, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), colour_(look.colour), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("title-bar-status-pill"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        auto* dot = new QWidget(this);
        dot->setObjectName(QStringLiteral("title-bar-status-dot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(colour_.name()));
        // Makes both labels the same way, so the state and the version differ in text and object
        // name only.
        auto label = [this](const QString& text, const char* name) {
            auto* l = new QLabel(text, this);
            l->setObjectName(QString::fromLatin1(name));
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, colour_);
            l->setPalette(p);
            // Also while the pill cannot be tapped: the disabled grey would
            // not read on the dark row.
            l->setStyleSheet(QStringLiteral("color:%1;").arg(colour_.name()));
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            return l;
        };
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(14);
        divider->setStyleSheet(QStringLiteral("color:%1;").arg(colour_.name()));
        row->addWidget(dot);
        row->addWidget(label(look.text, "title-bar-status-text"));
        row->addWidget(divider);
        row->addWidget(label(version, "title-bar-version"));
        // A disabled widget receives no mouse events, so the pill without a handler is plain
        // information.
        setEnabled(static_cast<bool>(onTap_));
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }
    QColor colour() const { return colour_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must still lie inside the pill: moving off it before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colour_;
        // The background is the state colour itself at alpha 30 of 255, about 12 %, so it needs no
        // colour of its own for each state.
        fill.setAlpha(30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    QColor colour_;
    std::function<void()> onTap_;
};

// Paints the dark background of the top row. The colours are fixed and not taken from the theme,
// which is why the brand, the buttons and the window controls on it use white or light colours.
class TopRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(0x0A, 0x29, 0x42));
        gradient.setColorAt(1, QColor(0x12, 0x3F, 0x66));
        painter.fillRect(rect(), gradient);
    }
};

// While busy a handler is withheld: the control is then disabled.
template <typename F>
F unlessBusy(bool busy, F handler) {
    // F() is an empty std::function here, and the receivers test for that. The handler comes in by
    // value, so the copy in inputs_ remains usable.
    return busy ? F() : std::move(handler);
}

}  // namespace

WindowTitleBar::WindowTitleBar(WindowTitleBarInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("window-title-bar"));
    // The `inputs` parameter has been moved from by now, so everything below reads inputs_. An
    // empty version is filled in before the pill is made.
    if (inputs_.version.isEmpty()) inputs_.version = QString::fromStdString(AppBuildIdentity::current().appVersion);
    const bool busy = inputs_.busy;
    // Refers into the member, so the copies taken from it below are the bar's own handlers.
    const WindowTitleBarHandlers& h = inputs_.handlers;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new TopRow(this);
    top->setFixedHeight(kTitleBarTopRowHeight);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(10);

    // The brand block: the logo in white and, only in the demo edition,
    // "Демо" under the mark.
    auto* brand = new QWidget;
    auto* brandColumn = new QVBoxLayout(brand);
    brandColumn->setContentsMargins(14, 0, 0, 0);
    brandColumn->setSpacing(0);
    brandColumn->addStretch();
    brandColumn->addWidget(new ProductLogo(30, 150, QColor(Qt::white)));
    if (inputs_.demoEdition) {
        auto* subtitle = new QLabel(QStringLiteral("Демо"));
        subtitle->setObjectName(QStringLiteral("title-bar-brand-subtitle"));
        subtitle->setStyleSheet(QStringLiteral("color:#9FD9E8;font-size:11px;font-weight:600;"));
        brandColumn->addWidget(subtitle);
    }
    brandColumn->addStretch();
    // `brand` was made without a parent and gets its owner here: the drag area's layout, or the
    // top row itself when there is no window to move. In both cases brandBlock_ is the outer
    // widget, the one whose width follows the rail.
    if (inputs_.windowManager != nullptr) {
        brandBlock_ = new WindowDragArea(brand, inputs_.channel, *inputs_.windowManager, top);
    } else {
        brand->setParent(top);
        brandBlock_ = brand;
    }
    // Replaces the name that WindowDragArea gives itself, so the block has the same name with and
    // without a window manager.
    brandBlock_->setObjectName(QStringLiteral("app-window-brand-drag-area"));
    topRow->addWidget(brandBlock_);

    auto* points = new PointFilterChip(inputs_.points, inputs_.selectedPoint, inputs_.allowAllPoints, busy,
                                       unlessBusy(busy, h.switchPoint), kTopBarFilterWidth, top);
    points->setObjectName(QStringLiteral("title-bar-point-filter"));
    topRow->addWidget(points);
    // The factory may be absent or may return null; the row then goes without the field. The
    // stretch of 1 lets the field grow with the bar, up to 540 pixels.
    if (inputs_.searchTrigger) {
        if (QWidget* search = inputs_.searchTrigger(top)) {
            search->setMaximumWidth(540);
            topRow->addWidget(search, 1);
        }
    }
    if (inputs_.syncIndicator) {
        if (QWidget* sync = inputs_.syncIndicator(top)) topRow->addWidget(sync);
    }
    // Makes one square button of the row. The enabled state follows from the handler, so a missing
    // handler and a busy bar look alike to the user. The click connection holds its own copy of
    // the handler, as the lambda's argument is gone when the constructor ends.
    auto addButton = [&](const QString& text, QChar glyph, int badge, const char* name, std::function<void()> onClick) {
        auto* button = new TitleBarButton(text, glyph, badge, top);
        button->setObjectName(QString::fromLatin1(name));
        onClick = unlessBusy(busy, std::move(onClick));
        button->setEnabled(static_cast<bool>(onClick));
        if (onClick) connect(button, &QToolButton::clicked, button, [onClick] { onClick(); });
        topRow->addWidget(button);
        return button;
    };
    addButton(QStringLiteral("Задачи"), QChar(0x2713), inputs_.openTasks, "title-bar-tasks", h.openTasks);
    addButton(QStringLiteral("Журнал"), QChar(0x2261), 0, "title-bar-journal", h.openJournal);
    // This handler is built in and does not come from the inputs, so the button is disabled only
    // while busy.
    addButton(QStringLiteral("Уведомления"), QChar('!'), notificationTotal(), "title-bar-notifications",
              [this] { openNotifications(); });
    // Binds the section to the shared handler. The test comes first because a lambda around an
    // empty function would itself count as a handler: the button would be enabled and the click
    // would throw. The result copies the function and keeps no reference to `h`.
    auto openSection = [&h](AppSection section) -> std::function<void()> {
        if (!h.openSection) return {};
        return [open = h.openSection, section] { open(section); };
    };
    helpButton_ =
        addButton(QStringLiteral("База знаний"), QChar('?'), 0, "title-bar-help", openSection(AppSection::help));
    settingsButton_ = addButton(QStringLiteral("Настройки"), QChar(0x2699), 0, "title-bar-settings",
                                openSection(AppSection::settings));

    // Made for the present value of compact_; the applyWidth() call at the end replaces it if the
    // actual width asks for the other form.
    accountButton_ = accountButton(compact_);
    accountButton_->setParent(top);
    topRow->addWidget(accountButton_);
    // Takes the width left over, which keeps the window controls at the right edge.
    topRow->addStretch();
    if (inputs_.windowManager != nullptr) {
        // `false` selects the light button colours, as this row is dark whatever the theme.
        auto* controls = new WindowControlButtons(*inputs_.windowManager, false, top);
        controls->setObjectName(QStringLiteral("app-window-controls"));
        topRow->addWidget(controls, 0, Qt::AlignTop);
    }
    column->addWidget(top);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("title-bar-status-row"));
    status->setFixedHeight(kTitleBarStatusRowHeight);
    // A plain QWidget paints its palette's window colour only with this flag set.
    status->setAutoFillBackground(true);
    QPalette statusPalette = status->palette();
    statusPalette.setColor(QPalette::Window, currentAppColors().titleBarBackground);
    status->setPalette(statusPalette);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(0);
    // An empty widget as wide as the rail, so the panel with the pill begins where the rail ends.
    statusSpacer_ = new QWidget(status);
    statusRow->addWidget(statusSpacer_);
    auto* panel = new QWidget(status);
    // In the light theme the panel stays unfilled and the row's own background shows through.
    if (currentAppColors().isDark) {
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, currentAppColors().surfaceSubtle);
        panel->setPalette(p);
    }
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(12, 10, 12, 10);
    auto* pill = new StatusPill(connectionStateLook(inputs_.connection), inputs_.version,
                                unlessBusy(busy, h.checkConnection), panel);
    pill->setToolTip(inputs_.connectionDetail);
    panelRow->addWidget(pill);
    panelRow->addStretch();
    statusRow->addWidget(panel, 1);
    column->addWidget(status);

    // The cast drops the fraction: 240.7 becomes 240. Both widths are set directly here, so the
    // first layout is not animated.
    const int rail = static_cast<int>(railWidthOf(inputs_));
    brandBlock_->setFixedWidth(rail);
    statusSpacer_->setFixedWidth(rail);
    // Only the spacer is animated; the brand block takes a new rail width at once.
    railAnimation_ = new QVariantAnimation(this);
    railAnimation_->setDuration(120);
    railAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(railAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { statusSpacer_->setFixedWidth(value.toInt()); });
    if (inputs_.railWidth != nullptr) {
        // A new width may arrive while the spacer is still moving. The run is stopped and starts
        // again from the width reached so far: going from 240 to 72 and turned back at 150, it
        // continues from 150 to 240 without a jump. Start and end are both integers, as the
        // animation needs values of one type to interpolate.
        railListener_ = inputs_.railWidth->addListener([this](const double& width) {
            brandBlock_->setFixedWidth(static_cast<int>(width));
            railAnimation_->stop();
            railAnimation_->setStartValue(statusSpacer_->width());
            railAnimation_->setEndValue(static_cast<int>(width));
            railAnimation_->start();
        });
    }
    // Must come last: it uses the help, settings and account buttons made above.
    applyWidth(width());
}

WindowTitleBar::~WindowTitleBar() {
    // The listener captures `this`, so it has to be removed before the bar is gone. The rail width
    // object therefore has to outlive the bar.
    if (inputs_.railWidth != nullptr && railListener_ >= 0) inputs_.railWidth->removeListener(railListener_);
}

// The badge shows the sum, the dialog the three parts: 2 tasks, 3 unpaid rentals and 1 queued item
// give 6.
int WindowTitleBar::notificationTotal() const { return inputs_.openTasks + inputs_.unpaidRentals + inputs_.sendQueue; }

// Returns a button without a parent: the caller puts it into the row, the constructor for the
// first one and applyWidth() for each replacement.
QWidget* WindowTitleBar::accountButton(bool compact) {
    const QString name = titleBarDisplayName(inputs_.user);
    AccountMenuActions account;
    account.shiftToggle = inputs_.handlers.closeShift;
    account.signOut = inputs_.handlers.signOut;
    // A compact bar hides the knowledge base and settings buttons: the
    // account menu offers them instead (withheld while busy, as the buttons).
    if (compact && inputs_.handlers.openSection && !inputs_.busy) {
        // The entries hold a copy of the handler and do not reach back into the bar.
        const auto open = inputs_.handlers.openSection;
        account.openKnowledgeBase = [open] { open(AppSection::help); };
        account.openSettings = [open] { open(AppSection::settings); };
    }
    // The button's busy flag comes from shiftAction, not from the bar's general busy state.
    auto* button = new AccountMenuButton(accountInitials(name), name, compact, isShiftOpen(inputs_.shiftStatus),
                                         inputs_.shiftAction, account);
    button->setObjectName(QStringLiteral("header-profile"));
    return button;
}

// Called for every resize, so the costly part is done only when the width crosses the limit. A
// width equal to kTitleBarCompactWidth still counts as full.
void WindowTitleBar::applyWidth(int width) {
    const bool compact = width < kTitleBarCompactWidth;
    helpButton_->setVisible(!compact);
    settingsButton_->setVisible(!compact);
    if (compact == compact_) return;
    compact_ = compact;
    // The account button's face is sized when it is made: a new one replaces
    // it in the row.
    QWidget* row = accountButton_->parentWidget();
    QWidget* replacement = accountButton(compact);
    replacement->setParent(row);
    // replaceWidget() hands back the layout item of the old button, which the caller owns.
    // Deleting it frees the item, not the button.
    delete row->layout()->replaceWidget(accountButton_, replacement);
    // The old button lives until the event loop deletes it, so that events still under way for it
    // can finish. Until then it is hidden, and its name is cleared so that a search for
    // "header-profile" finds the new button.
    accountButton_->hide();
    accountButton_->setObjectName(QString());
    accountButton_->deleteLater();
    accountButton_ = replacement;
    // A child added to a parent that is already visible stays hidden until it is shown.
    replacement->show();
}

void WindowTitleBar::resizeEvent(QResizeEvent* event) {
    applyWidth(event->size().width());
    QWidget::resizeEvent(event);
}

void WindowTitleBar::openNotifications() {
    // The counts are passed as numbers, so an open dialog keeps those of the moment it was opened.
    // The parent is the whole window, and open() returns at once, hence the heap object that
    // deletes itself on closing.
    auto* dialog = new NotificationsDialog(inputs_.openTasks, inputs_.unpaidRentals, inputs_.sendQueue, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Builds a fixed-width list of the three counts with a close button. It gets plain numbers and
// knows nothing of the title bar.
NotificationsDialog::NotificationsDialog(int openTasks, int unpaidRentals, int sendQueue, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("notifications-dialog"));
    setWindowTitle(QStringLiteral("Уведомления"));
    setModal(true);
    setFixedWidth(360);
    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Уведомления"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    // One entry for each line of the dialog; a further count needs only a further entry with its
    // own object name.
    const struct {
        QString label;
        int count;
        QChar glyph;
        const char* name;
    } rows[] = {{QStringLiteral("Открытые задачи"), openTasks, QChar(0x2713), "notifications-open-tasks"},
                {QStringLiteral("Неоплаченные прокаты"), unpaidRentals, QChar(0x20BD), "notifications-unpaid-rentals"},
                {QStringLiteral("Очередь синхронизации"), sendQueue, QChar(0x21C5), "notifications-send-queue"}};
    for (const auto& r : rows) {
        auto* line = new QHBoxLayout;
        auto* icon = new QLabel(QString(r.glyph), this);
        icon->setFixedWidth(22);
        auto* label = new QLabel(r.label, this);
        auto* count = new QLabel(QString::number(r.count), this);
        count->setObjectName(QString::fromLatin1(r.name));
        QFont bold = count->font();
        bold.setBold(true);
        count->setFont(bold);
        QPalette p = count->palette();
        // Zero means nothing is waiting and is shown in the success colour; a count from 1 up
        // takes the danger colour.
        p.setColor(QPalette::WindowText, r.count > 0 ? colors.danger : colors.success);
        count->setPalette(p);
        line->addWidget(icon);
        line->addWidget(label, 1);
        line->addWidget(count);
        column->addLayout(line);
    }
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("notifications-close"));
    // accept() closes through done(), which also deletes a dialog with WA_DeleteOnClose set, as
    // openNotifications() does.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(close);
    column->addLayout(actions);
}

}  // namespace nurv
