#pragma once
// A scripted register and bank terminal behind the fake server: every
// /api/v3/kassa path is answered, each operation id walks through its list
// of (state, card status, receipt status) steps, one step per answer, and
// every call is recorded.

#include "core/base/json.h"
#include "support/fake_http_server.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

struct KassaScriptStep {
    std::string state;
    std::optional<std::string> cardStatus;
    std::optional<std::string> receiptStatus;
    std::optional<std::string> problem;
    std::optional<std::int64_t> fiscalDocument;
    bool cloud = false;
    bool cardExternal = false;
    bool withoutId = false;  // the answer names no operation_id
};

// One recorded call: its kind ("create", "refund", "poll", "cancel",
// "receipt", "receipt-dismiss", "payments", "shift"), the operation id it
// names and its JSON body (null without one).
struct KassaCall {
    std::string kind;
    std::string operationId;
    Json body;
};

class ScriptedKassaRegister {
public:
    explicit ScriptedKassaRegister(FakeHttpServer& server);

    // Steps of one operation id; ids without a script use the default.
    void script(const std::string& operationId, std::vector<KassaScriptStep> steps);
    void scriptDefault(std::vector<KassaScriptStep> steps) { defaultSteps_ = std::move(steps); }
    // Steps that follow a cancel, or a receipt request, of any operation.
    void scriptCancel(std::vector<KassaScriptStep> steps) { cancelSteps_ = std::move(steps); }
    void scriptReceipt(std::vector<KassaScriptStep> steps) { receiptSteps_ = std::move(steps); }
    // The next call of that kind gets this answer instead.
    void failNext(const std::string& kind, FakeResponse response) { failures_[kind].push_back(std::move(response)); }
    void setPayments(Json answer) { payments_ = std::move(answer); }
    void setShift(Json answer) { shift_ = std::move(answer); }

    const std::vector<KassaCall>& calls() const { return calls_; }
    std::size_t count(const std::string& kind) const;
    std::vector<std::string> kinds() const;

    static Json operationJson(const std::string& operationId, const KassaScriptStep& step, std::int64_t kopecks,
                              const std::string& kind);

private:
    FakeResponse answer(const RecordedRequest& request);
    FakeResponse next(const std::string& operationId);

    struct Walk {
        std::vector<KassaScriptStep> steps;
        std::size_t at = 0;
        std::int64_t kopecks = 0;
        std::string kind = "sale";
    };
    std::map<std::string, std::vector<KassaScriptStep>> scripts_;
    std::vector<KassaScriptStep> defaultSteps_;
    std::vector<KassaScriptStep> cancelSteps_;
    std::vector<KassaScriptStep> receiptSteps_;
    std::map<std::string, Walk> walks_;
    std::map<std::string, std::deque<FakeResponse>> failures_;
    Json payments_ = Json{{"payments", Json::array()}};
    Json shift_ = Json{{"shift", Json{{"state", "open"}, {"changed", true}}}};
    std::vector<KassaCall> calls_;
};

}  // namespace nurv::testing
