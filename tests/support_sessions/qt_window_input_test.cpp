// The window injector over this process's real Qt windows: a main window
// of the host's classes is found with its view, the commands arrive as Qt
// input events at the widgets inside the view, and a window in the
// background or any other window gets nothing.
#include "app_window_channel.h"
#include "support/async_test.h"
#include "support/input/app_window_input_injector.h"
#include "support/input/unavailable_injector.h"
#include "typed_key_cases.h"
#include "ui/platform/qt_win32_window_api.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kQtWindowTitle = "NURV Демо";

// A widget of the application's content that writes down its input.
class InputRecorder final : public QWidget {
public:
    explicit InputRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<std::string> events;

protected:
    void mousePressEvent(QMouseEvent* event) override { events.push_back("press " + describe(event)); }
    void mouseReleaseEvent(QMouseEvent* event) override { events.push_back("release " + describe(event)); }
    void mouseMoveEvent(QMouseEvent* event) override { events.push_back("move " + describe(event)); }
    void wheelEvent(QWheelEvent* event) override {
        events.push_back("wheel " + std::to_string(event->angleDelta().y()) + " at " +
                         std::to_string(event->position().toPoint().x()) + "," +
                         std::to_string(event->position().toPoint().y()));
    }
    void keyPressEvent(QKeyEvent* event) override {
        events.push_back(event->text().isEmpty() ? "key " + std::to_string(event->key())
                                                 : "text " + event->text().toStdString());
    }
    void keyReleaseEvent(QKeyEvent* event) override { events.push_back("key up " + std::to_string(event->key())); }
    // Tab is written down as a key, not taken for moving the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    static std::string describe(QMouseEvent* event) {
        return std::to_string(static_cast<int>(event->button())) + " " +
               std::to_string(static_cast<int>(event->buttons())) + " at " +
               std::to_string(event->position().toPoint().x()) + "," + std::to_string(event->position().toPoint().y());
    }
};

struct QtWindowInputTest : ::testing::Test {
    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
    InputRecorder* content = nullptr;

    void SetUp() override {
        main->setObjectName(QString::fromLatin1(kMainWindowClassName));
        main->setWindowTitle(QString::fromUtf8(kQtWindowTitle));
        auto* view = new QWidget(main.get());
        view->setObjectName(QString::fromLatin1(kViewWindowClassName));
        main->setCentralWidget(view);
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        content = new InputRecorder(view);
        layout->addWidget(content);
        main->resize(400, 300);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(main.get()));
        content->setFocus();
    }

    WindowHandle mainHandle() const { return static_cast<WindowHandle>(main->winId()); }

    // A modal dialog over the main window, as «Новый прокат» opens, active
    // with its one field focused; nullptr when it did not become active.
    QLineEdit* openFormWithAField() {
        auto* dialog = new QDialog(main.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Новый прокат"));
        auto* field = new QLineEdit(dialog);
        (new QVBoxLayout(dialog))->addWidget(field);
        dialog->open();
        if (!nurv::testing::waitForWindowActive(dialog)) return nullptr;
        field->setFocus();
        return field;
    }

    std::shared_ptr<RemoteInputInjector> bind() {
        return bindAppWindowInjector(mainHandle(), qtWin32WindowApiLoader(), kQtWindowTitle);
    }
};

TEST_F(QtWindowInputTest, TheHostsWindowIsFoundWithItsViewAndTheCommandsReachItsContent) {
    QtWin32WindowApi api;
    const std::optional<BoundAppWindow> found =
        findBoundAppWindow(api, currentProcessId(api), mainHandle(), std::string(kQtWindowTitle));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->view, QtWin32WindowApi::handleOf(main->centralWidget()));
    EXPECT_EQ(found->clientWidth, main->centralWidget()->width());
    EXPECT_EQ(found->clientHeight, main->centralWidget()->height());
    EXPECT_EQ(rootWindowOf(api, found->view), mainHandle());
    EXPECT_TRUE(isAppWindowForeground(api, mainHandle()));

    const std::shared_ptr<RemoteInputInjector> injector = bind();
    ASSERT_TRUE(injector->isAvailable());
    const int right = content->width() - 1;
    const int bottom = content->height() - 1;
    const std::vector<RemoteInputCommand> commands = {
        RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.0, 0.0), RemotePointerButton::primary),
        RemotePointerInput(RemotePointerAction::move, NormalizedPoint(1.0, 1.0), std::nullopt),
        RemotePointerInput(RemotePointerAction::up, NormalizedPoint(1.0, 1.0), RemotePointerButton::primary),
        RemoteWheelInput(NormalizedPoint(0.5, 0.5), -2),
        RemoteKeyInput(RemoteKeyAction::down, RemoteAppKey::enter),
        RemoteKeyInput(RemoteKeyAction::up, RemoteAppKey::enter),
        RemoteTextInput("Я😀"),
    };
    for (const RemoteInputCommand& command : commands) {
        const InjectionResult result = injector->inject(command);
        EXPECT_TRUE(result.accepted) << result.reason.value_or("");
    }
    ASSERT_TRUE(testing::spinUntil([this] { return content->events.size() >= 8; }));
    const std::string far = std::to_string(right) + "," + std::to_string(bottom);
    const std::string middle =
        std::to_string((content->width() - 1 + 1) / 2) + "," + std::to_string((content->height() - 1 + 1) / 2);
    const std::vector<std::string> expected = {
        "press 1 1 at 0,0",
        "move 0 1 at " + far,
        "release 1 0 at " + far,
        "wheel -240 at " + middle,
        "key " + std::to_string(Qt::Key_Return),
        "key up " + std::to_string(Qt::Key_Return),
        "text Я",
        "text 😀",
    };
    EXPECT_EQ(content->events, expected);
}

// Where the picture of the main window's view shows the middle of `widget`.
NormalizedPoint pictureSpotOf(const QWidget* view, const QWidget* widget, int dx = 0) {
    const QPoint local = view->mapFromGlobal(widget->mapToGlobal(widget->rect().center() + QPoint(dx, 0)));
    return NormalizedPoint(static_cast<double>(local.x()) / (view->width() - 1),
                           static_cast<double>(local.y()) / (view->height() - 1));
}

TEST_F(QtWindowInputTest, ADialogOpenedDuringTheSessionTakesClicksTextAndDoubleClicks) {
    const std::shared_ptr<RemoteInputInjector> injector = bind();
    ASSERT_TRUE(injector->isAvailable());
    // A modal dialog of the application over the main window, as «Новый
    // прокат» opens.
    auto* dialog = new QDialog(main.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Новый прокат"));
    auto* layout = new QVBoxLayout(dialog);
    auto* first = new QLineEdit(dialog);
    auto* second = new QLineEdit(dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    dialog->setGeometry(QRect(main->geometry().topLeft() + QPoint(60, 60), QSize(260, 120)));
    dialog->open();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(dialog));
    first->setFocus();

    // The input goes to the dialog: the click lands in the second field,
    // the text follows it, the main window's content gets nothing.
    ASSERT_TRUE(injector->isAvailable());
    const NormalizedPoint field = pictureSpotOf(main->centralWidget(), second);
    for (const RemoteInputCommand& command : std::vector<RemoteInputCommand>{
             RemotePointerInput(RemotePointerAction::move, field, std::nullopt),
             RemotePointerInput(RemotePointerAction::down, field, RemotePointerButton::primary),
             RemotePointerInput(RemotePointerAction::up, field, RemotePointerButton::primary),
             RemoteTextInput("Abc Петров"), RemoteKeyInput(RemoteKeyAction::down, RemoteAppKey::backspace),
             RemoteKeyInput(RemoteKeyAction::up, RemoteAppKey::backspace)}) {
        const InjectionResult result = injector->inject(command);
        EXPECT_TRUE(result.accepted) << result.reason.value_or("");
    }
    ASSERT_TRUE(testing::spinUntil([&] { return second->text() == QStringLiteral("Abc Петро"); }))
        << second->text().toStdString();
    EXPECT_TRUE(first->text().isEmpty());

    // A double click on the first word selects it, as the cashier's own would.
    const NormalizedPoint word = pictureSpotOf(main->centralWidget(), second, -second->width() / 2 + 12);
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(injector->inject(RemotePointerInput(RemotePointerAction::down, word, RemotePointerButton::primary))
                        .accepted);
        ASSERT_TRUE(
            injector->inject(RemotePointerInput(RemotePointerAction::up, word, RemotePointerButton::primary)).accepted);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return second->hasSelectedText(); }));
    EXPECT_EQ(second->selectedText(), QStringLiteral("Abc"));

    // Closed, the main window takes the input again.
    dialog->close();
    main->activateWindow();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(main.get()));
    ASSERT_TRUE(injector->inject(RemoteTextInput("z")).accepted);
    ASSERT_TRUE(testing::spinUntil([this] { return !content->events.empty(); }));
    EXPECT_EQ(content->events, std::vector<std::string>{"text z"});
}

// A question opened over the dialog (as «Закрыть оформление проката?» opens
// over the form) takes the keys while the program's active window is still
// the dialog it blocks, as it is on a display without a window manager.
TEST_F(QtWindowInputTest, AQuestionOverADialogTakesTheKeysWhileTheDialogItBlocksIsStillActive) {
    const std::shared_ptr<RemoteInputInjector> injector = bind();
    QLineEdit* field = openFormWithAField();
    ASSERT_NE(field, nullptr);
    QWidget* dialog = field->window();

    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Закрыть оформление проката?"),
                                     QStringLiteral("Введённые данные не сохранятся."), QMessageBox::NoButton, dialog);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setEscapeButton(question->addButton(QStringLiteral("Вернуться"), QMessageBox::RejectRole));
    question->addButton(QStringLiteral("Закрыть"), QMessageBox::AcceptRole);
    QPointer<QMessageBox> shown(question);
    question->setAttribute(Qt::WA_ShowWithoutActivating);
    question->open();
    ASSERT_TRUE(testing::spinUntil([&] { return question->isVisible(); }));
    ASSERT_EQ(QApplication::activeWindow(), dialog);

    ASSERT_TRUE(injector->isAvailable());
    for (const RemoteKeyAction action : {RemoteKeyAction::down, RemoteKeyAction::up}) {
        const InjectionResult result = injector->inject(RemoteKeyInput(action, RemoteAppKey::escape));
        EXPECT_TRUE(result.accepted) << result.reason.value_or("");
    }
    EXPECT_TRUE(testing::spinUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
}

// What reached the content as typed: texts as they are, the keys as marks.
std::string typedArrivals(const std::vector<std::string>& events) {
    std::string typed;
    for (const std::string& event : events) {
        if (event.rfind("text ", 0) == 0) typed += event.substr(5);
        if (event == "key " + std::to_string(Qt::Key_Return)) typed += "⏎";
        if (event == "key " + std::to_string(Qt::Key_Backspace)) typed += "⌫";
        if (event == "key " + std::to_string(Qt::Key_Left)) typed += "←";
        if (event == "key " + std::to_string(Qt::Key_Tab)) typed += "⇥";
    }
    return typed;
}

TEST_F(QtWindowInputTest, TypedKeysArriveAsTheSuperAdministratorTypedThem) {
    const std::shared_ptr<RemoteInputInjector> injector = bind();
    for (const testing::TypedKeyCase& c : testing::typedKeyCases()) {
        content->events.clear();
        const std::vector<RemoteInputCommand> commands = testing::typedKeyCommands(c);
        for (const RemoteInputCommand& command : commands) {
            const InjectionResult result = injector->inject(command);
            EXPECT_TRUE(result.accepted) << c.what << ": " << result.reason.value_or("");
        }
        // A key goes as its down and up; each character as one event.
        testing::spinPending();
        EXPECT_EQ(typedArrivals(content->events), c.arrives) << c.what;
    }
}

// A moment with no window of the program active (a dialog has just closed on
// a display without a window manager, the keyboard with no window at all):
// the program's window in front still takes the input, a modal dialog of it
// first; while another program's window holds the keyboard, or the desktop
// cannot tell, nothing is posted.
TEST_F(QtWindowInputTest, AMomentWithNoActiveWindowRefusesOnlyWhileAnotherProgramHoldsTheKeyboard) {
    DesktopKeyboardFocus focus{DesktopKeyboardFocus::Holder::noWindow, 0};
    const std::shared_ptr<RemoteInputInjector> injector =
        bindAppWindowInjector(mainHandle(), qtWin32WindowApiLoader([&focus] { return focus; }), kQtWindowTitle);
    ASSERT_TRUE(injector->isAvailable());
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    const InjectionResult typed = injector->inject(RemoteTextInput("a"));
    EXPECT_TRUE(typed.accepted) << typed.reason.value_or("");
    // On its way to one of the program's windows.
    focus = {DesktopKeyboardFocus::Holder::window, static_cast<std::uint64_t>(main->winId())};
    EXPECT_TRUE(injector->inject(RemoteTextInput("b")).accepted);
    ASSERT_TRUE(testing::spinUntil([this] { return content->events.size() == 2; }));
    EXPECT_EQ(content->events, (std::vector<std::string>{"text a", "text b"}));

    // A modal dialog of the program is the window in front.
    QLineEdit* field = openFormWithAField();
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    focus = {DesktopKeyboardFocus::Holder::noWindow, 0};
    EXPECT_TRUE(injector->inject(RemoteTextInput("Ж")).accepted);
    ASSERT_TRUE(testing::spinUntil([&] { return field->text() == QStringLiteral("Ж"); }));

    // Another program's window has the keyboard, or nobody can tell.
    QApplication::setActiveWindow(nullptr);
    const RemoteInputCommand text = RemoteTextInput("x");
    for (const DesktopKeyboardFocus elsewhere :
         {DesktopKeyboardFocus{DesktopKeyboardFocus::Holder::window, 0x7777777}, DesktopKeyboardFocus{}}) {
        focus = elsewhere;
        EXPECT_FALSE(injector->isAvailable());
        EXPECT_EQ(injector->inject(text).reason, "the bound Karisto window is not foreground or is no longer valid");
    }
    testing::spinPending();
    EXPECT_EQ(field->text(), QStringLiteral("Ж"));
    EXPECT_EQ(content->events.size(), 2u);
}

TEST_F(QtWindowInputTest, InputAimedElsewhereIsRefusedAndNothingArrives) {
    const std::shared_ptr<RemoteInputInjector> injector = bind();
    ASSERT_TRUE(injector->isAvailable());

    // No window of the application in front (another program's is, as
    // when the last active one of ours went): nothing is posted.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Другое окно"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(&other));
    other.hide();
    ASSERT_TRUE(testing::spinUntil([] { return QApplication::activeWindow() == nullptr; }));
    const RemoteInputCommand click =
        RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.5, 0.5), RemotePointerButton::primary);
    EXPECT_FALSE(injector->isAvailable());
    EXPECT_EQ(injector->inject(click).reason, "the bound Karisto window is not foreground or is no longer valid");

    // A handle of another program's window, or of a window under another
    // title, binds nothing.
    const auto reasonOf = [](const std::shared_ptr<RemoteInputInjector>& bound) {
        auto* unavailable = dynamic_cast<UnavailableInjector*>(bound.get());
        return unavailable == nullptr ? std::string("bound") : unavailable->reason();
    };
    EXPECT_EQ(reasonOf(bindAppWindowInjector(static_cast<WindowHandle>(other.winId()), qtWin32WindowApiLoader(),
                                             kQtWindowTitle)),
              "the target is not the current Karisto window");
    EXPECT_EQ(reasonOf(bindAppWindowInjector(987654321, qtWin32WindowApiLoader(), kQtWindowTitle)),
              "the target is not the current Karisto window");

    // Back in front, but retitled by someone else: still refused.
    main->activateWindow();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(main.get()));
    ASSERT_TRUE(injector->isAvailable());
    main->setWindowTitle(QStringLiteral("NURV Демо — изменено"));
    EXPECT_EQ(injector->inject(click).reason, "the bound Karisto window is not foreground or is no longer valid");
    main->setWindowTitle(QString::fromUtf8(kQtWindowTitle));

    // Minimised: refused.
    main->showMinimized();
    ASSERT_TRUE(testing::spinUntil([this] { return main->isMinimized(); }));
    EXPECT_EQ(injector->inject(click).reason, "the bound Karisto window is not foreground or is no longer valid");

    testing::spinPending();
    EXPECT_TRUE(content->events.empty());
}

}  // namespace
}  // namespace nurv
