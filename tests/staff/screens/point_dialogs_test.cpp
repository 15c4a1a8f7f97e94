// The point dialogs driven by their keys: the name dialog's cleaning and its
// refusal of one letter, and the hours editor: 9 and 18.30 stored as 09:00
// and 18:30, "55,75" as 55.75, 60 special-day rows, an empty date, the
// missing second coordinate, unknown keys kept; with screenshots of both
// dialogs and of the point card.

#include "staff/screens/points/point_hours_editor.h"
#include "staff/screens/points/point_name_dialog.h"
#include "staff/screens/points/points_admin_panel.h"
#include "ui/theme/app_colors.h"

#include "dialog_screenshots.h"
#include "support/async_test.h"
#include "support/drawn_icon.h"
#include "support/fake_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Works the point dialogs as a user would, finding their widgets by object name, typing into them
// and pressing their buttons, then reads what the dialog accepted or the error it shows. The
// editor tests start from one catalogue entry and a fake clock, and most follow the same path:
// build the editor on the entry, change fields, press "point-done", look at result(). A refused
// input leaves result() empty and sets an error text. The longest test feeds the result into a
// second editor to prove that an edit survives the round trip. The last ones check icons and save
// pictures.
void typeInto(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    // The old text is removed by keys rather than by setText, so the field sends the same edit
    // signals as under a user's hands; setText does not emit textEdited.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Finds a child by its object name. A fatal GoogleTest assertion cannot stand in a function that
// returns a value, so a missing key is recorded with its name and null is returned.
template <typename T = QWidget>
T* keyed(QWidget* dialog, const QString& key) {
    T* found = dialog->findChild<T*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

TEST(PointNameDialogTest, CleansTheNameAndRefusesOneLetter) {
    // Tabs, line breaks and repeated spaces inside the name shrink to one space, and the ends are
    // trimmed.
    EXPECT_EQ(cleanPointDialogName(QStringLiteral(" \tПарк \n  Горького ")),
              std::optional<std::string>("Парк Горького"));
    // The length is judged after trimming: three characters here, but one letter.
    EXPECT_EQ(cleanPointDialogName(QStringLiteral(" П ")), std::nullopt);
    PointNameDialog dialog(QStringLiteral("Переименовать точку"), QStringLiteral("Сохранить название"),
                           QStringLiteral("Центральная"), QStringLiteral("ID точки не изменится."));
    auto* field = keyed<QLineEdit>(&dialog, QStringLiteral("rental_point_name_field"));
    EXPECT_EQ(field->text(), QStringLiteral("Центральная"));
    EXPECT_EQ(field->maxLength(), 160);
    typeInto(field, QStringLiteral("Ц"));
    // Return in the field submits the dialog just as the confirm button does below.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(dialog.result().has_value());
    EXPECT_EQ(dialog.state().errorText, QStringLiteral("Введите не менее 2 символов"));
    // The same dialog accepts a good name after a refusal, and the result is the cleaned text,
    // without the outer spaces.
    typeInto(field, QStringLiteral("  Центральная  "));
    keyed<QAbstractButton>(&dialog, QStringLiteral("rental_point_name_confirm"))->click();
    EXPECT_EQ(dialog.result(), std::optional<std::string>("Центральная"));
}

class PointHoursEditorTest : public ::testing::Test {
protected:
    // Monday is the one open day, there is one closed special day, and "booking_window" is left
    // out on purpose, so an editor opened on this entry shows the booking window as not its own.
    // "site_color" is there to prove that a property the tests never edit is carried over. Each
    // call returns a new entry, so a test may change its copy.
    CatalogEntry entry() const {
        CatalogEntry e;
        e.title = "Центральная";
        e.properties = Json{{"timezone", "Europe/Moscow"},
                            {"weekly", Json{{"mon", Json{{"open", "10:00"}, {"close", "21:00"}}}}},
                            {"exceptions", Json::array({Json{{"date", "2026-05-09"}, {"closed", true}}})},
                            {"address", "ул. Ленина, 1"},
                            {"site_color", "#00aa00"}};
        return e;
    }
    // Passed to the editors and to the date picker, so "today" is the same on every run; the
    // picker test expects it to be 1 January 2026.
    testing::FakeClock clock;
};

TEST_F(PointHoursEditorTest, KeysDriveTheEditorToNewProperties) {
    PointHoursEditor editor(entry(), clock);
    // No window of its own yet: the window block stays off, missing days
    // are closed.
    EXPECT_FALSE(keyed<QCheckBox>(&editor, QStringLiteral("point-window-own"))->isChecked());
    EXPECT_FALSE(keyed<QCheckBox>(&editor, QStringLiteral("point-weekly-open-tue"))->isChecked());
    EXPECT_EQ(keyed<QLineEdit>(&editor, QStringLiteral("point-special-date-0"))->text(), QStringLiteral("09.05.2026"));
    // Opening a closed day fills its hours at once, so the fields are not blank before the typing
    // below replaces them.
    keyed<QCheckBox>(&editor, QStringLiteral("point-weekly-open-tue"))->setChecked(true);
    EXPECT_EQ(keyed<QLineEdit>(&editor, QStringLiteral("point-weekly-from-tue"))->text(), QStringLiteral("10:00"));
    // Short forms are typed on purpose: "9" must be stored as "09:00", "18.30" as "18:30", and the
    // comma in "55,75" must be read as a decimal point.
    typeInto(keyed<QLineEdit>(&editor, QStringLiteral("point-weekly-from-tue")), QStringLiteral("9"));
    typeInto(keyed<QLineEdit>(&editor, QStringLiteral("point-weekly-to-tue")), QStringLiteral("18.30"));
    typeInto(keyed<QLineEdit>(&editor, QStringLiteral("point-latitude")), QStringLiteral("55,75"));
    // The second coordinate missing: the validation's message.
    keyed<QAbstractButton>(&editor, QStringLiteral("point-done"))->click();
    EXPECT_EQ(keyed<QLabel>(&editor, QStringLiteral("point-error"))->text(),
              QStringLiteral("«Центральная»: координаты нужны обе — широта и долгота — или ни одной."));
    // The refusal keeps the editor usable: the typed values stay, and the next press of the button
    // succeeds once the longitude is there.
    EXPECT_FALSE(editor.result().has_value());
    typeInto(keyed<QLineEdit>(&editor, QStringLiteral("point-longitude")), QStringLiteral("37"));
    // Switching on the booking window without typing hours into it gives it the weekly ones, which
    // is why Monday is expected as 10:00 to 21:00 under "booking_window" below.
    keyed<QAbstractButton>(&editor, QStringLiteral("point-window-own"))->click();
    keyed<QAbstractButton>(&editor, QStringLiteral("point-done"))->click();
    ASSERT_TRUE(editor.result().has_value()) << editor.state().errorText.toStdString();
    const Json& result = *editor.result();
    EXPECT_EQ(result["weekly"]["tue"], (Json{{"open", "09:00"}, {"close", "18:30"}}));
    // A closed day is stored as an explicit null. The result is const, and the JSON library's
    // const operator[] needs the key to exist, so this also relies on "wed" being present.
    EXPECT_EQ(result["weekly"]["wed"], Json());
    EXPECT_EQ(result["latitude"], Json(55.75));
    EXPECT_EQ(result["longitude"], Json(37));
    // The JSON library treats 37 and 37.0 as equal, so the comparison above cannot tell them
    // apart; this line makes sure that a whole number stays an integer.
    EXPECT_TRUE(result["longitude"].is_number_integer());
    EXPECT_EQ(result["timezone"], "Europe/Moscow");
    EXPECT_EQ(result["site_color"], "#00aa00");
    EXPECT_EQ(result["booking_window"]["weekly"]["mon"], (Json{{"open", "10:00"}, {"close", "21:00"}}));
    EXPECT_EQ(result["exceptions"], Json::array({Json{{"date", "2026-05-09"}, {"closed", true}}}));
}

TEST_F(PointHoursEditorTest, SixtyRowsDisableAddingAndAnEmptyDateStops) {
    PointHoursEditor editor(entry(), clock);
    // The entry brings one special day, so 59 clicks reach the limit. The loop relies on the
    // button staying enabled until then, because click() on a disabled button does nothing.
    auto* add = keyed<QAbstractButton>(&editor, QStringLiteral("point-special-add"));
    while (editor.state().specialDayRows.size() < 60) add->click();
    EXPECT_FALSE(add->isEnabled());
    // Keys count from zero, so 59 is the last of the 60 rows. Removing it brings the count under
    // the limit and turns the button on again.
    keyed<QAbstractButton>(&editor, QStringLiteral("point-special-remove-59"))->click();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(editor.state().specialDayRows.size(), 59u);
    // Row 0 still has its valid date, but the 58 added rows that remain have none, so the editor
    // refuses.
    keyed<QAbstractButton>(&editor, QStringLiteral("point-done"))->click();
    EXPECT_EQ(editor.state().errorText,
              QStringLiteral("«Центральная»: дата особого дня пишется как ДД.ММ.ГГГГ, например 31.12.2026."));
    EXPECT_FALSE(editor.result().has_value());
}

// A refusal is scrolled into view: the editor is opened at its top, the
// message stands at the end of its column, below what the window shows.
TEST_F(PointHoursEditorTest, ARefusalIsScrolledIntoViewFromTheTop) {
    CatalogEntry withoutZone = entry();
    // Without a timezone the editor refuses as soon as the button is pressed, with no typing that
    // could move the scroll position first.
    withoutZone.properties.erase("timezone");
    PointHoursEditor editor(withoutZone, clock);
    editor.resize(800, 640);
    editor.show();
    auto* scroll = editor.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range is known after the layout has run. Until the maximum is above zero there is
    // nothing to scroll, and the test would prove nothing.
    ASSERT_TRUE(testing::spinUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    // Set to the top explicitly, so that a visible message can be put down to the scrolling done
    // by the refusal.
    scroll->verticalScrollBar()->setValue(0);
    keyed<QAbstractButton>(&editor, QStringLiteral("point-done"))->click();
    auto* error = keyed<QLabel>(&editor, QStringLiteral("point-error"));
    ASSERT_EQ(error->text(), QStringLiteral("«Центральная»: неизвестный часовой пояс."));
    EXPECT_FALSE(editor.result().has_value());
    // The label's rectangle is mapped into the viewport's coordinates; contains() then asks for
    // the whole message to be in view, not just a part of it.
    const QRect shown(error->mapTo(scroll->viewport(), QPoint(0, 0)), error->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << shown.y() << "+" << shown.height() << " of " << scroll->viewport()->height();
}

// The special day's calendar opens on the field's date, or today; a pick
// writes DD.MM.YYYY, a cancel leaves the field.
TEST_F(PointHoursEditorTest, SpecialDayPickerOpensOnTheFieldsDate) {
    // The picker is not handed to the test, so it is searched for among the application's
    // top-level windows. The visibility check passes over a picker from an earlier case that is
    // closed but not yet deleted.
    const auto picker = []() -> QDialog* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("point-special-date-picker") && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    };
    // The first case has a valid date without leading zeros: the calendar opens on 7 March 2025
    // and accepting writes it back as 07.03.2025. The other two texts are not dates, so the
    // calendar opens on the clock's day. Cancelling leaves even the impossible 31.02.2025 as
    // typed, while accepting replaces the word with 01.01.2026.
    struct Case {
        const char* typed;
        QDate opens;
        bool pick;
        const char* after;
    } cases[] = {
        {"7.3.2025", QDate(2025, 3, 7), true, "07.03.2025"},
        {"31.02.2025", QDate(2026, 1, 1), false, "31.02.2025"},
        {"завтра", QDate(2026, 1, 1), true, "01.01.2026"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.show();
        auto* field = new QLineEdit(QString::fromUtf8(c.typed), &window);
        // The task stays pending while its dialog is open, so the test must find the dialog and
        // close it before the task can end.
        testing::StartedTask<void> pick(pickSpecialDayDate(QPointer<QLineEdit>(field), &clock));
        QDialog* dialog = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] { return (dialog = picker()) != nullptr; })) << c.typed;
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), c.opens) << c.typed;
        EXPECT_EQ(calendar->minimumDate(), QDate(2025, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2029, 1, 1));
        // Nothing is clicked in the calendar, so accepting takes the date it opened on.
        if (c.pick)
            dialog->accept();
        else
            dialog->reject();
        // The field is read after the task has ended, because the picked date is written by the
        // task and not by the dialog's closing.
        ASSERT_TRUE(testing::spinUntil([&] { return pick.done(); }));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.after)) << c.typed;
    }
}

// The point hours editor's table: each field the editor edits, changed
// alone and taken with "Готово", is what the editor opened again on the new
// properties shows (the catalogue page opens it on the stored entry); every
// other field stays as it was.
TEST_F(PointHoursEditorTest, EachEditedFieldIsReadBackByTheEditorOpenedAgain) {
    // Fills the fields that the basic entry leaves empty, so that losing one of them during an
    // unrelated edit shows up as a difference. The booking window gets hours of its own that
    // differ from the weekly ones, so the two blocks cannot be mistaken for each other.
    CatalogEntry stored = entry();
    stored.properties["weekly"]["sat"] = Json{{"open", "11:00"}, {"close", "17:00"}};
    stored.properties["booking_window"] = Json{{"weekly", Json{{"mon", Json{{"open", "10:30"}, {"close", "20:00"}}}}}};
    stored.properties["exceptions"].push_back(
        Json{{"date", "2026-06-12"}, {"open", "12:00"}, {"close", "16:00"}, {"note", "Праздник"}});
    stored.properties["phone"] = "+7 900 000-00-01";
    stored.properties["twogis_firm_id"] = "70000001";
    stored.properties["latitude"] = 55.75;
    stored.properties["longitude"] = 37.61;
    // What the editor shows, field by field.
    const auto shown = [](const PointHoursEditor& editor) {
        std::map<std::string, std::string> fields;
        const PointHoursEditorState& state = editor.state();
        // Writes one line per weekday under a key such as "weekly.mon", with the hours as
        // "10:00–21:00" or the word for a day off.
        const auto hours = [&fields](const char* block, const std::array<WeekdayHoursRow, 7>& rows) {
            for (const WeekdayHoursRow& row : rows)
                fields[std::string(block) + "." + row.day] =
                    row.isOpen ? (row.openTime->text() + QStringLiteral("–") + row.closeTime->text()).toStdString()
                               : "выходной";
        };
        hours("weekly", state.weeklyRows);
        fields["window"] = state.bookingWindowOwn ? "own" : "as weekly";
        // The window's days are listed just while the window is its own. Switching it off
        // therefore removes seven keys from the map, which the matching case has to expect.
        if (state.bookingWindowOwn) hours("window", state.windowRows);
        for (std::size_t i = 0; i < state.specialDayRows.size(); ++i) {
            const SpecialDayRow& row = state.specialDayRows[i];
            // Date, hours or day off, and note are joined by spaces. With an empty note the text
            // ends in a space, which is why expected values such as "10.05.2026 выходной " have
            // one.
            fields["special." + std::to_string(i)] =
                (row.dateText->text() + QStringLiteral(" ") +
                 (row.isClosed ? QStringLiteral("выходной")
                               : row.openTime->text() + QStringLiteral("–") + row.closeTime->text()) +
                 QStringLiteral(" ") + row.noteText->text())
                    .toStdString();
        }
        fields["address"] = state.addressText->text().toStdString();
        fields["phone"] = state.phoneText->text().toStdString();
        fields["twogis"] = state.twogisFirmIdText->text().toStdString();
        fields["coordinates"] =
            (state.latitudeText->text() + QStringLiteral(" ") + state.longitudeText->text()).toStdString();
        return fields;
    };
    // "expected" names just the fields that differ from the unedited editor. An empty value means
    // that the field must be gone from the map, not that its text is empty.
    struct Case {
        const char* field;
        std::function<void(PointHoursEditor&)> edit;
        std::map<std::string, std::string> expected;
    };
    const auto field = [](PointHoursEditor& editor, const char* key) {
        return keyed<QLineEdit>(&editor, QString::fromUtf8(key));
    };
    const auto box = [](PointHoursEditor& editor, const char* key) {
        return keyed<QCheckBox>(&editor, QString::fromUtf8(key));
    };
    // The edits use field and box by reference, so those helpers must stay declared before this
    // list and outlive it. Several values are typed untidily on purpose, such as "18.30",
    // "10.5.2026" or a note with extra spaces, and are expected back in their tidy form.
    const std::vector<Case> cases{
        {"weekly opening",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-weekly-from-mon"), QStringLiteral("9")); },
         {{"weekly.mon", "09:00–21:00"}}},
        {"weekly closing",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-weekly-to-sat"), QStringLiteral("18.30")); },
         {{"weekly.sat", "11:00–18:30"}}},
        {"a day opened",
         [&](PointHoursEditor& e) { box(e, "point-weekly-open-wed")->click(); },
         {{"weekly.wed", "10:00–21:00"}}},
        {"a day closed",
         [&](PointHoursEditor& e) { box(e, "point-weekly-open-sat")->click(); },
         {{"weekly.sat", "выходной"}}},
        {"booking window hours",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-window-to-mon"), QStringLiteral("19:00")); },
         {{"window.mon", "10:30–19:00"}}},
        {"booking window as weekly",
         [&](PointHoursEditor& e) { box(e, "point-window-own")->click(); },
         {{"window", "as weekly"},
          {"window.mon", ""},
          {"window.tue", ""},
          {"window.wed", ""},
          {"window.thu", ""},
          {"window.fri", ""},
          {"window.sat", ""},
          {"window.sun", ""}}},
        {"special day date",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-special-date-0"), QStringLiteral("10.5.2026")); },
         {{"special.0", "10.05.2026 выходной "}}},
        {"special day opened",
         [&](PointHoursEditor& e) { box(e, "point-special-closed-0")->click(); },
         {{"special.0", "09.05.2026 10:00–21:00 "}}},
        {"special day hours",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-special-from-1"), QStringLiteral("13")); },
         {{"special.1", "12.06.2026 13:00–16:00 Праздник"}}},
        {"special day note",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-special-note-1"), QStringLiteral("  День   России ")); },
         {{"special.1", "12.06.2026 12:00–16:00 День России"}}},
        {"special day added",
         [&](PointHoursEditor& e) {
             // The stored entry has special days 0 and 1, so the added one gets key 2. It starts
             // as a day off, hence no hours in the expected text.
             keyed<QAbstractButton>(&e, QStringLiteral("point-special-add"))->click();
             typeInto(field(e, "point-special-date-2"), QStringLiteral("31.12.2026"));
         },
         {{"special.2", "31.12.2026 выходной "}}},
        {"address",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-address"), QStringLiteral("ул. Мира,  5")); },
         {{"address", "ул. Мира, 5"}}},
        {"phone",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-phone"), QStringLiteral("+7 900 000-00-02")); },
         {{"phone", "+7 900 000-00-02"}}},
        {"2GIS firm",
         [&](PointHoursEditor& e) { typeInto(field(e, "point-twogis"), QStringLiteral("70000002")); },
         {{"twogis", "70000002"}}},
        {"coordinates",
         [&](PointHoursEditor& e) {
             // Both coordinates are set in one case because the editor refuses one without the
             // other. The seven decimals must come back unrounded.
             typeInto(field(e, "point-latitude"), QStringLiteral("55,1720877"));
             typeInto(field(e, "point-longitude"), QStringLiteral("61.4"));
         },
         {{"coordinates", "55.1720877 61.4"}}},
    };
    PointHoursEditor original(stored, clock);
    // Taken from an editor that nobody touches, this is the base from which the expected picture
    // of every case is built.
    const std::map<std::string, std::string> before = shown(original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Every case starts again from the stored entry, so the edits do not add up and a failure
        // points to one field.
        PointHoursEditor editor(stored, clock);
        c.edit(editor);
        keyed<QAbstractButton>(&editor, QStringLiteral("point-done"))->click();
        ASSERT_TRUE(editor.result().has_value()) << editor.state().errorText.toStdString();
        CatalogEntry saved = stored;
        saved.properties = *editor.result();
        // Timezone and site colour are not part of what shown() collects, so their survival is
        // checked on the properties themselves.
        EXPECT_EQ(saved.properties["timezone"], "Europe/Moscow");
        EXPECT_EQ(saved.properties["site_color"], "#00aa00");
        PointHoursEditor reopened(saved, clock);
        // Starts from the full unedited picture and changes just the named fields. Comparing whole
        // maps then also catches an edit that spills over into another field: a new Monday opening
        // must leave "window.mon" at 10:30–20:00.
        std::map<std::string, std::string> expected = before;
        for (const auto& [key, value] : c.expected) {
            if (value.empty())
                expected.erase(key);
            else
                expected[key] = value;
        }
        EXPECT_EQ(shown(reopened), expected);
    }
}

// A special day's calendar and remove buttons carry drawn icons, not a
// desktop's.
TEST_F(PointHoursEditorTest, TheSpecialDayButtonsShowDrawnIconsInBothThemes) {
    for (const bool dark : {false, true}) {
        // Set before the editor is built, so its buttons are created under the theme being
        // checked.
        setAppDarkMode(dark);
        PointHoursEditor editor(entry(), clock);
        EXPECT_TRUE(
            testing::showsDrawnIcon(keyed<QAbstractButton>(&editor, QStringLiteral("point-special-calendar-0"))));
        EXPECT_TRUE(testing::showsDrawnIcon(keyed<QAbstractButton>(&editor, QStringLiteral("point-special-remove-0"))));
    }
    // The theme belongs to the whole process, so it is put back to light for the tests that
    // follow. The checks above are not fatal, so this line is reached even when one of them fails.
    setAppDarkMode(false);
}

TEST_F(PointHoursEditorTest, Screenshots) {
    testing::saveDialogScreenshots(
        [this](QWidget* window) {
            auto editor = std::make_unique<PointHoursEditor>(entry(), clock, window);
            // Saturday is opened next to Monday, so the picture shows more than one day with
            // hours.
            keyed<QCheckBox>(editor.get(), QStringLiteral("point-weekly-open-sat"))->setChecked(true);
            editor->resize(800, 900);
            // release() hands the editor over as a plain QDialog pointer. It also has the window
            // as its Qt parent; a child destroyed first removes itself from its parent, so it is
            // not deleted twice.
            return std::unique_ptr<QDialog>(editor.release());
        },
        QStringLiteral("point_hours_editor"));
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            return std::unique_ptr<QDialog>(new PointNameDialog(QStringLiteral("Новая точка"),
                                                                QStringLiteral("Создать"),
                                                                QStringLiteral("Парк Горького"), QString(), window));
        },
        QStringLiteral("point_name_dialog"));
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            // PointCard is placed in an empty dialog because the screenshot helper takes dialogs.
            // The dialog is the card's parent and deletes it.
            auto dialog = std::make_unique<QDialog>(window);
            auto* card = new PointCard(true, dialog.get());
            // Two copies of one free bike and one active rental give the card something to count.
            // The rental refers to the point by name, so that text matches the point's title
            // below.
            InventoryItemRecord bike;
            bike.point_id = 1;
            bike.status = "free";
            RentalRecord rental;
            rental.point_name = "Центральная";
            rental.status = "active";
            card->setPoint(RentalPoint{1, "Центральная", std::string("p-1")}, {bike, bike}, {rental}, {});
            // The dialog has no layout to size the card, so both sizes are set by hand, with the
            // card the smaller one so that it fits inside.
            card->resize(420, 300);
            dialog->resize(440, 320);
            return dialog;
        },
        QStringLiteral("point_card"));
}

}  // namespace
}  // namespace nurv
