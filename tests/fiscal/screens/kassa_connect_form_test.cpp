// The register connection form's error line never shows an entered key, in
// whatever escaping the server's answer quoted it; a form closed while its
// save is out asks no check when the answer comes.

#include "fiscal/screens/kassa_connect_form.h"

#include "cash/shifts/register/kassa_shift_answer.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/errors/person_error_text.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/secret_spellings.h"

namespace nurv {
namespace {

// The co_return is never reached, but it makes this function a coroutine: the throw is then stored
// in the task and surfaces where the form awaits it. Without it the exception would leave the call
// itself. The text is taken by value so that the coroutine owns its copy.
QCoro::Task<KassaConnection> refuseWith(std::string echo) {
    throw KassaServerError(echo);
    co_return KassaConnection{};
}

// Stands for a check that succeeded, so a form that did ask for one would get a usable answer and
// the call count would be what gives it away.
QCoro::Task<KassaConnectionCheck> passedCheck() { co_return readKassaConnectionCheck(Json{{"check", {{"ok", true}}}}); }

TEST(KassaConnectFormTest, AnEnteredKeyIsRedactedInEveryEscapingOfTheFailure) {
    // The slash and the quote are characters JSON writers may spell in more than one way; the Zq9
    // after them needs no escaping and serves as a tail to search for.
    const std::string key = "sk/live\"Zq9";
    std::vector<std::string> echoes{
        "ключ sk/live\"Zq9 отклонён",
        R"(body {"api_key":"sk\/live\"Zq9"})",
        R"(body {"api_key":"sk/live\"Zq9"})",
        R"(body {"api_key":"\u0073k\/live\u0022Zq9"})",
    };
    // Every spelling at two levels: a body quoted inside the server's own.
    for (const std::string& spelling : testing::spellingsAtTwoLevels(key))
        echoes.push_back(R"(body {"detail":"{\"api_key\":\")" + spelling + R"(\"}"})");
    for (const std::string& echo : echoes) {
        SCOPED_TRACE(echo);
        KassaOrganizationFormState state;
        state.provider.code = "cloud";
        KassaProviderField secret;
        secret.name = "api_key";
        secret.title = "API-ключ";
        KassaProviderField login;
        login.name = "login";
        login.secret = false;
        state.provider.fields = {secret, login};
        KassaConnectionsCatalog catalog;
        catalog.saveKassaConnection = [echo](std::string, std::map<std::string, std::string>, bool, std::int64_t) {
            return refuseWith(echo);
        };
        // Declared before the form that receives their addresses, so the form is destroyed first.
        QPushButton save;
        QPushButton cancel;
        std::unique_ptr<KassaConnectForm> form(buildKassaConnectForm(state, catalog, &save, &cancel, 900));
        // The blanks around the key are deliberate: the echoes quote it without them, so redaction
        // has to work from the trimmed value, not from the raw field text.
        form->setFieldText("api_key", "  " + key + " ");
        form->setFieldText("login", "kassa-admin");
        // A failed save ends the task with an empty optional rather than an exception; the reason
        // is read from the form's state.
        EXPECT_FALSE(testing::runTask(form->saveAndCheckKassaConnection()).has_value());
        const std::string error = form->state().error.value_or("");
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind("Не сохранено: ", 0), 0u) << error;
        for (const std::string& spelling : testing::spellingsAtTwoLevels(key))
            EXPECT_EQ(error.find(spelling), std::string::npos) << error;
        // Catches a partial redaction: if only the part up to the quote were replaced, no full
        // spelling would be found above, yet the tail would still show.
        EXPECT_EQ(error.find("Zq9"), std::string::npos) << error;
        // The marker proves the server's text was kept and cleaned; an error line that merely
        // dropped it would pass the searches above.
        EXPECT_NE(error.find("<redacted>"), std::string::npos) << error;
    }
}

// Takes an exception_ptr so that one helper can fail with a different exception type for each
// case. As in refuseWith, the unreachable co_return is what makes it a coroutine.
QCoro::Task<KassaConnection> failWith(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return KassaConnection{};
}

// A failure that is not the server's refusal is told by its kind; only a
// lost connection says so.
TEST(KassaConnectFormTest, AFailureIsToldByItsKind) {
    const struct {
        std::exception_ptr failure;
        std::string shown;
    } cases[] = {
        {std::make_exception_ptr(ResponseTooLargeError()),
         "Не сохранено: Ответ сервера слишком велик; операция не выполнена."},
        {std::make_exception_ptr(HttpSocketError("Connection refused")), "Не сохранено: нет связи с сервером."},
        {std::make_exception_ptr(DeadlineExceededError()),
         "Не сохранено: Сервер не ответил вовремя. Повторите попытку."},
    };
    for (const auto& c : cases) {
        KassaOrganizationFormState state;
        state.provider.code = "cloud";
        KassaProviderField login;
        login.name = "login";
        login.secret = false;
        state.provider.fields = {login};
        KassaConnectionsCatalog catalog;
        catalog.saveKassaConnection = [failure = c.failure](std::string, std::map<std::string, std::string>, bool,
                                                            std::int64_t) { return failWith(failure); };
        QPushButton save;
        QPushButton cancel;
        std::unique_ptr<KassaConnectForm> form(buildKassaConnectForm(state, catalog, &save, &cancel, 900));
        form->setFieldText("login", "kassa-admin");
        EXPECT_FALSE(testing::runTask(form->saveAndCheckKassaConnection()).has_value());
        // Compared whole, so technical detail such as "Connection refused" leaking into the line
        // would fail the case.
        EXPECT_EQ(form->state().error.value_or(""), c.shown);
    }
}

// The server refuses the key with a message that quotes a JSON text and
// echoes the key cut short: the error line reads it as text, without the
// escapes, and without the key's beginning.
TEST(KassaConnectFormTest, TheServersMessageReadsAsTextWithoutTheKeysBeginning) {
    const std::string key = "sk_live_Zq9Xw2Lm7Pq4";
    // The first 12 of the key's 20 characters, sk_live_Zq9X, followed by an ellipsis. A search for
    // the whole key would not find this, so its beginning has to be recognised by itself.
    const std::string message = "Ключ не подходит: \"{\\\"plain\\\":\\\"" + key.substr(0, 12) + "…\\\"}\"";
    // The message already holds \" sequences, and dump() escapes their backslashes and quotes once
    // more, so the form receives two levels of escaping.
    const Json body{{"detail", {{"code", "bad_key"}, {"message", message}}}};
    KassaOrganizationFormState state;
    state.provider.code = "cloud";
    KassaProviderField secret;
    secret.name = "api_key";
    secret.title = "API-ключ";
    state.provider.fields = {secret};
    KassaConnectionsCatalog catalog;
    // Capturing the body by reference is fine here because runTask finishes the save before the
    // test's locals go away.
    catalog.saveKassaConnection = [&body](std::string, std::map<std::string, std::string>, bool, std::int64_t) {
        return failWith(std::make_exception_ptr(ApiHttpError(422, body.dump())));
    };
    QPushButton save;
    QPushButton cancel;
    std::unique_ptr<KassaConnectForm> form(buildKassaConnectForm(state, catalog, &save, &cancel, 900));
    form->setFieldText("api_key", key);
    EXPECT_FALSE(testing::runTask(form->saveAndCheckKassaConnection()).has_value());
    // Both levels of escaping are gone, the key's beginning has become the marker while the
    // ellipsis after it stays, and the line ends with a full stop the message did not have.
    EXPECT_EQ(form->state().error.value_or(""), "Не сохранено: Ключ не подходит: \"{\"plain\":\"<redacted>…\"}\".");
}

TEST(KassaConnectFormTest, AFormClosedWhileItsSaveIsOutAsksNoCheck) {
    KassaOrganizationFormState state;
    state.provider.code = "cloud";
    KassaProviderField login;
    login.name = "login";
    login.secret = false;
    state.provider.fields = {login};
    Completion<KassaConnection> saved;
    int checks = 0;
    KassaConnectionsCatalog catalog;
    // The lambda holds a copy of the completion, and the test relies on that copy being woken by
    // setValue on the original.
    catalog.saveKassaConnection = [saved](std::string, std::map<std::string, std::string>, bool, std::int64_t) {
        return saved.wait();
    };
    catalog.checkKassaConnection = [&checks](std::string) {
        ++checks;
        return passedCheck();
    };
    QPushButton save;
    QPushButton cancel;
    std::unique_ptr<KassaConnectForm> form(buildKassaConnectForm(state, catalog, &save, &cancel, 900));
    form->setFieldText("login", "kassa-admin");
    // The save is now waiting on the completion, which has no value yet.
    testing::StartedTask<std::optional<KassaConnectionCheck>> task(form->saveAndCheckKassaConnection());
    // The order matters: the form must go before the answer arrives. With the two swapped, the
    // form could still be alive when the save resumes, and the test would no longer cover a closed
    // form.
    form.reset();
    saved.setValue(KassaConnection{});
    // Fatal on failure, because the result below may be read only once the task has finished.
    ASSERT_TRUE(testing::spinUntil([&task] { return task.done(); }));
    // The save itself succeeded, yet the result is empty, since no check was made on behalf of the
    // closed form.
    EXPECT_FALSE(task.result().has_value());
    EXPECT_EQ(checks, 0);
}

}  // namespace
}  // namespace nurv
