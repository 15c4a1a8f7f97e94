/*
 * Assembles the settlement summary, the operator's list of partners and a partner's own cabinet.
 * Each panel is built entirely in its constructor from the data, flags and callbacks given, and
 * offers no way to change them later, so new data or another busy state calls for a new panel. The
 * cabinet always embeds the summary, the list only for a selected partner without a ready view,
 * and a flag switches its wording between the two readers. List cards carry properties instead of
 * styles and get their look from the sheet set above them.
 */
#include "partners/screens/panels/partner_settlement_panels.h"

#include "partners/model/partner_fleet_rules.h"
#include "partners/screens/panels/partner_card_text.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// The key becomes the object name. With an empty style no sheet is set at all, which spares plain
// labels the cost of a style sheet of their own.
QLabel* panelText(const QString& shown, const QString& key, const QString& style = QString()) {
    auto* label = new QLabel(shown);
    label->setObjectName(key);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QString panelHeading(int size) {
    return QStringLiteral("font-size: %1px; font-weight: 800; color: %2;")
        .arg(size)
        .arg(currentAppColors().text.name());
}

QProgressBar* panelBusyBar(const QString& key) {
    auto* bar = new QProgressBar;
    bar->setObjectName(key);
    // An equal minimum and maximum of 0 puts QProgressBar into its busy mode, a moving bar without
    // a percentage, as no progress is known here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

// A card of a list: its look comes from partnerPanelStyleSheet(), set once
// over the whole page rather than on each of its many cards.
QFrame* panelListCard(const QString& key, const QString& title, const QString& subtitle, bool selected) {
    auto* card = new QFrame;
    card->setObjectName(key);
    // The property name and its two values are what the selectors in partnerPanelStyleSheet()
    // match; a change on one side alone leaves the card unstyled. It is set before the card is
    // first shown, so no repolish is needed.
    card->setProperty("partnerCard", selected ? QStringLiteral("selected") : QStringLiteral("plain"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto* titleLabel = new PartnerCardText(title);
    titleLabel->setObjectName(key + QStringLiteral("-title"));
    // This value and the "subtitle" one below are matched by the same style sheet, so they have to
    // be spelled as they are there.
    titleLabel->setProperty("partnerCardText", QStringLiteral("title"));
    column->addWidget(titleLabel);
    auto* subtitleLabel = new PartnerCardText(subtitle);
    subtitleLabel->setObjectName(key + QStringLiteral("-subtitle"));
    subtitleLabel->setProperty("partnerCardText", QStringLiteral("subtitle"));
    column->addWidget(subtitleLabel);
    return card;
}

QString panelErrorStyle() { return QStringLiteral("color: %1;").arg(currentAppColors().danger.name()); }

// A partner's card that selects him by mouse or by Enter and Space.
class PartnerListRow final : public QWidget {
public:
    // A plain QWidget takes no keyboard focus by default. The strong policy lets the row be
    // reached by Tab as well as by a click, and without it keyPressEvent() would not be called.
    explicit PartnerListRow(std::function<void()> chosen) : chosen_(std::move(chosen)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The choice is made on release and only inside the row, so pressing and then dragging off
        // cancels it, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) chosen_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            chosen_();
            return;
        }
        // Other keys go to the base class, which lets them travel on to the parent, for example
        // for scrolling.
        QWidget::keyPressEvent(event);
    }

private:
    // Must hold a callable, since it is called without a check and an empty std::function throws.
    // The list panel meets this by passing a lambda that tests the real action inside.
    std::function<void()> chosen_;
};

}  // namespace

// One sheet for all cards of a page, meant for a widget above them. The colours are read at the
// moment of the call, so a change of theme needs the sheet to be built and set again.
QString partnerPanelStyleSheet() {
    const AppColors& c = currentAppColors();
    return QStringLiteral(
               "QFrame[partnerCard=\"plain\"] { background: %1; border: 1px solid %2; border-radius: 10px; }"
               "QFrame[partnerCard=\"selected\"] { background: %3; border: 1px solid %4; border-radius: 10px; }"
               "QLabel[partnerCardText=\"title\"] { font-weight: 700; }"
               "QLabel[partnerCardText=\"subtitle\"] { font-size: 12px; color: %5; }")
        .arg(c.surface.name(), c.border.name(), c.primaryTint.name(), c.primary.name(), c.textMuted.name());
}

// Four, two or one column, but not three, so the four tiles always fill their rows: 760 gives 4,
// 759 gives 2 and 439 gives 1.
int settlementTileColumns(int width) { return width >= 760 ? 4 : width >= 440 ? 2 : 1; }

// Totals, bikes and rentals are independent of each other: without totals a notice takes the place
// of the tiles, while both lists still follow. The lists keep their headings even when empty, with
// a line that says so.
PartnerSettlementSummary::PartnerSettlementSummary(const std::optional<PartnerSettlementTotals>& totals,
                                                   const std::vector<PartnerCabinetBike>& bikes,
                                                   const std::vector<PartnerCabinetRental>& rentals, bool own,
                                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partner_settlement_summary"));
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (own)
        column->addWidget(
            panelText(QStringLiteral("Мои расчёты"), QStringLiteral("partner_settlements_heading"), panelHeading(16)));
    if (!totals) {
        column->addWidget(panelText(QStringLiteral("Расчёты ещё не загружены с сервера."),
                                    QStringLiteral("partner_settlements_missing")));
    } else {
        const std::vector<std::pair<QString, std::string>> tiles{
            {QStringLiteral("Получено от клиентов"), totals->paid_rent_net},
            {own ? QStringLiteral("Начислено мне") : QStringLiteral("Начислено партнёру"), totals->accrued},
            {own ? QStringLiteral("Выплачено мне") : QStringLiteral("Выплачено"), totals->paid_out},
            {own ? QStringLiteral("Сальдо взаиморасчётов") : QStringLiteral("Сальдо с партнёром"),
             totals->outstanding}};
        std::vector<QWidget*> cards;
        int n = 0;
        for (const auto& [label, value] : tiles) {
            auto* card = new QFrame;
            card->setObjectName(QStringLiteral("partner-settlement-tile-%1").arg(n++));
            // The selector names this very tile. A bare QFrame rule would also reach the labels
            // inside, because QLabel derives from QFrame, and would draw a border around each of
            // them.
            card->setStyleSheet(
                QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                    .arg(card->objectName(), c.surface.name(), c.border.name()));
            auto* inner = new QVBoxLayout(card);
            inner->setContentsMargins(12, 10, 12, 10);
            inner->setSpacing(8);
            inner->addWidget(panelText(label, QStringLiteral("partner_settlement_tile_label"),
                                       QStringLiteral("color: %1;").arg(c.textMuted.name())));
            inner->addWidget(panelText(QString::fromStdString(settlementTileValue(value)),
                                       QStringLiteral("partner_settlement_tile_value"), panelHeading(18)));
            cards.push_back(card);
        }
        // The column rule is handed over as a function of the width and not as a fixed number, so
        // this constructor does not need to know how wide the panel will be.
        column->addWidget(new PartnerTileGrid(cards, settlementTileColumns));
        column->addWidget(
            panelText(QStringLiteral("Начисление доли не означает выдачу денег из кассы. Залоги, ремонт и "
                                     "ущерб не входят в оплаченный прокат."),
                      QStringLiteral("partner_settlements_note")));
        // The warning appears only for a positive count; at zero the summary has no such line.
        if (totals->unreconciled_count > 0) {
            column->addWidget(
                panelText(QStringLiteral("Требуют сверки: %1. Неподтверждённые суммы не считаются выплатой.")
                              .arg(totals->unreconciled_count),
                          QStringLiteral("partner_settlements_unreconciled"), panelErrorStyle()));
        }
    }
    column->addWidget(panelText((own ? QStringLiteral("Моя техника") : QStringLiteral("Велосипеды")) +
                                    QStringLiteral(" · %1").arg(bikes.size()),
                                QStringLiteral("partner_bikes_heading"), panelHeading(15)));
    if (bikes.empty())
        column->addWidget(
            panelText(QStringLiteral("Назначенных велосипедов нет."), QStringLiteral("partner_bikes_empty")));
    int n = 0;
    for (const PartnerCabinetBike& bike : bikes) {
        QStringList parts;
        // A blank point name is left out before joining, so the subtitle starts with the status
        // instead of a stray separator. With a name it reads point, status, minimum term.
        if (!QString::fromStdString(bike.pointName).trimmed().isEmpty())
            parts << QString::fromStdString(bike.pointName);
        parts << QString::fromStdString(bike.statusLabel) << QStringLiteral("минимум 24 часа");
        column->addWidget(panelListCard(QStringLiteral("partner-bike-row-%1").arg(n++),
                                        QString::fromStdString("№ " + bike.inventoryNumber + " · " + bike.name),
                                        parts.join(QStringLiteral(" · ")), false));
    }
    column->addWidget(panelText(own ? QStringLiteral("Мои прокаты") : QStringLiteral("Прокаты"),
                                QStringLiteral("partner_rentals_heading"), panelHeading(15)));
    if (rentals.empty())
        column->addWidget(panelText(QStringLiteral("Прокатов пока нет."), QStringLiteral("partner_rentals_empty")));
    // Counting starts again, so the rental keys run from 0 whatever the number of bikes above.
    n = 0;
    for (const PartnerCabinetRental& rental : rentals) {
        // The line break puts the status under the period within the one subtitle label.
        column->addWidget(panelListCard(QStringLiteral("partner-rental-row-%1").arg(n++),
                                        QString::fromStdString(rental.title + " · " + rental.bikeLabel),
                                        QString::fromStdString(rental.period + "\n" + rental.statusLabel), false));
    }
}

// Takes over selectedView in every case: it is either placed in the column or deleted, so the
// caller must not use or free it afterwards. While busy, the buttons and the rows are all
// disabled, but the data stays visible.
PartnersListPanel::PartnersListPanel(const std::vector<PartnerListEntry>& partners,
                                     const std::optional<PartnerListEntry>& selected,
                                     const std::optional<PartnerSettlementTotals>& totals,
                                     const std::vector<PartnerCabinetBike>& bikes,
                                     const std::vector<PartnerCabinetRental>& rentals, QWidget* selectedView, bool busy,
                                     const std::optional<std::string>& error, PartnersListActions actions,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partners_list_panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(panelText(QStringLiteral("Партнёры"), QStringLiteral("partners_list_heading"), panelHeading(20)));
    column->addWidget(panelText(QStringLiteral("Партнёрская техника, условия сотрудничества и взаиморасчёты."),
                                QStringLiteral("partners_list_intro")));
    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons, 12);
    auto* add =
        makeAppButton(QStringLiteral("Добавить партнёра"), QStringLiteral("partners_list_add"), AppButtonLook::filled);
    setAppButtonIcon(add, appPlusIcon(), AppButtonLook::filled);
    auto* refresh =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("partners_list_refresh"), AppButtonLook::outlined);
    setAppButtonIcon(refresh, appRefreshIcon(), AppButtonLook::outlined);
    add->setEnabled(!busy && actions.addPartner);
    refresh->setEnabled(!busy);
    // The lambda holds its own copy of the callback, because the actions parameter ends with the
    // constructor. Using the button as context ends the connection together with it.
    QObject::connect(add, &QPushButton::clicked, add, [f = actions.addPartner] {
        if (f) f();
    });
    QObject::connect(refresh, &QPushButton::clicked, refresh, [f = actions.refresh] {
        if (f) f();
    });
    // Without its operation the control is not offered.
    if (actions.addPartner)
        wrap->addWidget(add);
    else
        delete add;
    wrap->addWidget(refresh);
    column->addWidget(buttons);
    if (busy) column->addWidget(panelBusyBar(QStringLiteral("partners_list_busy")));
    if (error)
        column->addWidget(
            panelText(QString::fromStdString(*error), QStringLiteral("partners_list_error"), panelErrorStyle()));
    // The invitation to add a first partner needs a finished, successful load. During loading or
    // after an error an empty list does not mean that there are no partners.
    if (partners.empty() && !busy && !error) {
        column->addWidget(panelText(QStringLiteral("Партнёров пока нет. Добавь партнёра и назначь его велосипеды."),
                                    QStringLiteral("partners_list_empty")));
    }
    int n = 0;
    for (const PartnerListEntry& entry : partners) {
        // Compared by id, so the mark survives a change of name or other details between the list
        // and the selected entry.
        const bool isSelected = selected && selected->id == entry.id;
        // The entry is captured by value: the list is only a reference to the caller's data and
        // may be gone by the time of a click.
        auto* row = new PartnerListRow([f = actions.select, entry] {
            if (f) f(entry);
        });
        row->setObjectName(QStringLiteral("partner-list-row-%1").arg(n++));
        // A disabled widget gets neither mouse nor key input, so no other partner can be chosen
        // while an operation runs.
        row->setEnabled(!busy);
        auto* inner = new QVBoxLayout(row);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(panelListCard(row->objectName() + QStringLiteral("-card"),
                                       QString::fromStdString(entry.name) + QStringLiteral("   ›"),
                                       QString::fromStdString(partnerListSubtitle(entry)), isSelected));
        row->setProperty("selected", isSelected);
        column->addWidget(row);
    }
    if (selected) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        column->addWidget(panelText(QString::fromStdString(selected->name), QStringLiteral("partner_selected_title"),
                                    panelHeading(17)));
        auto* actionsRow = new QWidget;
        auto* actionsWrap = new WrapLayout(actionsRow, 12);
        auto* terms = makeAppButton(QStringLiteral("Условия партнёра"), QStringLiteral("partner_edit_terms"),
                                    AppButtonLook::outlined);
        setAppButtonIcon(terms, appEditIcon(), AppButtonLook::outlined);
        auto* assign = makeAppButton(QStringLiteral("Назначить велосипеды"), QStringLiteral("partner_assign_bikes"),
                                     AppButtonLook::outlined);
        terms->setEnabled(!busy && actions.editTerms);
        assign->setEnabled(!busy && actions.assignBikes);
        // Guarded in the same way as the add button: an own copy of the callback, tested before
        // the call.
        QObject::connect(terms, &QPushButton::clicked, terms, [f = actions.editTerms] {
            if (f) f();
        });
        QObject::connect(assign, &QPushButton::clicked, assign, [f = actions.assignBikes] {
            if (f) f();
        });
        // Without their operation the controls are not offered.
        if (actions.editTerms)
            actionsWrap->addWidget(terms);
        else
            delete terms;
        actionsWrap->addWidget(assign);
        column->addWidget(actionsRow);
        // A ready view takes the place of the built-in summary, and the totals, bikes and rentals
        // are then not used. The summary built here gets false for its flag and so speaks about
        // the partner, not to him.
        if (selectedView != nullptr) {
            column->addWidget(selectedView);
        } else {
            column->addWidget(new PartnerSettlementSummary(totals, bikes, rentals, false));
        }
    } else if (selectedView != nullptr) {
        // Nobody is selected, so there is no place for the view. It is deleted here because
        // ownership has already passed to the panel and it would otherwise leak.
        delete selectedView;
    }
    // Takes up the spare height at the bottom, so the content stays together at the top instead of
    // spreading out.
    column->addStretch(1);
}

// The partner's own page: heading, name, refresh button, then the summary in its first-person
// wording. An error is shown above the summary and does not replace it, so data passed along with
// the error stays readable.
PartnerCabinetPanel::PartnerCabinetPanel(const PartnerListEntry& partner,
                                         const std::optional<PartnerSettlementTotals>& totals,
                                         const std::vector<PartnerCabinetBike>& bikes,
                                         const std::vector<PartnerCabinetRental>& rentals,
                                         std::function<void()> refresh, bool busy,
                                         const std::optional<std::string>& error, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partner_cabinet_panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        panelText(QStringLiteral("Кабинет партнёра"), QStringLiteral("partner_cabinet_heading"), panelHeading(20)));
    column->addWidget(
        panelText(QString::fromStdString(partner.name), QStringLiteral("partner_cabinet_name"), panelHeading(16)));
    column->addWidget(
        panelText(QStringLiteral("Только твоя техника и взаиморасчёты. Для обновления требуется подключение к "
                                 "серверу."),
                  QStringLiteral("partner_cabinet_intro")));
    auto* button =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("partner_cabinet_refresh"), AppButtonLook::outlined);
    setAppButtonIcon(button, appRefreshIcon(), AppButtonLook::outlined);
    button->setEnabled(!busy);
    // The callback is copied into the connection and tested on each click, so a panel built
    // without one has a button that does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [refresh] {
        if (refresh) refresh();
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    if (busy) column->addWidget(panelBusyBar(QStringLiteral("partner_cabinet_busy")));
    if (error)
        column->addWidget(
            panelText(QString::fromStdString(*error), QStringLiteral("partner_cabinet_error"), panelErrorStyle()));
    // The last argument picks the wording for the partner himself, which also adds the summary's
    // own heading.
    column->addWidget(new PartnerSettlementSummary(totals, bikes, rentals, true));
    column->addStretch(1);
}

}  // namespace nurv
