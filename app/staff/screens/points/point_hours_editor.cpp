/*
 * Builds the editor for a point's opening hours, online booking hours, special days and site
 * details, and turns it back into one JSON object. The constructor fills the rows in state_ from
 * the entry's properties, and the widgets hold the typed text until the person confirms. Then
 * finish() reads it all, stops at the first refusal with a message, and otherwise stores the
 * result before accepting. Special day fields outlive the lines that show them, as the lines are
 * rebuilt whenever a day is added or removed. Two coroutines run the date picker and the editor
 * itself and check after the wait that their widgets still exist.
 */
#include "staff/screens/points/point_hours_editor.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

QString hoursTitle(const std::string& title) { return QStringLiteral("«%1»").arg(toQString(title)); }

// The size is taken from the label's current font, so the heading keeps its proportion: 10 points
// become 11.
QLabel* hoursSectionLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    return label;
}

QLabel* hoursHint(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    return label;
}

// A maxLength of 0 leaves the line edit's own limit in force. Special day fields come here with an
// empty key and are named later by rebuildSpecialDays.
QLineEdit* hoursField(const QString& key, const QString& text, const QString& hint, int maxLength = 0) {
    auto* field = new QLineEdit(text);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

// A missing member and an explicit null both give the fallback. Strings come without JSON quotes,
// and any other value is written as its JSON text, so a stored 55.25 appears as "55.25".
QString textOfMember(const Json& object, const char* key, const char* fallback) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) return QString::fromUtf8(fallback);
    if (value->is_string()) return toQString(value->get<std::string>());
    return toQString(value->dump());
}

// "" for none; a number as its usual decimal text.
QString siteText(const Json& properties, const char* key) { return textOfMember(properties, key, ""); }

// Splits at white space and joins the pieces with one space, so line breaks and runs of spaces do
// not reach the saved text.
std::string collapsedText(const QLineEdit* field) {
    return joinTexts(splitAtWhiteSpace(toStdString(field->text())), " ");
}

// The typed coordinate: an integer as typed, else a decimal; none when not a
// number.
std::optional<Json> typedCoordinate(const QString& typed) {
    const std::string text = toStdString(typed.trimmed());
    // Whole numbers take their own path so that "55" is stored as the integer 55 and not as a
    // decimal. The pattern object is static and is compiled once.
    static const QRegularExpression integer(QStringLiteral("^[-+]?\\d+$"));
    if (integer.match(toQString(text)).hasMatch()) {
        // The pattern does not limit the number of digits, and stoll throws when the value does
        // not fit into 64 bits; such input counts as not a number.
        try {
            return Json(std::stoll(text));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // The sign is taken off, the rest is read as an unsigned decimal, and the sign is put back at
    // the end: "-37.5" is read as 37.5 and returned as -37.5. A leading plus is dropped.
    std::string signless = text;
    bool negative = false;
    if (!signless.empty() && (signless[0] == '-' || signless[0] == '+')) {
        negative = signless[0] == '-';
        signless.erase(0, 1);
    }
    const std::optional<double> number = readTypedDecimal(signless, 15);
    if (!number) return std::nullopt;
    return Json(negative ? -*number : *number);
}

}  // namespace

// Builds the whole window in reading order and fills it from the stored properties. Some order
// matters: the special day column and the add button must exist before rebuildSpecialDays runs, as
// it uses both.
PointHoursEditor::PointHoursEditor(CatalogEntry entry, const Clock& clock, QWidget* parent)
    : QDialog(parent), entry_(std::move(entry)), clock_(clock) {
    setObjectName(QStringLiteral("point-hours-editor"));
    // A window of its own: the theme of the active mode.
    applyActiveTheme(this);
    setModal(true);
    const QString title = hoursTitle(entry_.title) + QStringLiteral(": часы работы и сайт");
    setWindowTitle(title);
    const Json& loaded = entry_.properties;
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column lies on the dialog's own background, light or dark.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    // The column is 760 wide inside a window of at least 800, which leaves 40 for the margins and
    // the scroll bar.
    content->setFixedWidth(760);
    auto* column = new QVBoxLayout(content);
    auto* heading = hoursSectionLabel(title);
    heading->setObjectName(QStringLiteral("point-title"));
    column->addWidget(heading);
    column->addWidget(hoursHint(QStringLiteral("Время — местное время точки. Закрытие в полночь пишется как 24:00.")));

    column->addWidget(hoursSectionLabel(QStringLiteral("Часы работы")));
    buildHoursBlock(column, QStringLiteral("weekly"), state_.weeklyRows, findMember(loaded, "weekly"));

    column->addWidget(hoursSectionLabel(QStringLiteral("Онлайн-бронь")));
    const Json* window = findMember(loaded, "booking_window");
    // Separate booking hours count as present only when the member is an object; a null or missing
    // one means that booking follows the working hours.
    state_.bookingWindowOwn = window != nullptr && window->is_object();
    auto* own = new QCheckBox(QStringLiteral("Принимать онлайн-бронь в другие часы"));
    own->setObjectName(QStringLiteral("point-window-own"));
    own->setChecked(state_.bookingWindowOwn);
    column->addWidget(own);
    column->addWidget(
        hoursHint(QStringLiteral("Выключено — бронь по часам работы. Выдача должна попасть в эти часы, "
                                 "почасовой прокат — и закончиться в них.")));
    windowBlock_ = new QWidget;
    auto* windowColumn = new QVBoxLayout(windowBlock_);
    windowColumn->setContentsMargins(0, 0, 0, 0);
    // The window pointer is dereferenced only when bookingWindowOwn is true, which already implies
    // that it is not null.
    const Json* windowWeekly = state_.bookingWindowOwn ? findMember(*window, "weekly") : nullptr;
    // The block is built even while it is hidden, so its rows have fields when the box is ticked.
    // Without stored booking hours it starts from the working hours, and the person edits from
    // there.
    buildHoursBlock(windowColumn, QStringLiteral("window"), state_.windowRows,
                    windowWeekly != nullptr ? windowWeekly : findMember(loaded, "weekly"));
    windowBlock_->setVisible(state_.bookingWindowOwn);
    column->addWidget(windowBlock_);
    // Unticking only hides the block. The typed hours stay in their fields and come back if the
    // box is ticked again before the window closes.
    connect(own, &QCheckBox::toggled, this, [this](bool on) {
        state_.bookingWindowOwn = on;
        windowBlock_->setVisible(on);
    });

    column->addWidget(hoursSectionLabel(QStringLiteral("Особые дни")));
    column->addWidget(
        hoursHint(QStringLiteral("Праздник, сокращённый день, закрытие на ремонт: такой день заменяет "
                                 "обычное расписание, и в выходной бронь не принимается.")));
    auto* specialBox = new QWidget;
    specialColumn_ = new QVBoxLayout(specialBox);
    specialColumn_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(specialBox);
    addSpecial_ = makeAppButton(QStringLiteral("Добавить особый день"), QStringLiteral("point-special-add"),
                                AppButtonLook::outlined);
    column->addWidget(addSpecial_, 0, Qt::AlignLeft);
    connect(addSpecial_, &QPushButton::clicked, this, [this] {
        // The limit applies to adding. Days that are already stored are loaded below without it.
        if (state_.specialDayRows.size() >= kSpecialDaysLimit) return;
        addSpecialDay(Json::object());
        rebuildSpecialDays();
    });
    // Entries that are not objects are skipped, and a value that is not an array counts as no
    // special days. The rows are gathered first and drawn once afterwards.
    if (const Json* exceptions = findMember(loaded, "exceptions"); exceptions != nullptr && exceptions->is_array())
        for (const Json& day : *exceptions)
            if (day.is_object()) addSpecialDay(day);
    rebuildSpecialDays();

    column->addWidget(hoursSectionLabel(QStringLiteral("Для сайта")));
    state_.addressText = hoursField(QStringLiteral("point-address"), siteText(loaded, "address"),
                                    QStringLiteral("Адрес"), static_cast<int>(kPointAddressLimit));
    state_.phoneText = hoursField(QStringLiteral("point-phone"), siteText(loaded, "phone"), QStringLiteral("Телефон"),
                                  static_cast<int>(kPointPhoneLimit));
    state_.twogisFirmIdText = hoursField(QStringLiteral("point-twogis"), siteText(loaded, "twogis_firm_id"),
                                         QStringLiteral("Номер организации в 2ГИС"));
    state_.latitudeText =
        hoursField(QStringLiteral("point-latitude"), siteText(loaded, "latitude"), QStringLiteral("Широта"));
    state_.longitudeText =
        hoursField(QStringLiteral("point-longitude"), siteText(loaded, "longitude"), QStringLiteral("Долгота"));
    // The captions and fields are paired here so that one loop lays them out; the fields
    // themselves are already held in state_ for finish().
    for (const auto& [caption, field] :
         {std::pair{QStringLiteral("Адрес"), state_.addressText},
          std::pair{QStringLiteral("Телефон"), state_.phoneText},
          std::pair{QStringLiteral("Номер организации в 2ГИС"), state_.twogisFirmIdText}}) {
        column->addWidget(new QLabel(caption));
        column->addWidget(field);
    }
    column->addWidget(hoursHint(QStringLiteral("Цифры из ссылки на карточку в 2ГИС")));
    auto* coordinates = new QHBoxLayout;
    for (const auto& [caption, field] : {std::pair{QStringLiteral("Широта"), state_.latitudeText},
                                         std::pair{QStringLiteral("Долгота"), state_.longitudeText}}) {
        auto* pair = new QVBoxLayout;
        pair->addWidget(new QLabel(caption));
        pair->addWidget(field);
        coordinates->addLayout(pair);
    }
    column->addLayout(coordinates);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("point-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    // Hidden until showError gives it text, so that an empty line takes no room.
    error_->hide();
    column->addWidget(error_);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("point-cancel"), AppButtonLook::text);
    QPushButton* done = makeAppButton(QStringLiteral("Готово"), QStringLiteral("point-done"), AppButtonLook::filled);
    actions->addWidget(cancel);
    actions->addWidget(done);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, [this] { finish(); });
    setMinimumSize(800, 640);
    resize(800, 720);
}

// Builds the seven weekday lines of one block and the button that copies Monday. The block name
// goes into the object names, which keeps the working hours and the booking hours apart. The rows
// are filled in place, and the handlers keep pointers to them, so the array has to stay where it
// is while the widgets live; the callers pass arrays held in state_.
void PointHoursEditor::buildHoursBlock(QVBoxLayout* column, const QString& block, std::array<WeekdayHoursRow, 7>& rows,
                                       const Json* weekly) {
    for (std::size_t i = 0; i < kWeekdayKeys.size(); ++i) {
        WeekdayHoursRow& row = rows[i];
        row.day = kWeekdayKeys[i];
        const QString day = QString::fromUtf8(kWeekdayKeys[i]);
        const Json* value = weekly != nullptr && weekly->is_object() ? findMember(*weekly, row.day) : nullptr;
        // A day is open when its value is an object; null, a missing day or a missing week all
        // mean closed.
        row.isOpen = value != nullptr && value->is_object();
        // A closed day gets an empty object, so its hidden fields take the defaults 10:00 and
        // 21:00 and are ready when the day is switched on.
        const Json loaded = row.isOpen ? *value : Json::object();
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(toQString(weekdayLabel(row.day)));
        label->setMinimumWidth(130);
        line->addWidget(label);
        row.openSwitch = new QCheckBox;
        row.openSwitch->setObjectName(QStringLiteral("point-%1-open-%2").arg(block, day));
        row.openSwitch->setChecked(row.isOpen);
        line->addWidget(row.openSwitch);
        row.closedWord = new QLabel(QStringLiteral("выходной"));
        line->addWidget(row.closedWord);
        row.times = new QWidget;
        auto* times = new QHBoxLayout(row.times);
        times->setContentsMargins(0, 0, 0, 0);
        row.openTime = hoursField(QStringLiteral("point-%1-from-%2").arg(block, day),
                                  textOfMember(loaded, "open", "10:00"), QStringLiteral("ЧЧ:ММ"));
        row.closeTime = hoursField(QStringLiteral("point-%1-to-%2").arg(block, day),
                                   textOfMember(loaded, "close", "21:00"), QStringLiteral("ЧЧ:ММ"));
        row.openTime->setFixedWidth(90);
        row.closeTime->setFixedWidth(90);
        times->addWidget(row.openTime);
        times->addWidget(new QLabel(QStringLiteral("–")));
        times->addWidget(row.closeTime);
        line->addWidget(row.times);
        line->addStretch(1);
        column->addLayout(line);
        // The switch was set before its signal is connected, so the first visibility has to be set
        // by hand.
        row.times->setVisible(row.isOpen);
        row.closedWord->setVisible(!row.isOpen);
        // The address of an array element is stable, unlike that of a special day row, which can
        // move when the list grows or shrinks.
        WeekdayHoursRow* held = &row;
        connect(row.openSwitch, &QCheckBox::toggled, this, [held](bool on) {
            held->isOpen = on;
            held->times->setVisible(on);
            held->closedWord->setVisible(!on);
        });
    }
    QPushButton* same = makeAppButton(QStringLiteral("Все дни как понедельник"),
                                      QStringLiteral("point-%1-same").arg(block), AppButtonLook::text);
    column->addWidget(same, 0, Qt::AlignLeft);
    std::array<WeekdayHoursRow, 7>* held = &rows;
    connect(same, &QPushButton::clicked, this, [held] {
        // Row 0 is taken as Monday, which relies on kWeekdayKeys starting with that day.
        const WeekdayHoursRow& monday = (*held)[0];
        for (std::size_t i = 1; i < held->size(); ++i) {
            WeekdayHoursRow& row = (*held)[i];
            row.openTime->setText(monday.openTime->text());
            row.closeTime->setText(monday.closeTime->text());
            // Setting the switch goes through its toggled handler, which updates isOpen and the
            // visibility. If the state is already the same, no signal comes and none is needed.
            // The times are copied even when Monday is closed.
            row.openSwitch->setChecked(monday.isOpen);
        }
    });
}

// Makes the row's fields but puts them on no line: they have neither parent nor key until
// rebuildSpecialDays runs, so a call to it has to follow.
void PointHoursEditor::addSpecialDay(const Json& loaded) {
    SpecialDayRow row;
    const Json* closed = findMember(loaded, "closed");
    // An empty object is what the add button passes, and such a new day starts as closed. A loaded
    // day is closed only when its flag is the boolean true.
    row.isClosed = loaded.empty() || (closed != nullptr && closed->is_boolean() && closed->get<bool>());
    const Json* date = findMember(loaded, "date");
    // The stored ISO date is shown in dotted form; a date that is not a string leaves the field
    // empty.
    row.dateText = hoursField(
        QString(),
        date != nullptr && date->is_string() ? toQString(formatIsoDateDotted(date->get<std::string>())) : QString(),
        QStringLiteral("ДД.ММ.ГГГГ"));
    row.openTime = hoursField(QString(), textOfMember(loaded, "open", "10:00"), QStringLiteral("ЧЧ:ММ"));
    row.closeTime = hoursField(QString(), textOfMember(loaded, "close", "21:00"), QStringLiteral("ЧЧ:ММ"));
    row.noteText = hoursField(QString(), textOfMember(loaded, "note", ""), QStringLiteral("Примечание для сайта"),
                              static_cast<int>(kSpecialDayNoteLimit));
    state_.specialDayRows.push_back(row);
}

// Draws the list again from state_, so the keys and the indexes held by the handlers match the
// rows' present places. Typed text survives, because the fields are moved to the new lines and not
// recreated.
void PointHoursEditor::rebuildSpecialDays() {
    // The fields live on; their line widgets are made anew with the keys of
    // their present index.
    while (QLayoutItem* item = specialColumn_->takeAt(0)) {
        if (QWidget* line = item->widget()) {
            // The search also reaches the two time fields nested in the inner widget. Without this
            // step the fields would be deleted together with their old line while state_ still
            // points to them.
            for (QLineEdit* field : line->findChildren<QLineEdit*>()) field->setParent(nullptr);
            // Deletion is deferred because this can run inside a click on the remove button, which
            // belongs to the line being taken away.
            line->deleteLater();
        }
        // Deletes the layout's item, which does not own the widget.
        delete item;
    }
    for (std::size_t i = 0; i < state_.specialDayRows.size(); ++i) {
        SpecialDayRow& row = state_.specialDayRows[i];
        const QString index = QString::number(i);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        row.dateText->setObjectName(QStringLiteral("point-special-date-") + index);
        row.dateText->setFixedWidth(110);
        layout->addWidget(row.dateText);
        auto* calendar = new QToolButton;
        calendar->setObjectName(QStringLiteral("point-special-calendar-") + index);
        calendar->setStyleSheet(appButtonStyleSheet(AppButtonLook::outlined, QStringLiteral("QToolButton"), true));
        calendar->setFixedSize(32, 32);
        setAppButtonIcon(calendar, appCalendarIcon(), AppButtonLook::outlined);
        calendar->setToolTip(QStringLiteral("Выбрать в календаре"));
        layout->addWidget(calendar);
        auto* closed = new QCheckBox(QStringLiteral("выходной"));
        closed->setObjectName(QStringLiteral("point-special-closed-") + index);
        closed->setChecked(row.isClosed);
        layout->addWidget(closed);
        auto* times = new QWidget;
        auto* timesLayout = new QHBoxLayout(times);
        timesLayout->setContentsMargins(0, 0, 0, 0);
        row.openTime->setObjectName(QStringLiteral("point-special-from-") + index);
        row.closeTime->setObjectName(QStringLiteral("point-special-to-") + index);
        row.openTime->setFixedWidth(80);
        row.closeTime->setFixedWidth(80);
        timesLayout->addWidget(row.openTime);
        timesLayout->addWidget(new QLabel(QStringLiteral("–")));
        timesLayout->addWidget(row.closeTime);
        times->setVisible(!row.isClosed);
        layout->addWidget(times);
        row.noteText->setObjectName(QStringLiteral("point-special-note-") + index);
        layout->addWidget(row.noteText, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("point-special-remove-") + index);
        remove->setStyleSheet(appButtonStyleSheet(AppButtonLook::text, QStringLiteral("QToolButton"), true));
        remove->setFixedSize(32, 32);
        setAppButtonIcon(remove, appCrossIcon(), AppButtonLook::text);
        remove->setToolTip(QStringLiteral("Убрать особый день"));
        layout->addWidget(remove);
        specialColumn_->addWidget(line);
        // The handlers keep an index and not a pointer, since rows move when one is erased. The
        // index stays right because each change of the list is followed by a rebuild: when row 1
        // of three is removed, the former row 2 gets a new line with index 1.
        const int at = static_cast<int>(i);
        connect(calendar, &QToolButton::clicked, this, [this, at] { pickDate(at); });
        connect(closed, &QCheckBox::toggled, this, [this, at, times](bool on) {
            state_.specialDayRows[static_cast<std::size_t>(at)].isClosed = on;
            times->setVisible(!on);
        });
        connect(remove, &QToolButton::clicked, this, [this, at] {
            // The row is copied before it is erased, as its field pointers are needed after the
            // rebuild.
            SpecialDayRow gone = state_.specialDayRows[static_cast<std::size_t>(at)];
            state_.specialDayRows.erase(state_.specialDayRows.begin() + at);
            // The rebuild detaches the removed row's fields from the old line and gives them no
            // new one. They are left without a parent, so they have to be deleted by hand
            // afterwards.
            rebuildSpecialDays();
            // The row's four fields go with it.
            for (QLineEdit* field : {gone.dateText.data(), gone.openTime, gone.closeTime, gone.noteText})
                if (field != nullptr) field->deleteLater();
        });
    }
    // The button becomes available again as soon as a removal brings the list under the limit.
    addSpecial_->setEnabled(state_.specialDayRows.size() < kSpecialDaysLimit);
}

void PointHoursEditor::pickDate(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state_.specialDayRows.size()) return;
    // The task is dropped on purpose: the coroutine starts at once, writes the date into the field
    // itself and has nothing to return.
    static_cast<void>(pickSpecialDayDate(state_.specialDayRows[static_cast<std::size_t>(index)].dateText, &clock_));
}

// An empty text clears the state and hides the label without scrolling.
void PointHoursEditor::showError(const QString& text) {
    state_.errorText = text;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    // The message stands at the end of the column: the column is scrolled
    // to it, so that the refusal is seen wherever the person was.
    scroll_->widget()->layout()->activate();
    // The label has just become visible, so the column is laid out and resized before scrolling;
    // otherwise the scroll area would work from the old geometry.
    scroll_->widget()->adjustSize();
    scroll_->ensureWidgetVisible(error_);
}

// Writes each row under its day key, open days as an object with both times and closed ones as
// null. buildHoursBlock reads the same form back.
Json PointHoursEditor::weeklyOf(const std::array<WeekdayHoursRow, 7>& rows) const {
    Json weekly = Json::object();
    for (const WeekdayHoursRow& row : rows) {
        if (!row.isOpen) {
            // The null is written explicitly, so a closed day replaces any hours it had. The times
            // left in its hidden fields are not saved.
            weekly[row.day] = nullptr;
            continue;
        }
        weekly[row.day] = Json{{"open", normaliseTimeText(toStdString(row.openTime->text()))},
                               {"close", normaliseTimeText(toStdString(row.closeTime->text()))}};
    }
    return weekly;
}

// Collects the typed values and checks them in order: special day dates, coordinates, then the
// whole object by validatePointProfileProperties. The first refusal is shown and ends the attempt,
// with the window open and result_ untouched.
void PointHoursEditor::finish() {
    const QString title = hoursTitle(entry_.title);
    Json exceptions = Json::array();
    for (const SpecialDayRow& row : state_.specialDayRows) {
        const std::optional<std::string> date = parseDottedDate(toStdString(row.dateText->text()));
        if (!date) {
            showError(title + QStringLiteral(": дата особого дня пишется как ДД.ММ.ГГГГ, например 31.12.2026."));
            return;
        }
        Json day = Json{{"date", *date}};
        // A closed day carries just the flag, without times; an open one carries both times and no
        // flag.
        if (row.isClosed) {
            day["closed"] = true;
        } else {
            day["open"] = normaliseTimeText(toStdString(row.openTime->text()));
            day["close"] = normaliseTimeText(toStdString(row.closeTime->text()));
        }
        // An empty note is left out of the object, not saved as an empty string.
        if (std::string note = collapsedText(row.noteText); !note.empty()) day["note"] = note;
        exceptions.push_back(std::move(day));
    }
    // ISO dates sort by time when compared as text: "2026-12-31" comes before "2027-01-01", while
    // the dotted forms would compare the other way round. Equal dates keep the order of their
    // rows.
    std::stable_sort(exceptions.begin(), exceptions.end(), [](const Json& a, const Json& b) {
        return a["date"].get<std::string>() < b["date"].get<std::string>();
    });
    // Both start as JSON null, and an empty field is skipped below, so clearing a coordinate saves
    // null.
    std::array<Json, 2> coordinates;
    const std::array<QLineEdit*, 2> fields = {state_.latitudeText, state_.longitudeText};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QString typed = fields[i]->text().trimmed();
        if (typed.isEmpty()) continue;
        // A decimal comma is accepted: "55,25" is read as 55.25.
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<Json> number = typedCoordinate(typed);
        if (!number) {
            showError(title + QStringLiteral(": широта и долгота — числа, например 55.1720877."));
            return;
        }
        coordinates[i] = *number;
    }
    // Starts from the stored properties, so members this window does not edit are carried over
    // unchanged. Properties that are not an object are replaced with an empty one.
    Json result = entry_.properties.is_object() ? entry_.properties : Json::object();
    result["weekly"] = weeklyOf(state_.weeklyRows);
    result["exceptions"] = exceptions;
    result["address"] = collapsedText(state_.addressText);
    result["phone"] = collapsedText(state_.phoneText);
    result["twogis_firm_id"] = trimText(toStdString(state_.twogisFirmIdText->text()));
    result["latitude"] = coordinates[0];
    result["longitude"] = coordinates[1];
    // Null stands for booking by the working hours, which is how the constructor reads it. Hours
    // typed into a block that was then switched off are not saved.
    result["booking_window"] = state_.bookingWindowOwn ? Json{{"weekly", weeklyOf(state_.windowRows)}} : Json();
    if (const std::optional<std::string> message = validatePointProfileProperties(entry_.title, result)) {
        showError(toQString(*message));
        return;
    }
    showError(QString());
    // The result is stored before accept(), since accepting ends the wait in openPointHoursEditor,
    // which then asks for it.
    result_ = std::move(result);
    accept();
}

// Runs the date picker for one field. The field is held by a QPointer, which turns null if the
// field is deleted, and the clock is read only before the wait.
QCoro::Task<void> pickSpecialDayDate(QPointer<QLineEdit> dateText, const Clock* clock) {
    if (dateText.isNull()) co_return;
    const QDate today = clock->now().toLocal().toQDateTime().date();
    // A readable typed date opens the calendar on itself, and anything else opens it on today.
    QDate initial = today;
    if (const std::optional<std::string> iso = parseDottedDate(toStdString(dateText->text())))
        initial = QDate::fromString(toQString(*iso), Qt::ISODate);
    // In 2026 the range runs from 1 January 2025 to 1 January 2029. A typed date outside it is
    // clamped for the opening view; the field's own text changes only when the picker is accepted.
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 3, 1, 1);
    QDialog* picker =
        makeDatePickerDialog(QStringLiteral("point-special-date-picker"), QStringLiteral("Выбрать в календаре"), first,
                             last, std::clamp(initial, first, last), dateText->window());
    auto* calendar = picker->findChild<QCalendarWidget*>();
    const QPointer<QDialog> shown = picker;
    QCoro::Task<int> run = runDialogUntilFinished(shown);
    const int code = co_await std::move(run);
    // The field is checked again because it may have been deleted while the picker was open.
    // Cancelling leaves the typed text as it was.
    if (code != QDialog::Accepted || calendar == nullptr || dateText.isNull()) co_return;
    const QDate picked = calendar->selectedDate();
    // Written in the dotted form that finish() parses, so a picked date and a typed one take the
    // same path.
    dateText->setText(toQString(formatIsoDateDotted(toStdString(picked.toString(Qt::ISODate)))));
}

// Opens the editor over the window of the context widget and returns the edited properties, or
// nothing if it was cancelled.
QCoro::Task<std::optional<PointProfileProperties>> openPointHoursEditor(QPointer<QWidget> context, CatalogEntry entry,
                                                                        const Clock* clock) {
    if (context.isNull()) co_return std::nullopt;
    // The editor is a child of that window and can be destroyed with it, so it is held by a
    // QPointer across the wait.
    QPointer<PointHoursEditor> editor = new PointHoursEditor(std::move(entry), *clock, context->window());
    const QPointer<QDialog> shown = editor.data();
    QCoro::Task<int> run = runDialogUntilFinished(shown);
    const int code = co_await std::move(run);
    // The null check comes first, as the result can be read only from an editor that still exists.
    if (editor.isNull() || code != QDialog::Accepted) co_return std::nullopt;
    co_return editor->result();
}

}  // namespace nurv
