#pragma once
// The register tests' fixture: the fake server with the scripted register
// behind it, an API client on the fake clock and a register client with a
// fixed access token.

#include "core/async/async_completion.h"
#include "core/net/api_client.h"
#include "fiscal/api/kassa_api_client.h"
#include "fiscal/card/terminal_payment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/scripted_kassa_register.h"

namespace nurv::testing {

inline QCoro::Task<std::string> fiscalTestToken() { co_return std::string("token-kassa"); }

inline const std::string kFiscalOperationId = "0a0a0a0a-0000-4000-8000-000000000001";

// Runs the terminal payment dialog's session without a window until it
// ends; `settled` is called on every change once the start has been
// answered and may press the dialog's buttons.
inline QCoro::Task<KassaCardResult> runTerminalSessionHeadless(TerminalPaymentDialog config, Clock& clock,
                                                               std::function<void(TerminalPaymentSession&)> settled) {
    auto session = std::make_shared<TerminalPaymentSession>(std::move(config), clock);
    Completion<KassaCardResult> closed;
    session->onClosed = [closed](const KassaCardResult& result) mutable { closed.setValue(result); };
    TerminalPaymentSession* raw = session.get();
    session->onChanged = [raw, settled] {
        if (!raw->state().starting && settled) settled(*raw);
    };
    session->initTerminalPaymentDialog();
    co_return co_await closed;
}

class FiscalFixture : public ::testing::Test {
protected:
    FiscalFixture() {
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        client = std::make_shared<KassaApiClient>(*api, fiscalTestToken);
    }

    template <typename T>
    T run(QCoro::Task<T> task) {
        return runTask(std::move(task));
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    ScriptedKassaRegister kassa{server};
    std::unique_ptr<ApiClient> api;
    std::shared_ptr<KassaApiClient> client;
};

}  // namespace nurv::testing
