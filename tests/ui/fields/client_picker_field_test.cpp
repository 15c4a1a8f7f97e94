/*
 * Checks the client picker in two layers: first the free functions that search, order and format
 * clients, then the field driven by the keyboard inside a window. The fixture builds the inputs,
 * places the field and collects every reported choice in one list, with -1 for none. The field
 * reports a change and its owner answers through setInputs, so the tests play the owner and pass
 * new inputs after an edit. The thirty clients are listed in reverse, which makes any missing
 * sorting visible.
 */
#include "ui/fields/client_picker_field.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// A plain case-insensitive substring matcher over the name and the phones;
// the list search's own rules are tested with the shell.
ClientQueryMatcher substringMatcher() {
    return [](std::string_view query) {
        const QString q = QString::fromStdString(std::string(query)).toLower();
        // The query is put in lower case once and kept by value, so the returned predicate stays
        // valid after the query view is gone.
        return [q](const ClientRecord& c) {
            return QString::fromStdString(clientDisplayName(c)).toLower().contains(q) ||
                   QString::fromStdString(c.phone).contains(q) ||
                   QString::fromStdString(c.phone_normalized).contains(q);
        };
    };
}

ClientRecord client(std::int64_t id, std::string last, std::string first, std::string phone = "", double bonus = 0,
                    double debt = 0) {
    ClientRecord c;
    c.id = id;
    c.last_name = std::move(last);
    c.first_name = std::move(first);
    c.phone = std::move(phone);
    c.bonus_balance = Money::fromRoubles(bonus);
    c.debt_balance = Money::fromRoubles(debt);
    return c;
}

// Thirty clients named "Клиент NN" in reverse order, every one matching
// "клиент".
std::vector<ClientRecord> thirtyClients() {
    std::vector<ClientRecord> all;
    for (int i = 30; i >= 1; --i) {
        // The number is padded to two digits, so that order by name equals order by number. The
        // phone ends in 1000 + i: client 3 gets +79000001003.
        all.push_back(client(i, "Клиент", QStringLiteral("%1").arg(i, 2, 10, QChar('0')).toStdString(),
                             "+7900000" + std::to_string(1000 + i)));
    }
    return all;
}

// Types text as a keyboard would, letter by letter (also Cyrillic).
void typeText(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        // The key code is 0 and the letter is carried as the event's text, which is what a line
        // edit inserts.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

TEST(ClientPickerRules, ResultsLabelsAndLines) {
    const auto all = thirtyClients();
    // The blanks around the query are dropped, all thirty clients match and the result is cut to
    // 12. The list runs from 30 down to 1, so getting 01 to 12 shows that sorting comes before the
    // cut.
    const auto results = clientPickerResults("  клиент ", all, substringMatcher());
    ASSERT_EQ(results.size(), 12u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].first_name, QStringLiteral("%1").arg(i + 1, 2, 10, QChar('0')).toStdString());
    }
    // Prepared keys give the same first 12; equal names keep the list order;
    // keys of another list are not used.
    const ClientPickerSortKeys keys = clientPickerSortKeys(all);
    const auto ids = [](const std::vector<ClientRecord>& list) {
        std::vector<std::int64_t> out;
        for (const ClientRecord& c : list) out.push_back(c.id);
        return out;
    };
    EXPECT_EQ(ids(clientPickerResults("клиент", all, substringMatcher(), &keys)), ids(results));
    // Case is ignored when names are compared, so 7, 5 and 4 are equal and keep their list order,
    // while Белов moves to the front: 3, 7, 5, 4.
    const std::vector<ClientRecord> twins = {client(7, "Орлова", "Анна"), client(3, "Белов", "Олег"),
                                             client(5, "Орлова", "Анна"), client(4, "орлова", "анна")};
    const ClientPickerSortKeys twinKeys = clientPickerSortKeys(twins);
    EXPECT_EQ(ids(clientPickerResults("о", twins, substringMatcher(), &twinKeys)),
              (std::vector<std::int64_t>{3, 7, 5, 4}));
    EXPECT_EQ(ids(clientPickerResults("о", twins, substringMatcher())), (std::vector<std::int64_t>{3, 7, 5, 4}));
    // These keys were made for the thirty clients and do not fit a list of four. They are ignored,
    // and the order is the same as without keys.
    EXPECT_EQ(ids(clientPickerResults("о", twins, substringMatcher(), &keys)), (std::vector<std::int64_t>{3, 7, 5, 4}));
    EXPECT_TRUE(clientPickerResults("   ", all, substringMatcher()).empty());
    EXPECT_TRUE(clientPickerResults("нет такого", all, substringMatcher()).empty());

    // Blanks at the ends and case do not count, so the difference is in the last letter, where "а"
    // comes before "и".
    EXPECT_LT(compareTextIgnoringCase(" ёлка", "Ёлки"), 0);
    EXPECT_EQ(compareTextIgnoringCase("  Анна ", "анна"), 0);
    EXPECT_GT(compareTextIgnoringCase("б", "А"), 0);

    // The label trims the phone while the detail line shows it as stored, spaces included. A blank
    // phone gives way to the normalized one in both. With no name and no phone the label is empty,
    // but the detail still lists the amounts. Kopecks appear when there are some: 1500 gives "1
    // 500" and 12345.6 gives "12 345,60".
    const struct {
        ClientRecord record;
        const char* label;
        const char* detail;
    } cases[] = {
        {client(1, "Иванов", "Иван", " +7 900 1 ", 1500, 12345.6), "Иванов Иван · +7 900 1",
         " +7 900 1  · бонусы 1 500 ₽ · долг 12 345,60 ₽"},
        {[] {
             auto c = client(2, "Петров", "", "  ");
             c.phone_normalized = "+79001112233";
             return c;
         }(),
         "Петров · +79001112233", "+79001112233 · бонусы 0 ₽ · долг 0 ₽"},
        {client(3, "", "", ""), "", " · бонусы 0 ₽ · долг 0 ₽"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clientDisplayLabel(c.record), c.label);
        // Amounts separate thousands and the sign by no-break spaces.
        EXPECT_EQ(clientPickerRowDetail(c.record).replace(QChar(0x00A0), QChar(' ')), QString::fromUtf8(c.detail))
            << c.label;
    }
    // The comparison above turned no-break spaces into plain ones, so this one checks that they
    // are really there and an amount cannot break across lines.
    EXPECT_TRUE(clientPickerRowDetail(cases[0].record).endsWith(QStringLiteral("12\u00A0345,60\u00A0₽")));
    EXPECT_EQ(clientPickerHelperText(std::nullopt), QStringLiteral("Результаты появляются сразу из локальной базы"));
}

class ClientPickerFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(520, 480);
        auto* layout = new QVBoxLayout(window.get());
        layout->setAlignment(Qt::AlignTop);
        testing::fillWithPageBackground(*window);
    }
    // The window goes first and takes the field with it; then the shared mode returns to light for
    // the tests that follow.
    void TearDown() override {
        window.reset();
        setAppDarkMode(false);
    }
    ClientPickerInputs inputs(std::optional<ClientRecord> selected = std::nullopt, bool enabled = true) {
        ClientPickerInputs in;
        in.fieldKey = QStringLiteral("shop-bike-client-search");
        in.clients = clients;
        in.selected = std::move(selected);
        in.enabled = enabled;
        in.matcher = substringMatcher();
        // Ids are positive in these tests, so -1 can stand for a report of no client.
        in.onChanged = [this](std::optional<ClientRecord> c) { reports.push_back(c ? c->id : -1); };
        return in;
    }
    // The window becomes the field's parent and owns it. The returned reference and the field
    // pointer are valid until that window is replaced or destroyed.
    ClientPickerField& place(ClientPickerInputs in) {
        field = new ClientPickerField(std::move(in), window.get());
        window->layout()->addWidget(field);
        window->show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
        return *field;
    }
    // The inner line edit carries the field key as its object name, so this lookup also depends on
    // the key set in inputs.
    QLineEdit* input() const { return window->findChild<QLineEdit*>(QStringLiteral("shop-bike-client-search")); }

    std::shared_ptr<const std::vector<ClientRecord>> clients =
        std::make_shared<const std::vector<ClientRecord>>(thirtyClients());
    std::unique_ptr<QWidget> window;
    ClientPickerField* field = nullptr;
    std::vector<std::int64_t> reports;  // -1 for none
};

TEST_F(ClientPickerFieldTest, TypingShowsTheFirst12ByNameAndEnterChooses) {
    place(inputs());
    ASSERT_NE(input(), nullptr);
    input()->setFocus();
    // A query of blanks counts as empty: no panel opens and there is nothing to clear.
    typeText(input(), QStringLiteral("   "));
    EXPECT_FALSE(field->panelOpen());
    EXPECT_FALSE(field->clearButton()->isVisible());
    input()->clear();
    typeText(input(), QStringLiteral("клиент"));
    ASSERT_TRUE(field->panelOpen());
    auto* list = field->panel()->findChild<QListWidget*>(QStringLiteral("client-picker-results"));
    ASSERT_EQ(list->count(), 12);
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("Клиент 01")));
    EXPECT_TRUE(list->item(11)->text().contains(QStringLiteral("Клиент 12")));
    EXPECT_LE(field->panel()->height(), kClientPickerPanelMaxHeight);
    // The panel is as wide as the framed box around the line edit, not as the line edit alone.
    EXPECT_EQ(field->panel()->width(), input()->parentWidget()->width());
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_TRUE(reports.empty());  // typing without a held client reports nothing

    // The first row is highlighted when the panel opens, so two presses move from 0 to 2, the
    // third row, and Enter chooses Клиент 03 with id 3.
    QTest::keyClick(input(), Qt::Key_Down);
    QTest::keyClick(input(), Qt::Key_Down);
    EXPECT_EQ(field->highlighted(), 2);
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(reports, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 03 · +79000001003"));
    EXPECT_EQ(input()->cursorPosition(), input()->text().size());
    EXPECT_FALSE(field->panelOpen());
}

TEST_F(ClientPickerFieldTest, EditingTheHeldClientsLabelReportsNone) {
    const ClientRecord held = (*clients)[0];  // Клиент 30
    place(inputs(held));
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 30 · +79000001030"));
    input()->setFocus();
    input()->end(false);
    QTest::keyClick(input(), Qt::Key_Space);  // trimmed texts equal: nothing
    EXPECT_TRUE(reports.empty());
    // The first Backspace removes the added space and the text equals the label again. The second
    // removes the last digit, and that is the one change that reports none.
    QTest::keyClick(input(), Qt::Key_Backspace);
    QTest::keyClick(input(), Qt::Key_Backspace);
    EXPECT_EQ(reports, (std::vector<std::int64_t>{-1}));
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 30 · +7900000103"));  // the typed text stays

    // The owner keeps its selection (same id, new amounts): text untouched.
    ClientRecord richer = held;
    richer.bonus_balance = Money::fromRoubles(250);
    // The same id means the same selection, so the half-edited text is left alone while the helper
    // line takes the new bonus amount.
    field->setInputs(inputs(richer));
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 30 · +7900000103"));
    EXPECT_TRUE(field->helperLine()->text().startsWith(QStringLiteral("Бонусы 250")));
    // The owner drops it after the user typed over the label: the text stays.
    field->setInputs(inputs());
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 30 · +7900000103"));
    EXPECT_EQ(field->helperLine()->text(), QStringLiteral("Результаты появляются сразу из локальной базы"));
    // Another client: its label; then dropped while showing it: emptied.
    field->setInputs(inputs((*clients)[5]));
    EXPECT_EQ(input()->text(), QStringLiteral("Клиент 25 · +79000001025"));
    // The text still equals the label of the dropped client, so it is emptied. In the earlier drop
    // the user had changed it, and it was kept.
    field->setInputs(inputs());
    EXPECT_EQ(input()->text(), QString());
}

TEST_F(ClientPickerFieldTest, ClearAndDisabledField) {
    place(inputs());
    // Clearing also moves the focus to the input, ready for a new search.
    field->clearClientPicker();  // with no client held still reports none
    EXPECT_EQ(reports, (std::vector<std::int64_t>{-1}));
    EXPECT_TRUE(input()->hasFocus());

    field->setInputs(inputs((*clients)[0], /*enabled=*/false));
    EXPECT_FALSE(input()->isEnabled());
    // The clear button stays in place for a held client but cannot be pressed while the field is
    // disabled.
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_FALSE(field->clearButton()->isEnabled());
}

TEST_F(ClientPickerFieldTest, Screenshots) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Called again for each theme to replace the window, so the field is built anew in the
        // current colours. The old field is destroyed with the old window, and place then sets the
        // pointer to the new one.
        SetUp();
        place(inputs());
        input()->setFocus();
        // Matches the nine names from Клиент 01 to Клиент 09, so the picture shows an open panel
        // with results.
        typeText(input(), QStringLiteral("клиент 0"));
        ASSERT_TRUE(field->panelOpen());
        EXPECT_TRUE(testing::saveScreenshot(
            *window, dark ? QStringLiteral("client_picker_dark") : QStringLiteral("client_picker_light")));
    }
}

}  // namespace
}  // namespace nurv
