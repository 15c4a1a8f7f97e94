/*
 * Shows the register providers as cards and runs the actions on their connections. State_ is the
 * single source of the view: each change to it is followed by buildKassaConnectionsView(), which
 * throws the old body away and builds a new one. reloadKassaConnections() fetches both lists, and
 * the actions and the connect form end by leaving a note for their provider and reloading. The
 * coroutines are started from clicks without being awaited, so they hold a QPointer to the screen
 * and test it after a wait before touching members.
 */
#include "fiscal/screens/kassa_connections_screen.h"

#include "core/base/text.h"
#include "fiscal/screens/kassa_connect_form.h"
#include "navigation/registers/kassa_provider_steps.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace kassa_connections_parts {

// The colour is written into the style sheet when the label is made; a later theme change shows
// only after the view is built again.
QLabel* line(const QString& text, QWidget* parent, const QColor& color, int pixels = 13, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(color.name())
                             .arg(pixels)
                             .arg(bold ? 700 : 400));
    return label;
}

// Builds the object names of a card and its parts: code "abc" with "-note" gives
// "kassa-connection-abc-note".
QString cardKey(const std::string& code, const char* suffix = "") {
    return toQString("kassa-connection-" + code + suffix);
}

}  // namespace kassa_connections_parts

using namespace kassa_connections_parts;

// column_ must exist before the first build, which adds the body to it. The reload starts at once
// and runs on after the constructor returns, its task being discarded.
KassaConnectionsScreen::KassaConnectionsScreen(KassaConnectionsCatalog catalog, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
    setObjectName(QStringLiteral("kassa-connections"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    buildKassaConnectionsView();
    static_cast<void>(reloadKassaConnections());
}

// Overlapping reloads are settled by a generation number: if a second reload raises it from 1 to
// 2, the first one finds 1 != 2 when it returns and drops its lists, whichever answer arrives
// first.
QCoro::Task<void> KassaConnectionsScreen::reloadKassaConnections() {
    QPointer<KassaConnectionsScreen> self(this);
    const int generation = ++state_.generation;
    state_.loading = true;
    state_.failure = nullptr;
    buildKassaConnectionsView();
    // Loaded into locals, so an outdated or failed load leaves the screen's state alone until the
    // check below has passed.
    std::vector<KassaProvider> providers;
    std::vector<KassaConnection> connections;
    std::exception_ptr failure;
    try {
        std::pair<std::vector<KassaProvider>, std::vector<KassaConnection>> loaded =
            co_await loadKassaConnectionsScreen(catalog_);
        providers = std::move(loaded.first);
        connections = std::move(loaded.second);
    } catch (...) {
        failure = std::current_exception();
    }
    // The null test has to come first, since state_ is part of the screen.
    if (self.isNull() || generation != state_.generation) co_return;
    state_.loading = false;
    state_.failure = failure;
    // After a failure both lists are empty, so the previous providers and connections are dropped
    // and the view shows the error instead.
    state_.providers = std::move(providers);
    state_.connections.clear();
    for (KassaConnection& connection : connections) {
        // The code is copied before the connection is moved from. If two connections name the same
        // provider, the later one stays.
        const std::string code = connection.provider;
        state_.connections[code] = std::move(connection);
    }
    buildKassaConnectionsView();
}

// Runs one card action from click to note. Errors from the three helpers end up here and become
// the note's text, so the helpers don't catch anything themselves. The strings are taken by value
// because the card that started the action is rebuilt while it runs.
QCoro::Task<void> KassaConnectionsScreen::runKassaConnectionAction(std::string code, std::string action) {
    // One action at a time per provider; actions for different providers may overlap.
    if (state_.busy.count(code) != 0) co_return;
    QPointer<KassaConnectionsScreen> self(this);
    // A copy, because a reload started by another card can replace the map while this action
    // waits.
    const auto found = state_.connections.find(code);
    const std::optional<KassaConnection> connection =
        found != state_.connections.end() ? std::optional<KassaConnection>(found->second) : std::nullopt;
    // Only the removal message uses it. Stays 0 when the provider isn't in the list.
    std::size_t fieldCount = 0;
    for (const KassaProvider& provider : state_.providers)
        if (provider.code == code) fieldCount = provider.fields.size();
    state_.busy.insert(code);
    // Builds the cards again with this provider's action buttons disabled.
    buildKassaConnectionsView();
    std::string message;
    try {
        if (action == "check") {
            message = co_await checkKassaConnectionAction(code);
        } else if (action == "switch" && connection) {
            message = co_await toggleKassaConnectionAction(*connection);
        } else if (action == "remove" && connection) {
            message = co_await removeKassaConnectionAction(*connection, fieldCount);
        }
    } catch (...) {
        message = "Не получилось: " + kassaErrorText(std::current_exception()) + ".";
    }
    if (self.isNull()) co_return;
    // Cleared before the reload, so the cards built after it have their buttons enabled again. The
    // note survives the reload, which doesn't touch state_.notes.
    state_.busy.erase(code);
    state_.notes[code] = message;
    co_await reloadKassaConnections();
}

QCoro::Task<std::string> KassaConnectionsScreen::checkKassaConnectionAction(std::string code) {
    const KassaConnectionCheck check = co_await catalog_.checkKassaConnection(std::move(code));
    co_return kassaCheckResultText(check);
}

// Sends the opposite of the current flag with no keys: an enabled connection at revision 4 is
// saved as disabled with revision 4. The message follows the flag in the answer, not the one that
// was asked for.
QCoro::Task<std::string> KassaConnectionsScreen::toggleKassaConnectionAction(KassaConnection connection) {
    const KassaConnection saved =
        co_await catalog_.saveKassaConnection(connection.provider, {}, !connection.enabled, connection.revision);
    co_return saved.enabled ? std::string("Касса включена.")
                            : std::string("Касса выключена: оплаты через неё не идут.");
}

// The wording depends on the provider's fields: 1 gives "Ключ удалён.", while 3 gives "Данные
// подключения удалены."
QCoro::Task<std::string> KassaConnectionsScreen::removeKassaConnectionAction(KassaConnection connection,
                                                                             std::size_t fieldCount) {
    co_await catalog_.deleteKassaConnection(connection.provider, connection.revision);
    co_return fieldCount == 1 ? std::string("Ключ удалён.") : std::string("Данные подключения удалены.");
}

// Asks for the providers first and the connections after them. If either request throws, the
// caller gets neither list. The catalogue is a parameter by value, so it lives in this coroutine's
// frame and not in a screen that may be closed meanwhile.
QCoro::Task<std::pair<std::vector<KassaProvider>, std::vector<KassaConnection>>> loadKassaConnectionsScreen(
    KassaConnectionsCatalog catalog) {
    std::vector<KassaProvider> providers = co_await catalog.fetchKassaProviders();
    std::vector<KassaConnection> connections = co_await catalog.fetchKassaConnections();
    co_return std::make_pair(std::move(providers), std::move(connections));
}

// Provider and connection are copied out of state_, as a reload can replace both lists while the
// form is open.
QCoro::Task<void> KassaConnectionsScreen::openProviderConnectionDialog(std::string code) {
    QPointer<KassaConnectionsScreen> self(this);
    std::optional<KassaProvider> provider;
    for (const KassaProvider& offered : state_.providers)
        if (offered.code == code) provider = offered;
    // The provider may have left the list since the card was built.
    if (!provider) co_return;
    const auto found = state_.connections.find(code);
    std::optional<KassaConnection> connection;
    if (found != state_.connections.end()) connection = found->second;
    const std::optional<KassaConnectionCheck> check =
        co_await openKassaConnectForm(QPointer<QWidget>(this), *provider, std::move(connection), catalog_);
    // A cancelled form changes nothing, so the list is neither noted nor reloaded.
    if (self.isNull() || !check) co_return;
    state_.notes[code] = kassaCheckResultText(*check);
    co_await reloadKassaConnections();
}

// Shows the steps of the first provider with this code and does nothing for an unknown one. It
// doesn't wait for the dialog: the discarded task keeps running until the dialog is finished.
void KassaConnectionsScreen::showKassaHowTo(const std::string& code) {
    for (const KassaProvider& provider : state_.providers) {
        if (provider.code != code) continue;
        KassaProviderSteps steps{provider.code, provider.title, provider.steps, provider.site, provider.note};
        // The guide scrolls at a fixed width, so long steps don't have to fit the window's height.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedWidth(560);
        scroll->setWidget(new KassaProviderStepsView(steps));
        QPushButton* done =
            makeAppButton(QStringLiteral("Понятно"), toQString("kassa-howto-" + code + "-done"), AppButtonLook::filled);
        QPointer<QDialog> dialog(makeBrandedDialog(this, toQString("Как подключить: " + provider.title),
                                                   toQString("kassa-howto-" + code), scroll, {done}));
        connect(done, &QPushButton::clicked, dialog.data(), &QDialog::accept);
        static_cast<void>(runDialogUntilFinished(dialog));
        return;
    }
}

// Builds a card from the current state without changing it. The box has no parent yet; the layout
// it is added to takes it over.
QWidget* KassaConnectionsScreen::buildKassaConnectionCard(const KassaProvider& provider) {
    const AppColors& colors = currentAppColors();
    const std::string code = provider.code;
    const auto found = state_.connections.find(code);
    const std::optional<KassaConnection> connection =
        found != state_.connections.end() ? std::optional<KassaConnection>(found->second) : std::nullopt;
    const bool busy = state_.busy.count(code) != 0;
    auto* box = new QFrame;
    box->setObjectName(cardKey(code));
    // The rule names this one frame, so the background and the rounding don't spread to frames
    // inside it.
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }").arg(cardKey(code), colors.surface.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(line(toQString(provider.title), box, colors.text, 15, true));
    QLabel* state = line(toQString(kassaConnectionStateText(connection)), box, colors.textSecondary);
    state->setObjectName(cardKey(code, "-state"));
    column->addWidget(state);
    if (connection) {
        if (const std::string values = kassaConnectionValuesText(provider, *connection); !values.empty()) {
            QLabel* valuesLine = line(toQString(values), box, colors.textSecondary);
            valuesLine->setObjectName(cardKey(code, "-values"));
            column->addWidget(valuesLine);
        }
        if (const std::optional<std::string> check = kassaConnectionCheckText(*connection))
            column->addWidget(line(toQString(*check), box, colors.textSecondary));
    }
    if (const auto note = state_.notes.find(code); note != state_.notes.end()) {
        // The text buttons' colour: the fill colour reads too faint as small text.
        QLabel* noteLine = line(toQString(note->second), box, colors.primaryStrong);
        noteLine->setObjectName(cardKey(code, "-note"));
        column->addWidget(noteLine);
    }
    // The buttons wrap to another row rather than cut their texts in a
    // narrow card.
    auto* buttons = new WrapLayout(nullptr, 8);
    // The handlers capture this pointer and a copy of the code, never the `provider` reference,
    // which points into a list that a reload replaces.
    QPointer<KassaConnectionsScreen> self(this);
    {
        const bool organization = connection && connection->isOrganizationConnection();
        // Without an organization connection the button offers to connect, even if a connection of
        // another kind exists. With one, a single field reads as a key, two or more as data.
        const QString label = !organization                 ? QStringLiteral("Подключить")
                              : provider.fields.size() == 1 ? QStringLiteral("Изменить ключ")
                                                            : QStringLiteral("Изменить данные");
        QPushButton* keys = makeAppButton(label, cardKey(code, "-keys"), AppButtonLook::filled, box);
        keys->setEnabled(!busy);
        connect(keys, &QPushButton::clicked, this, [self, code] {
            if (!self.isNull()) static_cast<void>(self->openProviderConnectionDialog(code));
        });
        buttons->addWidget(keys);
    }
    if (!provider.steps.empty()) {
        QPushButton* howTo =
            makeAppButton(QStringLiteral("Как подключить"), cardKey(code, "-howto"), AppButtonLook::outlined, box);
        // This button isn't disabled while an action runs: the guide only reads the provider list.
        connect(howTo, &QPushButton::clicked, this, [self, code] {
            if (!self.isNull()) self->showKassaHowTo(code);
        });
        buttons->addWidget(howTo);
    }
    // Captures by reference because it is called only within this function. The click handler
    // inside outlives the call, so it captures by value.
    const auto actionButton = [&](const QString& text, const char* suffix, AppButtonLook look, const char* action) {
        QPushButton* button = makeAppButton(text, cardKey(code, suffix), look, box);
        button->setEnabled(!busy);
        const std::string name = action;
        connect(button, &QPushButton::clicked, this, [self, code, name] {
            if (!self.isNull()) static_cast<void>(self->runKassaConnectionAction(code, name));
        });
        buttons->addWidget(button);
    };
    // Checking needs just a working connection, while switching and deleting need an organization
    // connection. A connected one of another kind therefore gets the check button alone.
    if (connection && connection->connected)
        actionButton(QStringLiteral("Проверить"), "-check", AppButtonLook::tonal, "check");
    if (connection && connection->isOrganizationConnection()) {
        actionButton(connection->enabled ? QStringLiteral("Выключить") : QStringLiteral("Включить"), "-switch",
                     AppButtonLook::outlined, "switch");
        actionButton(provider.fields.size() == 1 ? QStringLiteral("Удалить ключ") : QStringLiteral("Удалить данные"),
                     "-remove", AppButtonLook::text, "remove");
    }
    column->addLayout(buttons);
    return box;
}

// Shows exactly one of three bodies, tested in this order: progress while loading, the error with
// a retry button, or the cards. The loading test comes first, so the progress bar wins if both are
// set.
void KassaConnectionsScreen::buildKassaConnectionsView() {
    const AppColors& colors = currentAppColors();
    // A rebuild is often started by a button inside the old body, whose click is still being
    // handled, so deleting it here would destroy the sender. Removing the parent takes it out of
    // the layout at once; deleteLater() frees it when control is back in the event loop.
    if (body_ != nullptr) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("kassa-connections-list"));
    content->setStyleSheet(QStringLiteral("QWidget#kassa-connections-list { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    // The scroll area takes ownership of the content, so deleting the body later removes the whole
    // list with it.
    scroll->setWidget(content);
    body_ = scroll;
    column_->addWidget(body_);
    if (state_.loading) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("kassa-connections-progress"));
        // An empty range makes the bar show activity without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(6);
        column->addWidget(progress);
        column->addStretch(1);
        return;
    }
    if (state_.failure) {
        QLabel* error = line(toQString("Подключения касс не получены: " + kassaErrorText(state_.failure) + "."),
                             content, colors.danger);
        error->setObjectName(QStringLiteral("kassa-connections-error"));
        column->addWidget(error);
        QPushButton* retry = makeAppButton(QStringLiteral("Повторить"), QStringLiteral("kassa-connections-retry"),
                                           AppButtonLook::tonal, content);
        QPointer<KassaConnectionsScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (!self.isNull()) static_cast<void>(self->reloadKassaConnections());
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
        column->addStretch(1);
        return;
    }
    column->addWidget(line(QStringLiteral("Касса работает с NURV через аккаунт своего провайдера. Данные аккаунта "
                                          "вводятся один раз и хранятся на сервере зашифрованными; ключи и пароли "
                                          "здесь не показываются. У каждой кассы — кнопка «Как подключить» с шагами. "
                                          "После подключения выберите кассу каждой точки в «Кассах точек»."),
                           content, colors.textSecondary));
    // Two passes over one list, registers at the point first. Providers A (cloud), B (point) and C
    // (cloud) appear as B, then A and C; within a group the list's order is kept.
    for (const bool cloud : {false, true}) {
        bool headed = false;
        for (const KassaProvider& provider : state_.providers) {
            if (provider.isCloud != cloud) continue;
            // The heading and its explanation are added with the first match, so a group without
            // providers leaves no heading behind.
            if (!headed) {
                headed = true;
                column->addWidget(line(cloud ? QStringLiteral("Облачные кассы") : QStringLiteral("Касса на точке"),
                                       content, colors.text, 16, true));
                column->addWidget(
                    line(cloud ? QStringLiteral("Касса в дата-центре провайдера: NURV отправляет ей чек, покупатель "
                                                "получает его на телефон или почту. Карту принимаете на банковском "
                                                "терминале и подтверждаете оплату в NURV. По закону такая касса — для "
                                                "расчётов на расстоянии; подробнее — в «Как подключить».")
                               : QStringLiteral("Стоит у стойки: NURV отправляет на неё оплату картой и чек, касса "
                                                "печатает его клиенту."),
                         content, colors.textSecondary));
            }
            column->addWidget(buildKassaConnectionCard(provider));
        }
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
}

// Returned without a parent, so the caller has to place or delete it; loading has already started
// by then.
QWidget* makeKassaConnectionsScreen(KassaConnectionsCatalog catalog) {
    return new KassaConnectionsScreen(std::move(catalog));
}

}  // namespace nurv
