/*
 * Builds the overview once, in the page's constructor, from a snapshot of figures and statuses:
 * there are no setters, so new figures need a new page. Status tiles and cards are first collected
 * in a map by block key, then handed to the block group in the order of kOverviewBlocks, so that
 * table joins content, titles and default widths. The card builders are free functions returning a
 * widget without a parent, which the caller has to place. Presses leave through the callbacks of
 * ControlCentreOverviewActions, copied into the handlers; an empty callback is allowed.
 */
#include "settings/screens/control_centre/control_centre_overview_page.h"

#include "core/base/text.h"
#include "navigation/frame/editable_block_group.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <map>

namespace nurv {
namespace control_centre_overview_page_parts {

constexpr int kBlockSpacing = 12;
constexpr int kRunSpacing = 14;

// The overview's blocks as the layout editor names them, in their order.
struct OverviewBlockName {
    const char* key;
    const char* title;
};
// The first four keys belong to the status tiles by position, so they must stay in front and in
// the order overviewStatusTiles returns its tiles. Each key also serves as the block's id, as the
// key of the content map and as the argument of overviewBlockWidth, so a changed key has to change
// in all of these.
constexpr OverviewBlockName kOverviewBlocks[] = {
    {"api_status", "Связь с сервером"},       {"devices_status", "Компьютеры точек"},
    {"sync_status", "Очередь синхронизации"}, {"problems_status", "Требуют проверки"},
    {"attention", "Что требует внимания"},    {"access", "Сотрудники и доступы"},
    {"operations", "Компания сейчас"},        {"technical_details", "Технические сведения"},
};

// Keeps the alpha channel, which a style sheet reads from the #AARRGGBB form.
QString overviewCss(const QColor& color) { return color.name(QColor::HexArgb); }

// A row of the attention card; pressing it runs its action.
class AttentionRow : public QFrame {
public:
    // An empty action makes a plain row: no chevron, no hand cursor, and a press is ignored.
    AttentionRow(const AttentionItem& item, std::function<void()> action) : action_(std::move(action)) {
        setObjectName(QStringLiteral("attention-item"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->addWidget(controlCentreIconLabel(item.icon, controlCentreToneColor(item.tone), 18));
        auto* text = new QLabel(toQString(item.text));
        text->setObjectName(QStringLiteral("attention-item-text"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        if (action_) {
            row->addWidget(controlCentreIconLabel("chevron_right", currentAppColors().textMuted, 16));
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        // The action comes last, so this handler does nothing more with the row or the event after
        // it returns.
        if (event->button() == Qt::LeftButton && action_) action_();
    }

private:
    std::function<void()> action_;
};

// A count of 12 with the label "Аккаунтов" reads "Аккаунтов: 12". Warm only changes the
// background, and the caller decides when it applies.
QWidget* countChip(const QString& label, std::int64_t value, bool warm, const QString& key) {
    const AppColors& c = currentAppColors();
    auto* chip = new QLabel(label + QStringLiteral(": ") + QString::number(value));
    chip->setObjectName(key);
    chip->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 14px; padding: 4px 10px;")
                            .arg(overviewCss(warm ? c.warningTint : c.surfaceMuted), overviewCss(c.border)));
    return chip;
}

QWidget* metricBox(const std::string& icon, const QString& label, std::int64_t value, bool warm, const QString& key) {
    const AppColors& c = currentAppColors();
    auto* box = new QFrame;
    box->setObjectName(key);
    box->setMinimumWidth(180);
    // Selecting by object name keeps the background and border off the labels inside, which are
    // frames too. The key therefore has to be a valid style sheet id, without spaces.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(key, overviewCss(warm ? c.warningTint : c.surfaceSubtle), overviewCss(c.border)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    // The caption after its drawn icon.
    auto* caption = new QHBoxLayout;
    caption->setSpacing(8);
    caption->addWidget(controlCentreIconLabel(icon, c.textSecondary, 16));
    caption->addWidget(new QLabel(label), 1);
    column->addLayout(caption);
    auto* number = new QLabel(QString::number(value));
    // The key company-points gives company-points-value, so the number can be found apart from its
    // box.
    number->setObjectName(key + QStringLiteral("-value"));
    QFont heavy = number->font();
    heavy.setPixelSize(26);
    heavy.setWeight(QFont::Black);
    number->setFont(heavy);
    column->addWidget(number);
    return box;
}

// The handler holds its own copy of the action, so the caller's may go away. With an empty action
// the button is still shown and a press does nothing.
QPushButton* cardAction(const QString& text, const QString& key, const std::function<void()>& action) {
    auto* button = makeAppButton(text, key, AppButtonLook::text);
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

}  // namespace control_centre_overview_page_parts

using namespace control_centre_overview_page_parts;

QWidget* buildAttentionListCard(const std::vector<AttentionItem>& items, const ControlCentreOverviewActions& actions) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (items.empty()) {
        column->addWidget(new ControlCentreNotice("check_circle", QStringLiteral("Критичных проблем не обнаружено"),
                                                  ControlCentreTone::good));
    }
    for (const AttentionItem& item : items) {
        // Stays empty for any action kind other than these two, and also when the page was given
        // no callback; AttentionRow then draws a row that cannot be pressed.
        std::function<void()> action;
        if (item.action == AttentionAction::diagnostics) action = actions.openDiagnostics;
        if (item.action == AttentionAction::users) action = actions.openUsers;
        column->addWidget(new AttentionRow(item, action));
    }
    auto* card = new ControlCentreCard(QStringLiteral("Что требует внимания"),
                                       QStringLiteral("Только реальные отклонения, без технического шума"), content);
    card->setObjectName(QStringLiteral("control-centre-attention"));
    return card;
}

QWidget* buildStaffAccessCard(const ControlCentreInputs& figures, const std::function<void()>& openRights) {
    auto* content = new QWidget;
    auto* wrap = new WrapLayout(content, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(
        countChip(QStringLiteral("Сотрудников"), figures.employees, false, QStringLiteral("staff-chip-employees")));
    wrap->addWidget(
        countChip(QStringLiteral("Аккаунтов"), figures.accounts, false, QStringLiteral("staff-chip-accounts")));
    wrap->addWidget(
        countChip(QStringLiteral("Суперадминов"), figures.superAdmins, false, QStringLiteral("staff-chip-super")));
    wrap->addWidget(countChip(QStringLiteral("Администраторов"), figures.administrators, false,
                              QStringLiteral("staff-chip-admins")));
    // The only chip that can turn warm: 0 accounts without a binding stay muted, 1 or more stand
    // out.
    wrap->addWidget(countChip(QStringLiteral("Без привязки"), figures.unboundAccounts, figures.unboundAccounts > 0,
                              QStringLiteral("staff-chip-unbound")));
    return new ControlCentreCard(
        QStringLiteral("Сотрудники и доступы"), QStringLiteral("Понятная сводка без JSON и внутренних кодов"), content,
        cardAction(QStringLiteral("Открыть права →"), QStringLiteral("staff-open-rights"), openRights));
}

QWidget* buildCompanyNowCard(const ControlCentreInputs& figures, const std::function<void()>& openPoints) {
    auto* content = new QWidget;
    auto* wrap = new WrapLayout(content, 10);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(
        metricBox("storefront", QStringLiteral("Точек"), figures.points, false, QStringLiteral("company-points")));
    wrap->addWidget(metricBox("pedal_bike", QStringLiteral("Активных прокатов"), figures.activeRentals, false,
                              QStringLiteral("company-rentals")));
    wrap->addWidget(
        metricBox("calendar", QStringLiteral("Броней"), figures.bookings, false, QStringLiteral("company-bookings")));
    wrap->addWidget(metricBox("build", QStringLiteral("Открытых ремонтов"), figures.openRepairs, false,
                              QStringLiteral("company-repairs")));
    // The only box with a warning state, shown as soon as the low stock count reaches 1.
    wrap->addWidget(metricBox("inventory_2", QStringLiteral("Низкий остаток"), figures.lowStock, figures.lowStock > 0,
                              QStringLiteral("company-low-stock")));
    auto* card =
        new ControlCentreCard(QStringLiteral("Компания сейчас"),
                              toQString(companyNowSubtitle(figures.currentPointName, figures.allPointsChoice)), content,
                              cardAction(QStringLiteral("Точки"), QStringLiteral("company-open-points"), openPoints));
    // The card has taken the button into its header by now, so it is reached by object name; the
    // name here must match the one given to cardAction above.
    if (auto* points = card->findChild<QPushButton*>(QStringLiteral("company-open-points")))
        setAppButtonIcon(points, appIconNamed(QStringLiteral("storefront")), AppButtonLook::text);
    card->setObjectName(QStringLiteral("control-centre-company"));
    return card;
}

QWidget* buildTechnicalInfoCard(const std::string& serverAddress, const std::string& deviceId) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (const QString& line : {QStringLiteral("API: ") + toQString(serverAddress),
                                QStringLiteral("Это устройство: ") + toQString(deviceId)}) {
        auto* label = new QLabel(line);
        // Selectable, so that the address and the device id can be copied instead of retyped.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }
    return new ControlCentreCard(QStringLiteral("Технические сведения"),
                                 QStringLiteral("Можно сообщить разработчику при обращении в поддержку"), content);
}

ControlCentreOverviewPage::ControlCentreOverviewPage(const ControlCentreInputs& figures, const OverviewStatus& status,
                                                     ControlCentreOverviewActions actions, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("superadmin-center-scroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The section's own background shows through in both colour sets.
    viewport()->setAutoFillBackground(false);
    // Without a refresh callback the pull gesture is not installed.
    if (actions.refresh) new PullToRefresh(this, actions.refresh);
    std::map<std::string, QWidget*> content;
    const std::vector<StatusTileContent> tiles = overviewStatusTiles(status);
    // Tiles take their keys by position: the tile at index 2 becomes sync_status. The limit of 4
    // stops extra tiles from taking the card keys that follow, starting with attention.
    for (std::size_t i = 0; i < tiles.size() && i < 4; ++i) {
        auto* tile = new ControlCentreStatusTile(tiles[i]);
        tile->setObjectName(QStringLiteral("superadmin-tile-") + QString::fromLatin1(kOverviewBlocks[i].key));
        content[kOverviewBlocks[i].key] = tile;
    }
    AttentionFacts facts;
    facts.serverState = status.serverState;
    facts.problems = status.problems;
    facts.pendingChanges = status.pendingChanges;
    // With 5 devices kept and 3 online, the computers are known and 2 are offline; with none kept
    // the flag tells the rules that nothing is known, rather than that all are online.
    facts.computersKnown = status.keptDevices > 0;
    facts.offlineComputers = status.keptDevices - status.onlineDevices;
    facts.unboundAccounts = figures.unboundAccounts;
    facts.lowStock = figures.lowStock;
    content["attention"] = buildAttentionListCard(attentionItems(facts), actions);
    content["access"] = buildStaffAccessCard(figures, actions.openUsers);
    content["operations"] = buildCompanyNowCard(figures, actions.openPoints);
    content["technical_details"] = buildTechnicalInfoCard(figures.serverAddress, figures.deviceId);
    std::vector<EditableBlock> blocks;
    for (const OverviewBlockName& name : kOverviewBlocks) {
        EditableBlock block;
        block.id = name.key;
        block.title = name.title;
        // The brackets would add a null child for a key missing from the map, so a new name in
        // kOverviewBlocks needs its content filled in above.
        block.child = content[name.key];
        // The key is captured as a string of its own and the width is passed in, so the function
        // can be called later for any available width.
        block.defaultWidthFor = [key = std::string(name.key)](int available) {
            return overviewBlockWidth(key, available);
        };
        blocks.push_back(std::move(block));
    }
    grid_ = new EditableBlockGroup(kOverviewBlockGroupId, std::move(blocks), kBlockSpacing, kRunSpacing);
    // The scroll area takes ownership of the grid and, being widget-resizable, fits it to the
    // viewport.
    setWidget(grid_);
    // Has to follow setWidget, which turns the widget's background filling on; set earlier, it
    // would be overridden and the section's background hidden.
    grid_->setAutoFillBackground(false);
}

}  // namespace nurv
