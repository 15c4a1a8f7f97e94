/*
 * Builds the work desk's widgets anew from the latest inputs: setInputs stores them, rebuild
 * computes the model and fills the cards, and placeCards lays the cards into a grid. The minute
 * timer and the completion of a task lead to the same rebuild, while a change of width only moves
 * the finished cards. Rows are gathered in short-lived DeskCard values, of which the panel keeps
 * just the frames. The tasks in progress and the error text are held outside the model, so they
 * outlast a rebuild.
 */
#include "shell/home/work_desk_panel.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shell/home/content_swap.h"
#include "shell/search/local_search_queries.h"
#include "ui/kit/measured_label.h"
#include "ui/records/repair_status_label.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

constexpr int kGap = 14;

// The desk's looks, in one style sheet on the panel: its widgets name their
// look by a property, so that a build polishes them against one parsed sheet
// rather than a sheet of each widget's own.
QString workDeskStyleSheet(const AppColors& c) {
    // The nine colours fill %1 to %9 by position in one arg call, so a new colour or another order
    // has to be matched in the markers above: %1 is the main text, %3 the muted text, %9 the hover
    // border.
    return QStringLiteral(
               "QScrollArea#work_desk_scroll, QWidget#work_desk_viewport, QWidget#work_desk_content"
               " { background: transparent; }"
               " QLabel[deskText=\"heading\"] { font-size: 20px; font-weight: 700; color: %1; }"
               " QLabel[deskText=\"cardTitle\"] { font-weight: 700; font-size: 15px; color: %1; }"
               " QLabel[deskText=\"rowTitle\"] { font-weight: 600; color: %1; }"
               " QLabel[deskText=\"rowSubtitle\"] { color: %3; font-size: 12px; }"
               " QLabel[deskText=\"secondary\"] { color: %2; }"
               " QLabel[deskText=\"muted\"] { color: %3; }"
               " QLabel[deskText=\"danger\"] { color: %4; }"
               " QCheckBox[deskTask=\"true\"] { color: %1; }"
               " QFrame[deskCard=\"true\"] { background: %5; border: 1px solid %6; border-radius: 12px; }"
               // A row's compact button: not the theme's 40 px tall default,
               // which the two text lines beside it do not give room for.
               " QPushButton[deskButton=\"true\"] { background: %7; color: %1; border: 1px solid %8;"
               " border-radius: 8px; padding: 5px 12px; min-height: 18px; min-width: 0px; }"
               " QPushButton[deskButton=\"true\"]:hover { border-color: %9; }")
        .arg(c.text.name(), c.textSecondary.name(), c.textMuted.name(), c.danger.name(), c.surface.name(),
             c.border.name(), c.surfaceMuted.name(), c.borderStrong.name(), c.primary.name());
}

// A wrapped text in one of the sheet's looks, measured once per width: the
// desk's nested boxes and grid ask every label's height many times as the
// first show settles.
QLabel* label(const std::string& text, const char* look) {
    auto* l = new MeasuredLabel(toQString(text));
    // Set before the label is first polished; Qt does not restyle a widget by itself when a
    // dynamic property changes later.
    l->setProperty("deskText", QLatin1String(look));
    return l;
}

QPushButton* deskButton(const QString& text) {
    auto* b = new QPushButton(text);
    b->setProperty("deskButton", true);
    return b;
}

// A plain handle for filling one card. Copies share the same frame and layout, and none of them
// deletes the frame: it has no parent until the grid that holds it joins the content widget.
class DeskCard {
public:
    DeskCard(const char* key, const std::string& title) {
        frame = new QFrame;
        frame->setObjectName(QStringLiteral("work_desk_card_") + QLatin1String(key));
        frame->setProperty("deskCard", true);
        rows = new QVBoxLayout(frame);
        rows->setContentsMargins(14, 12, 14, 12);
        rows->setSpacing(8);
        rows->addWidget(label(title, "cardTitle"));
    }
    void row(const std::string& title, const std::string& subtitle, const QString& button,
             std::function<void()> onPress, const QString& name = {}) {
        auto* line = new QWidget;
        line->setObjectName(name);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(title, "rowTitle"));
        texts->addWidget(label(subtitle, "rowSubtitle"));
        h->addLayout(texts, 1);
        // An empty handler gives a row of text without a button, which is how a feature that is
        // not offered shows here. The click handler holds its own copy of the function and ends
        // with the button.
        if (onPress) {
            auto* b = deskButton(button);
            QObject::connect(b, &QPushButton::clicked, b, [onPress] { onPress(); });
            h->addWidget(b, 0, Qt::AlignVCenter);
        }
        rows->addWidget(line);
        ++count;
    }
    void widget(QWidget* w) {
        rows->addWidget(w);
        ++count;
    }
    // Call it once, after the last row: the stretch it adds keeps the rows at the top when a
    // taller neighbour in the grid stretches the card. Whatever went in through row or widget
    // counts, so the empty text appears only below a bare title.
    void finish(const std::string& emptyText) {
        if (count == 0) {
            rows->addWidget(label(emptyText, "muted"));
        }
        rows->addStretch();
    }
    QFrame* frame;
    QVBoxLayout* rows;
    int count = 0;
};

std::string joinNames(const std::vector<std::string>& names) { return joinTexts(names, ", "); }

}  // namespace

int workDeskColumns(int width) { return width >= 1050 ? 3 : (width >= 700 ? 2 : 1); }

WorkDeskPanel::WorkDeskPanel(Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("work_desk_panel"));
    // The desk scrolls where its cards outgrow the window, rather than
    // squeezing their rows below their buttons' height.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("work_desk_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, and with no horizontal bar long texts have to wrap
    // instead of running sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("work_desk_content"));
    scroll->viewport()->setObjectName(QStringLiteral("work_desk_viewport"));
    setStyleSheet(workDeskStyleSheet(currentAppColors()));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    layout_ = new QVBoxLayout(inner);
    layout_->setContentsMargins(16, 16, 16, 16);
    scheduleMinuteRepaint();
}

void WorkDeskPanel::scheduleMinuteRepaint() {
    // The call ends with the panel (its destructor cancels it).
    minuteRepaint_ = ScheduledCall(clock_, kWorkDeskRepaintInterval, [this] {
        // Each run books the next one, also while the panel is hidden; only the rebuild is left
        // out then.
        scheduleMinuteRepaint();
        if (isVisible()) rebuild();
    });
}

void WorkDeskPanel::setInputs(WorkDeskInputs inputs, WorkDeskHandlers handlers, const std::string& identityKey) {
    // Under the same key the tasks in progress and the error stay, so fresh data arriving in the
    // middle of a completion does not enable the task's box again.
    if (identityKey != identity_) {
        identity_ = identityKey;
        inProgress_.clear();
        taskError_.clear();
    }
    inputs_ = std::move(inputs);
    handlers_ = std::move(handlers);
    rebuild();
}

// Marks the task, rebuilds so that its box is disabled, runs the handler and rebuilds once more
// with the outcome. A task already marked, or a missing handler, makes the call do nothing.
void WorkDeskPanel::completeTaskFromDesk(const DashboardTask& task) {
    if (inProgress_.count(task.id) > 0 || !handlers_.completeTask) return;
    inProgress_.insert(task.id);
    taskError_.clear();
    rebuild();
    // Copied because the handler may lead back into setInputs with another key. The result then
    // belongs to the former user or point: neither its error nor the removal of its mark may touch
    // the new state.
    const std::string identity = identity_;
    try {
        handlers_.completeTask(task);
    } catch (const std::exception&) {
        if (identity == identity_) taskError_ = "Задача не сохранена. Повтори попытку.";
    }
    // The mark goes after a failure as well, so the rebuild gives an enabled, unchecked box for
    // another try, with the error above it. After a success the inputs alone decide whether the
    // task still has a row.
    if (identity == identity_) inProgress_.erase(task.id);
    rebuild();
}

// Before the first setInputs there is no grid yet, and nothing to place.
void WorkDeskPanel::setVisible(bool visible) {
    // A panel built before its first show has the width its parent's layout
    // or the caller gave it by now, its resize event still to come: the
    // cards take that width's columns before the first layout measures them.
    if (visible && grid_ != nullptr && workDeskColumns(width()) != columns_) {
        columns_ = workDeskColumns(width());
        placeCards();
    }
    QWidget::setVisible(visible);
}

// Narrowing from 1100 to 1060 px stays at 3 columns and returns early; going on to 900 px gives 2
// columns and places the cards once.
void WorkDeskPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another number of columns only moves the built cards.
    if (grid_ == nullptr || workDeskColumns(width()) == columns_) return;
    columns_ = workDeskColumns(width());
    placeCards();
}

void WorkDeskPanel::rebuild() {
    // Read once, so that the model's choice of overdue rentals and the titles written for them
    // below rest on the same moment.
    const Instant now = clock_.now().toLocal();
    model_ = buildWorkDeskModel(inputs_, now);
    columns_ = workDeskColumns(width());
    content_ = replaceHomeContent(layout_, content_);
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kGap);
    const bool admin = model_.administrator;

    // Header.
    v->addWidget(label(admin ? "Точки сегодня" : "Моя смена", "heading"));
    const std::string place = inputs_.point ? inputs_.point->name : "Доступные точки";
    v->addWidget(
        label(place + " · " + (inputs_.online ? "API доступен" : "Офлайн / связь не подтверждена"), "secondary"));
    v->addWidget(label(workDeskSyncLine(inputs_.lastSync), "muted"));
    if (!admin) {
        std::string shift = "Открытая смена не найдена в загруженных данных.";
        if (!model_.openShifts.empty()) {
            const EmployeeShiftRecord& s = model_.openShifts.front();
            // The start is shown as stored when it is more than blanks, else the shift's date.
            // Just the first open shift is named.
            shift = "Смена: " + (s.started_at && !trimText(*s.started_at).empty() ? *s.started_at : s.date);
        }
        v->addWidget(label(shift, "muted"));
    }
    auto* buttons = new QHBoxLayout;
    // Pointers to the members, so that the table copies no handlers; a button is made only for
    // those that are set, and takes its own copy.
    const std::pair<const char*, std::function<void()>*> actions[] = {
        {"Новый прокат", &handlers_.newRental}, {"Новый ремонт", &handlers_.newRepair}, {"Продажа", &handlers_.sale}};
    for (const auto& [text, handler] : actions) {
        if (!*handler) continue;
        auto* b = deskButton(QString::fromUtf8(text));
        connect(b, &QPushButton::clicked, this, [h = *handler] { h(); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addLayout(buttons);

    std::vector<DeskCard> cards;
    // Returns an empty function when there is no handler, which makes DeskCard::row leave out the
    // button. The rentals are captured by value, because the next rebuild replaces model_ and with
    // it the group.
    const auto openGroup = [this](const RentalReturnGroup& g) -> std::function<void()> {
        if (!handlers_.openRentalGroup) return {};
        return [h = handlers_.openRentalGroup, items = g.items] { h(items); };
    };
    const auto openRepair = [this](const RepairRecord& r) -> std::function<void()> {
        if (!handlers_.openRepair) return {};
        return [h = handlers_.openRepair, r] { h(r); };
    };

    // The order in which cards are pushed is their order in the grid, so this one takes the top
    // left cell. Within it come unsent changes, then overdue rentals, then unpaid repairs.
    DeskCard attention("attention", "Требует внимания");
    if (inputs_.pending > 0) {
        attention.row("Ожидают отправки: " + std::to_string(inputs_.pending),
                      inputs_.online ? "Сохранены на этом компьютере, сервер ещё не подтвердил."
                                     : "Нет связи. Сохранены на этом компьютере.",
                      QStringLiteral("Проверить"), handlers_.checkPending);
    }
    // Of seven overdue groups the first five get a row; the other two are not mentioned.
    for (std::size_t i = 0; i < model_.overdueGroups.size() && i < 5; ++i) {
        const RentalReturnGroup& g = model_.overdueGroups[i];
        attention.row(overdueGroupTitle(g, now), rentalGroupDeskSubtitle(g), QStringLiteral("Прокат"), openGroup(g));
    }
    for (std::size_t i = 0; i < model_.awaitingPayment.size() && i < kWorkDeskAwaitingPaymentRows; ++i) {
        const RepairRecord& r = model_.awaitingPayment[i];
        attention.row("Не принята оплата · " + r.client_name,
                      r.bike_name + " · остаток " + formatRublesExact(r.price - r.paid_amount),
                      QStringLiteral("Открыть"), openRepair(r));
    }
    attention.finish("По загруженным данным срочных проблем нет.");
    // Copied once it is finished; only the frame pointer is read from the copy later.
    cards.push_back(attention);

    if (inputs_.showRentals) {
        DeskCard soon("returns", "Ближайшие возвраты · в течение часа");
        for (const RentalReturnGroup& g : model_.dueWithinHour) {
            soon.row(dueSoonGroupTitle(g), rentalGroupDeskSubtitle(g), QStringLiteral("Прокат"), openGroup(g));
        }
        soon.finish("В ближайший час возвратов нет.");
        cards.push_back(soon);
    }
    if (inputs_.showRepairs) {
        DeskCard repairs("repairs", admin ? "Ремонты в работе" : "Мои ремонты");
        for (std::size_t i = 0; i < model_.openRepairs.size() && i < kWorkDeskOpenRepairRows; ++i) {
            const RepairRecord& r = model_.openRepairs[i];
            repairs.row(r.client_name, r.bike_name + " · " + r.service_names + " · " + repairStatusLabel(r),
                        QStringLiteral("Открыть"), openRepair(r));
        }
        // A user who is no administrator and has no employee record is told so, since an empty
        // list would otherwise read as having no repairs. With rows present neither text is shown.
        repairs.finish(!admin && !inputs_.employee ? "Не удалось определить привязанного сотрудника."
                                                   : "Нет открытых ремонтов.");
        cards.push_back(repairs);
    }
    DeskCard tasks("tasks", "Задачи смены");
    if (!taskError_.empty()) {
        // Counts as a row, so with an error showing the card does not also say that no tasks are
        // left.
        tasks.widget(label(taskError_, "danger"));
    }
    for (const DashboardTask& t : model_.shiftTasks) {
        auto* box = new QCheckBox(toQString(t.title + "\n" + shiftTaskSubtitle(t)));
        box->setObjectName(QStringLiteral("work_desk_task_") + toQString(t.id));
        box->setEnabled(inputs_.mayManageTasks && inProgress_.count(t.id) == 0);
        box->setProperty("deskTask", true);
        // Queued because completing the task rebuilds the panel, and this box is among the widgets
        // replaced: its own signal has to return first. The task is captured by value, as model_
        // is replaced too.
        connect(box, &QCheckBox::toggled, this, [this, t](bool on) {
            if (on)
                QMetaObject::invokeMethod(
                    this, [this, t] { completeTaskFromDesk(t); }, Qt::QueuedConnection);
        });
        tasks.widget(box);
    }
    tasks.finish("Нет невыполненных задач на сегодня.");
    cards.push_back(tasks);
    if (admin) {
        DeskCard points("points", "Доступные точки");
        for (const RentalPoint& p : model_.visiblePoints) {
            std::vector<std::string> names;
            for (const EmployeeShiftRecord& s : model_.openShifts) {
                // Shifts are matched to points by normalized name, not by id, so a shift whose
                // point name matches no visible point is missing from these rows.
                if (normalizedKey(s.point_name) == normalizedKey(p.name)) names.push_back(s.employee_name);
            }
            points.row(p.name,
                       names.empty() ? "В локальных данных нет открытой смены. Требуется проверка."
                                     : "Открытых смен: " + std::to_string(names.size()) + " · " + joinNames(names),
                       QStringLiteral("График"), handlers_.openSchedule);
        }
        points.finish("Нет доступных точек.");
        cards.push_back(points);
        if (handlers_.openParts) {
            // The 2 in this card's texts is wording only; the rows come ready chosen in
            // model_.lowStock, so a changed threshold has to be changed here too.
            DeskCard stock("low_stock", "Низкие остатки");
            for (const PartStockRecord& part : model_.lowStock) {
                stock.row(part.name,
                          part.point_name + " · остаток " + std::to_string(part.quantity) + " шт. (порог обзора: 2)",
                          QStringLiteral("Склад"), handlers_.openParts);
            }
            stock.finish("В загруженном списке нет остатков до 2 шт.");
            cards.push_back(stock);
        }
    }
    // Until the lines below renew both, grid_ and cards_ still name the previous build's objects,
    // so placeCards must not be called earlier in this method.
    grid_ = new QGridLayout;
    grid_->setSpacing(kGap);
    cards_.clear();
    for (const DeskCard& card : cards) cards_.push_back(card.frame);
    placeCards();
    // Joining the content's layout gives the card frames their parent, the content widget, which
    // owns them from then on.
    v->addLayout(grid_);
    v->addStretch();
    layout_->addWidget(content_);
}

// Serves both a new grid, where the removals find nothing, and a change of columns. Needs columns_
// of at least 1, which workDeskColumns guarantees.
void WorkDeskPanel::placeCards() {
    for (QFrame* card : cards_) grid_->removeWidget(card);
    // A QGridLayout does not give up columns it once had: after going from 3 to 2, the third would
    // keep its stretch and hold a third of the width empty.
    for (int col = 0; col < grid_->columnCount(); ++col) grid_->setColumnStretch(col, 0);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // The card with index 4 sits in row 1, column 1 of three columns, and in row 2, column 0
        // of two.
        grid_->addWidget(cards_[i], static_cast<int>(i) / columns_, static_cast<int>(i) % columns_);
    }
    for (int col = 0; col < columns_; ++col) grid_->setColumnStretch(col, 1);
}

}  // namespace nurv
