#include "support/scripted_kassa_register.h"

#include <utility>

namespace nurv::testing {

namespace {

const std::string kScriptedKassaOperations = "/api/v3/kassa/operations";

}  // namespace

ScriptedKassaRegister::ScriptedKassaRegister(FakeHttpServer& server) {
    server.setFallback([this](const RecordedRequest& request) { return answer(request); });
}

void ScriptedKassaRegister::script(const std::string& operationId, std::vector<KassaScriptStep> steps) {
    scripts_[operationId] = std::move(steps);
}

std::size_t ScriptedKassaRegister::count(const std::string& kind) const {
    std::size_t n = 0;
    for (const KassaCall& call : calls_) n += call.kind == kind ? 1 : 0;
    return n;
}

std::vector<std::string> ScriptedKassaRegister::kinds() const {
    std::vector<std::string> out;
    for (const KassaCall& call : calls_) out.push_back(call.kind);
    return out;
}

Json ScriptedKassaRegister::operationJson(const std::string& operationId, const KassaScriptStep& step,
                                          std::int64_t kopecks, const std::string& kind) {
    Json operation = Json::object();
    if (!step.withoutId) operation["operation_id"] = operationId;
    operation["kind"] = kind;
    operation["state"] = step.state;
    operation["amount_kopecks"] = kopecks;
    if (step.cardStatus) operation["card_status"] = *step.cardStatus;
    if (step.receiptStatus) operation["receipt_status"] = *step.receiptStatus;
    if (step.problem) operation["problem"] = *step.problem;
    if (step.fiscalDocument) operation["receipt"] = Json{{"fd", *step.fiscalDocument}};
    operation["cloud"] = step.cloud;
    operation["card_external"] = step.cardExternal;
    return Json{{"operation", operation}};
}

FakeResponse ScriptedKassaRegister::next(const std::string& operationId) {
    Walk& walk = walks_[operationId];
    if (walk.steps.empty())
        return FakeResponse::json(404, Json{{"detail", {{"code", "not_found"}, {"message", "Нет операции."}}}});
    const KassaScriptStep& step = walk.steps[std::min(walk.at, walk.steps.size() - 1)];
    if (walk.at < walk.steps.size()) ++walk.at;
    return FakeResponse::json(200, operationJson(operationId, step, walk.kopecks, walk.kind));
}

FakeResponse ScriptedKassaRegister::answer(const RecordedRequest& request) {
    KassaCall call;
    const std::string& path = request.path;
    if (!request.body.isEmpty()) call.body = request.json();
    if (path == kScriptedKassaOperations && request.method == "POST") {
        call.kind = "create";
    } else if (path == "/api/v3/kassa/refunds" && request.method == "POST") {
        call.kind = "refund";
    } else if (path == "/api/v3/kassa/payments") {
        call.kind = "payments";
    } else if (path == "/api/v3/kassa/shift") {
        call.kind = "shift";
    } else if (path.rfind(kScriptedKassaOperations + "/", 0) == 0) {
        const std::string rest = path.substr(kScriptedKassaOperations.size() + 1);
        const std::size_t slash = rest.find('/');
        call.operationId = rest.substr(0, slash);
        call.kind = slash == std::string::npos ? "poll" : rest.substr(slash + 1);
    } else {
        return FakeResponse::json(404, Json::object());
    }
    if ((call.kind == "create" || call.kind == "refund") && call.body.is_object()) {
        call.operationId = call.body.value("operation_id", "");
    }
    calls_.push_back(call);
    if (auto failure = failures_.find(call.kind); failure != failures_.end() && !failure->second.empty()) {
        FakeResponse response = std::move(failure->second.front());
        failure->second.pop_front();
        return response;
    }
    if (call.kind == "payments") return FakeResponse::json(200, payments_);
    if (call.kind == "shift") return FakeResponse::json(200, shift_);
    if (call.kind == "create" || call.kind == "refund") {
        Walk& walk = walks_[call.operationId];
        // A repeated create with the same id answers the operation as it is.
        if (walk.steps.empty()) {
            const auto scripted = scripts_.find(call.operationId);
            walk.steps = scripted != scripts_.end() ? scripted->second : defaultSteps_;
            walk.kopecks = call.body.value("amount_kopecks", std::int64_t{0});
            walk.kind = call.kind == "refund" ? "refund" : "sale";
        }
        return next(call.operationId);
    }
    Walk& walk = walks_[call.operationId];
    if (call.kind == "cancel" && !cancelSteps_.empty()) {
        walk.steps = cancelSteps_;
        walk.at = 0;
    } else if (call.kind == "receipt" && !receiptSteps_.empty()) {
        walk.steps = receiptSteps_;
        walk.at = 0;
    } else if (call.kind == "receipt-dismiss") {
        walk.steps = {KassaScriptStep{"receipt_dismissed"}};
        walk.at = 0;
    } else if (walk.steps.empty()) {
        const auto scripted = scripts_.find(call.operationId);
        walk.steps = scripted != scripts_.end() ? scripted->second : defaultSteps_;
    }
    return next(call.operationId);
}

}  // namespace nurv::testing
