// The new client form another form opens: a phone already registered is
// named at once and holds the button, a refused check shows its notice and
// keeps the form open, the filled form returns its data, cancelling nothing.

#include "clients/screens/section/client_section_views.h"

#include "clients/scanning/passport_scanner.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include "support/async_test.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nurv::testing {
namespace {

// Each scan waits for its own result, which the test gives.
class StepScanner final : public PassportScanner {
public:
    // The test completes a scan through its entry in results while this coroutine waits on its own
    // copy, so the copies have to share one outcome. Waiting on a reference into the vector would
    // break: the next scan's emplace_back can move the elements while this one is still suspended.
    QCoro::Task<std::optional<std::string>> scanDocument() override {
        results.emplace_back();
        Completion<std::optional<std::string>> mine = results.back();
        co_return co_await mine;
    }
    // One entry per scan in the order started, so results[1] is the second scan. Check the size
    // before indexing, since an entry exists only once scanDocument has run.
    std::vector<Completion<std::optional<std::string>>> results;
};

// Tests adjust inputs, and the theme if they need the dark one, before calling open(). The helpers
// then find the form's widgets by object name.
class NewClientFormDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        ClientRecord known;
        known.id = 3;
        known.last_name = "Петрова";
        known.first_name = "Анна";
        known.phone = "+79161234567";
        known.local_client_id = "known-3";
        inputs.knownClients = {known};
        // The spaces around the source are deliberate: the form has to return it trimmed.
        inputs.referralSource = " Яндекс ";
        inputs.promotionsEnabled = true;
    }
    // The theme is application-wide, so a test that turned it dark would otherwise pass it on to
    // the next one.
    void TearDown() override { setAppDarkMode(false); }

    // Opens the form and waits for it to show.
    std::unique_ptr<StartedTask<std::optional<NewClientFormResult>>> open() {
        auto task = std::make_unique<StartedTask<std::optional<NewClientFormResult>>>(
            runNewClientForm(QPointer<QWidget>(host.get()), inputs));
        EXPECT_TRUE(spinUntil([this] { return form() != nullptr; }));
        return task;
    }
    // Searches the visible top-level windows, so a form that is closed but not yet destroyed is
    // not mistaken for the open one. It returns null when none is shown, which is what open()
    // polls for.
    static QDialog* form() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("new-client-form"))
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }
    // Null means either no open form or no child of that name and type. The widget belongs to the
    // dialog, so don't keep the pointer after the form closes.
    template <typename T>
    static T* part(const QString& name) {
        QDialog* dialog = form();
        return dialog == nullptr ? nullptr : dialog->findChild<T*>(name);
    }
    // Key by key, Cyrillic included.
    static void type(const QString& field, const QString& text) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        auto* edit = part<QLineEdit>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        // Selecting all and pressing Backspace empties the field first, so a second call replaces
        // the earlier text instead of adding to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void click(const QString& name) {
        auto* button = part<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // A click on a disabled button does nothing, so without this check the test would fail
        // later and further from the cause.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    std::unique_ptr<QWidget> host;
    NewClientFormInputs inputs;
};

TEST_F(NewClientFormDialogTest, ARegisteredPhoneHoldsTheFormAndTheFilledFormReturnsItsData) {
    const auto task = open();
    ASSERT_NE(form(), nullptr);
    type(QStringLiteral("new-client-last-name"), QStringLiteral(" Смирнова "));
    type(QStringLiteral("new-client-first-name"), QStringLiteral("Ольга"));
    // Written differently from the stored number on purpose: with the leading 8 read as +7 and the
    // separators dropped, it becomes +79161234567, the known client's phone.
    type(QStringLiteral("new-client-phone"), QStringLiteral("8 916 123-45-67"));
    auto* error = part<QLabel>(QStringLiteral("new-client-phone-error"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Клиент уже зарегистрирован: Петрова Анна · +79161234567"));
    // Both names are filled in by now, so the registered phone is what holds the button.
    EXPECT_FALSE(part<QPushButton>(QStringLiteral("new-client-submit"))->isEnabled());
    // Its colours are taken when it opens, in the light set here.
    EXPECT_TRUE(saveScreenshot(*form(), QStringLiteral("clients_new_client_form_duplicate")));

    type(QStringLiteral("new-client-phone"), QStringLiteral("8 (900) 111-22-33"));
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(part<QLabel>(QStringLiteral("new-client-phone-hint"))->text(),
              QStringLiteral("Будет сохранен как +79001112233"));
    // Typed in lower case with spaces around it; the result must carry SPRING.
    type(QStringLiteral("new-client-promo"), QStringLiteral(" spring "));
    part<QCheckBox>(QStringLiteral("new-client-club-card"))->setChecked(true);
    click(QStringLiteral("new-client-submit"));
    ASSERT_TRUE(spinUntil([&] { return task->done(); }));
    const std::optional<NewClientFormResult> result = task->result();
    ASSERT_TRUE(result.has_value());
    const NewClientFormData* data = &result->form;
    // No scan was started in this test, so there is none to hand over.
    EXPECT_FALSE(result->pendingScan.has_value());
    EXPECT_EQ(data->lastName, "Смирнова");
    EXPECT_EQ(data->firstName, "Ольга");
    EXPECT_EQ(data->phone, "+79001112233");
    // The text as typed is returned beside the normalised number.
    EXPECT_EQ(data->typedPhone, "8 (900) 111-22-33");
    EXPECT_EQ(data->referralSource, "Яндекс");
    EXPECT_EQ(data->registrationPromoCode, "SPRING");
    EXPECT_TRUE(data->clubCardRequested);
}

TEST_F(NewClientFormDialogTest, ARefusedCheckKeepsTheFormOpenAndCancellingReturnsNothing) {
    inputs.passportScanRequired = true;
    // Opened in the dark theme, so it takes the dark colours.
    setAppDarkMode(true);
    const auto task = open();
    ASSERT_NE(form(), nullptr);
    // The first name stays empty, so two requirements are unmet at once: the name and the scan.
    // The notice about the names must come first, and the one about the scan only after the name
    // is filled in.
    type(QStringLiteral("new-client-last-name"), QStringLiteral("Смирнова"));
    type(QStringLiteral("new-client-phone"), QStringLiteral("+79001112233"));
    click(QStringLiteral("new-client-submit"));
    spinPending();
    auto* notice = part<QLabel>(QStringLiteral("new-client-notice"));
    EXPECT_EQ(notice->text(), QStringLiteral("Введите фамилию и имя"));
    type(QStringLiteral("new-client-first-name"), QStringLiteral("Ольга"));
    click(QStringLiteral("new-client-submit"));
    spinPending();
    EXPECT_EQ(notice->text(), QStringLiteral("Скан паспорта обязателен для создания клиента"));
    EXPECT_TRUE(saveScreenshot(*form(), QStringLiteral("clients_new_client_form_refused_dark")));
    EXPECT_FALSE(task->done());
    EXPECT_NE(form(), nullptr);

    click(QStringLiteral("new-client-cancel"));
    ASSERT_TRUE(spinUntil([&] { return task->done(); }));
    EXPECT_FALSE(task->result().has_value());
}

// The club card's check box draws the theme's box in both themes: in the
// dark set its box is dark (a light one is the desktop's own white square,
// the theme's rules left out of the form), and its tick shows once checked.
TEST_F(NewClientFormDialogTest, TheClubCardCheckBoxDrawsTheThemesBoxInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        const auto task = open();
        ASSERT_NE(form(), nullptr);
        auto* box = part<QCheckBox>(QStringLiteral("new-client-club-card"));
        ASSERT_NE(box, nullptr);
        QStyleOptionButton option;
        option.initFrom(box);
        // The style reports where it draws the indicator, so the samples below leave out the
        // label's text.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // Grabs the box afresh on each call, so calls before and after a change of state can be
        // compared.
        const auto meanLuminance = [&] {
            const QImage image = box->grab().toImage();
            double sum = 0;
            int count = 0;
            // Skips three pixels on each side to leave out the border: an indicator spanning 0 to
            // 15 is sampled from 3 to 12.
            for (int y = indicator.top() + 3; y <= indicator.bottom() - 3; ++y)
                for (int x = indicator.left() + 3; x <= indicator.right() - 3; ++x) {
                    // The grabbed image may have more pixels than the widget has units. With a
                    // 200-wide box and a 400-wide image, x = 5 reads pixel 10.
                    const QColor pixel =
                        image.pixelColor(x * image.width() / box->width(), y * image.height() / box->height());
                    sum += pixel.lightnessF();
                    ++count;
                }
            // An indicator too small to sample gives -1, which the ASSERT_GE below rejects;
            // otherwise it would pass as a dark box.
            return count == 0 ? -1.0 : sum / count;
        };
        const double unchecked = meanLuminance();
        ASSERT_GE(unchecked, 0.0);
        if (dark) {
            EXPECT_LT(unchecked, 0.5) << "the box is light in the dark theme";
        } else {
            EXPECT_GT(unchecked, 0.5);
        }
        box->setChecked(true);
        EXPECT_NE(meanLuminance(), unchecked) << "checking changes nothing in the box";
        if (dark) {
            EXPECT_TRUE(saveScreenshot(*form(), QStringLiteral("clients_new_client_form_club_card_dark")));
        }
        // The form must close before the next pass, or form() could find this one instead of the
        // new one.
        click(QStringLiteral("new-client-cancel"));
        ASSERT_TRUE(spinUntil([&] { return task->done(); }));
    }
}

TEST_F(NewClientFormDialogTest, AScanEndsInTheFormOnlyWhileItIsTheFormsLatestScan) {
    // The scanner and the log are declared before the task because inputs refers to both, and so
    // they outlive it.
    StepScanner scanner;
    inputs.scanner = &scanner;
    std::vector<std::string> log;
    inputs.log = [&log](const std::string& line) { log.push_back(line); };
    const auto task = open();
    ASSERT_NE(form(), nullptr);
    type(QStringLiteral("new-client-last-name"), QStringLiteral("Смирнова"));
    // A hidden label reads as empty, so leftover text in it cannot satisfy a check.
    const auto notice = [] {
        auto* label = part<QLabel>(QStringLiteral("new-client-notice"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    };
    const auto scan = [&] {
        click(QStringLiteral("client-passport-scan"));
        spinPending();
    };

    scan();
    ASSERT_EQ(scanner.results.size(), 1u);
    // A path of blanks counts as a cancelled scan, and the name already typed must survive it.
    scanner.results[0].setValue(std::optional<std::string>("   "));
    spinPending();
    EXPECT_EQ(notice(), QStringLiteral("Сканирование отменено"));
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("new-client-last-name"))->text(), QStringLiteral("Смирнова"));

    scan();
    ASSERT_EQ(scanner.results.size(), 2u);
    // The text of a ScanFailure is meant for the person and appears in the notice as it is, unlike
    // the StateError below.
    scanner.results[1].setError(std::make_exception_ptr(ScanFailure("Нет бумаги")));
    spinPending();
    EXPECT_EQ(notice(), QStringLiteral("Не удалось запустить сканер: Нет бумаги"));

    // The program's own English refusal reads as the general sentence; its
    // text goes to the log.
    scan();
    ASSERT_EQ(scanner.results.size(), 3u);
    scanner.results[2].setError(std::make_exception_ptr(StateError("scanner handle closed")));
    spinPending();
    // The expected sentence comes from personRefusalShown itself, so rewording it there does not
    // break this test.
    const std::string sentence = personRefusalShown(StateError("scanner handle closed"), "unused", nullptr);
    EXPECT_EQ(notice().toStdString(), "Не удалось запустить сканер: " + sentence);
    EXPECT_EQ(log.back(), "new_client_form:scan_failed scanner handle closed");

    // A scan left running when the form closes changes nothing afterwards.
    scan();
    ASSERT_EQ(scanner.results.size(), 4u);
    click(QStringLiteral("new-client-cancel"));
    ASSERT_TRUE(spinUntil([&] { return task->done(); }));
    // The result arrives after the task has finished. Pending events are run before the check, so
    // a late continuation has its chance to act, and the cancelled form must still return nothing.
    scanner.results[3].setValue(std::optional<std::string>("/tmp/late.jpg"));
    spinPending();
    EXPECT_FALSE(task->result().has_value());
}

}  // namespace
}  // namespace nurv::testing
