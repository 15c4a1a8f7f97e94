/*
 * Issues a repair to its client and takes the money due with it. issueRepair asks the questions,
 * settles which payment label counts and fixes the operation's identity, then hands a job to
 * issueNextRepair, or a shorter one to issueLegacyRepair when the next backend is off. The next
 * path charges the card, stores the issue, asks for a cash receipt, reloads and then acknowledges
 * the stored intent. An intent left unacknowledged makes guardRepairReissue stop the next attempt.
 * A failed store reverses the card charge, while failures after it are reported without calling
 * the issue undone.
 */
#include "repairs/screens/actions/repair_issue_actions.h"

#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/payment_methods.h"
#include "repairs/operations/legacy/legacy_repair_status.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <exception>
#include <memory>
#include <regex>

namespace nurv {

namespace {

constexpr const char* kIssueTitle = "Ремонт не выдан";
constexpr const char* kCardRefused = "Оплата картой не прошла — ремонт не выдан.";
constexpr const char* kIssuedDebtNotPaidTitle = "Ремонт выдан, долг клиента не погашен";
constexpr const char* kDebtFromBalanceRefused =
    "Долг клиента нельзя погасить с баланса. Выберите наличные, карту или перевод.";

// Accepts small letters only, with a version digit from 1 to 5 and a variant digit of 8, 9, a or
// b. Callers trim and lower the text first, otherwise an id in capitals would be refused.
bool isVersionedUuid(const std::string& text) {
    // Static, so the expression is compiled on the first call and reused afterwards.
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

// Words of the split are compared trimmed and lowered, while `method` must already be in that
// form. A method the split doesn't name gives the default amount, and of two entries for one
// method the later wins rather than being added.
Money splitShare(const RepairPaymentSplit& split, const char* method) {
    Money amount;
    for (const auto& [word, value] : split) {
        if (toLowerText(trimText(word)) == method) amount = value;
    }
    return amount;
}

RentalKassaPaymentRequest repairKassaRequest(const std::string& method, const std::string& repairId, Money amount) {
    RentalKassaPaymentRequest request;
    request.method = method;
    request.purpose = "repair";
    request.subjectId = repairId;
    request.subjectKind = "repair";
    request.title = method == "card" ? "Оплата ремонта картой" : "Оплата ремонта";
    request.amount = amount;
    return request;
}

// The card share through the terminal; none when no card step ran, an
// empty text when it was paid outside the register.
QCoro::Task<std::optional<std::string>> takeCardShare(RentalRegisterPort& port,
                                                      const std::optional<KassaBinding>& binding,
                                                      const std::string& repairId, Money amount) {
    // Without a register at the point, or with nothing to charge, the terminal is skipped and the
    // issue still goes ahead.
    if (!binding || !amount.isPositive()) co_return std::nullopt;
    std::optional<std::string> operation =
        co_await port.payByCardThroughKassa(*binding, repairKassaRequest("card", repairId, amount));
    // An absent operation from the terminal means refusal, unlike the absent one returned above.
    // It has to throw, or the issue would be stored with the card share unpaid.
    if (!operation) throw StateError(kCardRefused);
    co_return operation;
}

// Amount and client are filled in even when the debt is not to be settled, so `collect` must be
// tested before either is used.
struct RepairDebtAtIssue {
    Money amount;
    std::string clientId;
    bool collect = false;
};

// The legacy path takes no split, no register payment and no client debt. The write comes first,
// so when it throws the selection stays and no refresh or success notice follows.
QCoro::Task<void> issueLegacyRepair(RepairShell* shell, RepairRecord repair, std::optional<Instant> issueDate,
                                    std::string label) {
    legacyIssueRepair(shell->mainDatabase(), shell->shellClock(), shell->legacyDeviceId(),
                      shell->repairEmployee(repair), issueDate, label, repair);
    shell->markProtectedActionApplied();
    shell->selectRepair(std::nullopt);
    co_await refreshAfterCommit(shell, "repair_issue_legacy", "Закрытие ремонта поставлено в очередь");
}

// The guarded body of a next-generation issue; its values are copied into
// the coroutine's own frame.
struct RepairIssueJob {
    RepairRecord repair;
    // May still be absent here; issueNextRepair refuses that inside the busy action.
    std::optional<RentalPoint> point;
    // The label after issueRepair has settled it: for a repair already paid this is the stored
    // payment type, not the caller's choice.
    std::string paymentLabel;
    std::optional<RepairPaymentSplit> split;
    std::optional<std::string> reason;
    RepairIssueIdentity issueIdentity;
    RepairDebtAtIssue debt;
};

// The job is taken as a shared pointer by value, so the coroutine frame keeps it alive and the
// references below stay valid across every co_await.
QCoro::Task<void> issueNextRepair(RepairShell* shell, std::shared_ptr<const RepairIssueJob> job) {
    const RepairRecord& repair = job->repair;
    const std::optional<RentalPoint>& point = job->point;
    const std::string& paymentLabel = job->paymentLabel;
    const std::optional<RepairPaymentSplit>& split = job->split;
    const std::optional<std::string>& reason = job->reason;
    const RepairIssueIdentity& issueIdentity = job->issueIdentity;
    const RepairDebtAtIssue& debt = job->debt;
    const std::optional<EmployeeRecord> employee = shell->repairEmployee(repair);
    // Point and master are checked before the register is touched, so a missing one costs no
    // charge. The lambdas below dereference both without another test and rely on these throws.
    if (!point) throw StateError("Не определена точка ремонта.");
    if (!employee || trimText(employee->local_ref.value_or("")).empty()) {
        throw StateError("Выберите ответственного мастера ремонта.");
    }
    // A debt paid by card goes through the terminal in one charge with the
    // repair and is written in the issue's transaction: the books split the
    // one charge, and a failed charge or issue leaves neither booked.
    const bool debtByCard = debt.collect && kassaMethodFromPaymentLabel(paymentLabel) == "card";
    // Serves both ways of settling the debt: inside the issue for a card, as a separate payment
    // afterwards for other methods. The shift is looked up when this is called, not when the job
    // was made.
    const auto debtPaymentOf = [&](const std::string& issueOperationId) {
        return RepairDebtPayment{debt.clientId, debt.amount,
                                 paymentLabel,  issueOperationId,
                                 *employee,     issueIdentity.occurredAt,
                                 *point,        shell->usableShiftAtPoint(*point)};
    };
    // Captures by reference, which holds because this frame stays suspended in the co_await below
    // until the call has been made. runRepairIssueWithKassa runs it after the card charge, so the
    // shift and login are read at that moment.
    std::function<ConfirmedRepairIssue()> issue = [&] {
        return runRepairIssueForIdentity(
            issueIdentity, [&](const std::string& operationId, std::int64_t revision, const Instant& at) {
                RepairIssueInputs inputs;
                inputs.login = shell->loginRecord();
                inputs.auditReason = reason;
                inputs.master = *employee;
                inputs.expectedRevision = revision;
                inputs.occurredAt = at;
                inputs.operationId = operationId;
                inputs.paymentLabel = paymentLabel;
                inputs.point = *point;
                inputs.repair = repair;
                inputs.shift = shell->usableShiftAtPoint(*point);
                inputs.paymentSplit = split;
                if (debtByCard) {
                    inputs.debtPayment = repairDebtPaymentInputs(shell->loginRecord(), debtPaymentOf(operationId));
                }
                return buildRepairIssueCommand(shell->operationStore(), inputs);
            });
    };
    const Money cardDebt = debtByCard ? debt.amount : Money();
    // Returns once the issue is stored, or throws with the card charge already given to reversal.
    // Everything below may therefore assume that the repair is issued.
    const ConfirmedRepairIssue confirmed =
        co_await runRepairIssueWithKassa(shell, paymentLabel, *point, repair, split, std::move(issue), cardDebt);
    shell->markProtectedActionApplied();
    std::string debtFailure;
    // A debt in cash or by transfer is recorded only now, because it names the issue operation it
    // depends on. Its failure is kept as text and not thrown: a throw would skip the reload and
    // acknowledgement of an issue that stands.
    if (debt.collect && !debtByCard) {
        try {
            // A named local: aggregate temporaries inside co_await are miscompiled by GCC.
            RepairDebtPayment payment = debtPaymentOf(confirmed.result.operationId);
            co_await shell->recordClientDebtPayment(std::move(payment));
        } catch (const std::exception& error) {
            debtFailure = personRefusalShown(error, "repair_issue:debt_payment failed:", repairLog(shell));
        }
    }
    shell->selectRepair(std::nullopt);
    // A failed reload changes just the wording of the notice; the issue is already saved, so the
    // error goes to the debug log and the steps go on.
    bool reloaded = true;
    try {
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        reloaded = false;
        shell->appendDebugLog(std::string("repair_issue:post_commit_refresh error=") + error.what());
    }
    if (shell->viewMounted()) {
        shell->setStatusNotice(reloaded ? "Выдача ремонта сохранена и поставлена в очередь"
                                        : "Выдача ремонта сохранена. Обновление данных повторится позже.");
    }
    // Must follow the success notice, since acknowledging means the user has been shown the
    // result. The debt error comes last, so it doesn't hold the acknowledgement back.
    co_await acknowledgeRepairIssueAfterSuccess(shell, confirmed.result);
    // The issue is stored; only the debt line is missing, which its own
    // title says (the action's "Ремонт не выдан" would be untrue).
    if (!debtFailure.empty()) {
        shell->showOperationError(kIssuedDebtNotPaidTitle, "Погашение долга клиента не записано: " + debtFailure);
    }
}

}  // namespace

std::optional<std::string> kassaMethodFromPaymentLabel(const std::string& label) {
    const std::string t = toLowerText(trimText(label));
    // Card is tested first, so a label holding both "карт" and "налич" counts as card.
    if (t == "card" || t.find("карт") != std::string::npos) return "card";
    // "безналичный" contains "налич", hence the second test: without it a cashless payment would
    // be taken as cash and get a cash receipt. A label such as "перевод" matches neither branch
    // and gives none.
    if (t == "cash" || (t.find("налич") != std::string::npos && t.find("безнал") == std::string::npos)) return "cash";
    return std::nullopt;
}

// Both ids are stored trimmed and lowered, and the time in UTC, so later comparisons see one form.
// The error texts quote the id as it was passed in, not the normalised one.
RepairIssueIdentity buildRepairIssueIdentity(std::int64_t expectedRevision, const Instant& occurredAt,
                                             const std::string& operationId, const std::string& repairId) {
    const std::string operation = toLowerText(trimText(operationId));
    if (!isVersionedUuid(operation)) throw ArgumentError("operationId: Expected UUID (" + operationId + ")");
    const std::string repair = toLowerText(trimText(repairId));
    if (!isVersionedUuid(repair)) throw ArgumentError("repairId: Expected UUID (" + repairId + ")");
    // Revision 1 is the lowest accepted; 0, the default of the struct's field, is refused.
    if (expectedRevision <= 0) {
        throw ArgumentError("expectedRevision: Expected a positive aggregate revision (" +
                            std::to_string(expectedRevision) + ")");
    }
    return RepairIssueIdentity{operation, repair, expectedRevision, occurredAt.toUtc()};
}

RepairIssueIdentity newRepairIssueIdentity(std::int64_t expectedRevision, const Instant& occurredAt,
                                           const std::string& repairId) {
    // A new operation id is made on each call, so this is called once per issue and the result
    // carried along; a second call would describe a different operation.
    return buildRepairIssueIdentity(expectedRevision, occurredAt, generateUuidV4(), repairId);
}

// Hands the fixed identity to the call and compares the ids in the answer exactly with the
// normalised ones. A mismatch throws within the register step's guarded call, so it takes the same
// path as a refused issue.
ConfirmedRepairIssue runRepairIssueForIdentity(const RepairIssueIdentity& identity, const RepairIssueCall& call) {
    RepairIssueResult result = call(identity.operationId, identity.expectedRevision, identity.occurredAt);
    if (result.operationId != identity.operationId || result.repairId != identity.repairId) {
        throw StateError("Repair issue repository returned another immutable identity.");
    }
    return ConfirmedRepairIssue{std::move(result)};
}

// Builds one cash entry for the whole debt. In the card case the result travels inside the issue
// command, so `dependsOnOperationId` is then the id of that same issue.
ClientDebtPaymentInputs repairDebtPaymentInputs(const LoginRecord* login, const RepairDebtPayment& payment) {
    ClientDebtPaymentInputs inputs;
    inputs.login = login;
    inputs.lines = {CashEntryDraft{std::nullopt, payment.amount, payment.paymentLabel, "Погашение долга клиента",
                                   "Погашение долга при выдаче ремонта"}};
    inputs.clientId = payment.clientId;
    inputs.comment = "Погашение долга при выдаче ремонта";
    inputs.dependsOnOperationId = payment.dependsOnOperationId;
    inputs.employee = payment.employee;
    inputs.occurredAt = payment.occurredAt;
    inputs.point = payment.point;
    inputs.shift = payment.shift;
    return inputs;
}

QCoro::Task<ConfirmedRepairIssue> runRepairIssueWithKassa(RepairShell* shell, std::string label, RentalPoint point,
                                                          RepairRecord repair, std::optional<RepairPaymentSplit> split,
                                                          std::function<ConfirmedRepairIssue()> issue, Money cardDebt) {
    RentalRegisterPort& port = shell->registerPort();
    const std::string repairId = trimText(repair.local_repair_id.value_or(""));
    Money cardAmount;
    Money cashAmount;
    std::optional<std::string> method;
    if (split) {
        cardAmount = splitShare(*split, "card");
        cashAmount = splitShare(*split, "cash");
    } else {
        // Without a split the whole remainder goes to one method: price 5000 with 2000 paid leaves
        // 3000 for card or cash. A warranty repair, a zero or negative remainder, or a label the
        // register doesn't know leaves both amounts at nothing.
        const Money outstanding = repair.price - repair.paid_amount;
        if (!isWarrantyRepair(repair) && outstanding.isPositive()) method = kassaMethodFromPaymentLabel(label);
        if (method == "card") cardAmount = outstanding;
        if (method == "cash") cashAmount = outstanding;
    }
    // Added after the shares are worked out, so the debt joins the same charge: a card share of
    // 3000 and a debt of 700 make one charge of 3700. A repair with nothing due can still be
    // charged for the debt alone.
    cardAmount += cardDebt;
    std::optional<KassaBinding> binding;
    // The register is looked up only when there is a repair id to name and an amount to take;
    // otherwise the binding stays absent and the card step is skipped.
    if (!repairId.empty() && (cardAmount.isPositive() || cashAmount.isPositive()))
        binding = port.findKassaBindingForPoint(point);

    // Has to come before the issue: a refused card throws here, while nothing is stored yet.
    const std::optional<std::string> cardOperation = co_await takeCardShare(port, binding, repairId, cardAmount);
    // C++ doesn't allow co_await inside a catch handler, so the exception is carried out of it,
    // the charge is reversed, and then the same exception is thrown on to the caller.
    std::exception_ptr failure;
    ConfirmedRepairIssue confirmed;
    try {
        confirmed = issue();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Called with an absent operation too, when no card step ran.
        co_await port.reverseCardPaymentAfterFailure(cardOperation);
        std::rethrow_exception(failure);
    }
    if (cardOperation && !cardOperation->empty()) port.showKassaOperationStatus(*cardOperation);
    // A card paid outside the register (an empty id) asks for no receipt; a
    // split still prints its cash share.
    const bool cashReceipt = split ? shell->viewMounted() : !cardOperation;
    // Example: a split of 1000 by card and 500 in cash asks for a receipt of 500 after the card
    // charge, as long as the view is still there.
    if (cashReceipt && cashAmount.isPositive()) {
        if (const std::optional<std::string> cash =
                port.buildKassaCashPayment(binding, repairKassaRequest("cash", repairId, cashAmount))) {
            port.showKassaOperationStatus(*cash);
        }
    }
    co_return confirmed;
}

// Binds the shell's reload, notice and log to the shared helper. The qualified call picks the
// overload that takes PostCommitRefreshSteps, so this doesn't call itself. The lambdas hold a bare
// pointer, so the shell must outlive the refresh.
QCoro::Task<void> refreshAfterCommit(RepairShell* shell, std::string tag, std::string message) {
    PostCommitRefreshSteps steps;
    steps.reload = [shell] { return shell->reloadWorkspaceData(); };
    steps.notice = [shell](const std::string& text) { shell->setStatusNotice(text); };
    steps.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    co_await nurv::refreshAfterCommit(std::move(steps), std::move(tag), std::move(message));
}

// The empty repair id asks for the intents of all repairs.
QCoro::Task<bool> ensureNoUnacknowledgedRepairIssue(RepairShell* shell) { return guardRepairReissue(shell, {}); }

QCoro::Task<bool> guardRepairReissue(RepairShell* shell, std::string repairId) {
    // Intents belong to the next backend; the legacy path passes unchecked.
    if (!shell->nextBackend()) co_return true;
    // One recovery dialog at a time: while it is open, or once the view is gone, the answer is no.
    if (shell->repairIssueRecoveryOpen() || !shell->viewMounted()) co_return false;
    std::vector<RepairIssueIntentRecord> intents;
    try {
        // If the intents can't be read, an earlier issue can't be ruled out, so the error blocks
        // the issue instead of letting it through.
        intents = listRepairIssueIntents(shell->operationStore(), repairId);
    } catch (const std::exception& error) {
        if (shell->viewMounted()) {
            shell->setStatusNotice(
                std::string("Не удалось проверить предыдущую выдачу ремонта. Повторная выдача заблокирована: ") +
                personRefusalShown(error, "repair_issue:intents_read failed:", repairLog(shell)));
        }
        co_return false;
    }
    if (intents.empty()) co_return true;
    if (!shell->viewMounted()) co_return false;
    // Set before the first suspension, so a second call arriving while the dialog waits is turned
    // away above. The flag is cleared below on success and failure alike; left set, it would block
    // later issues.
    shell->repairIssueRecoveryOpen() = true;
    std::exception_ptr failure;
    try {
        const SavedOperationAnswer answer = co_await shell->showRepairIssueRecovery(intents);
        if (!shell->viewMounted()) {
            // Nothing more to show.
        } else if (answer == SavedOperationAnswer::history) {
            co_await shell->showRepairIssueHistory(intents);
        } else if (answer == SavedOperationAnswer::acknowledge) {
            co_await shell->waitForNextFrame();
            std::string refusal;
            // Stops at the first intent that can't be acknowledged. Those before it stay
            // acknowledged, and the next attempt finds the rest.
            for (const RepairIssueIntentRecord& intent : intents) {
                try {
                    acknowledgeRepairIssueIntent(shell->operationStore(), intent.operationId);
                } catch (const std::exception& error) {
                    refusal = personRefusalShown(error, "repair_issue:acknowledge_recovery failed:", repairLog(shell));
                    break;
                }
            }
            if (!refusal.empty()) {
                if (shell->viewMounted()) {
                    shell->setStatusNotice(
                        "Выдача сохранена, но подтверждение просмотра не записано. Повторная выдача заблокирована: " +
                        refusal);
                }
            } else if (shell->viewMounted()) {
                shell->setStatusNotice(
                    "Просмотр предыдущей выдачи подтверждён. Для новой выдачи нажмите «Выдать» ещё раз.");
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    shell->repairIssueRecoveryOpen() = false;
    if (failure) std::rethrow_exception(failure);
    // False even after a successful acknowledgement: the user has to start the new issue again,
    // knowing about the earlier one.
    co_return false;
}

QCoro::Task<void> acknowledgeRepairIssueAfterSuccess(RepairShell* shell, RepairIssueResult result) {
    // With the view gone nobody saw the notice, so the intent is left unacknowledged and
    // guardRepairReissue will ask about it later.
    if (!shell->viewMounted()) co_return;
    // Lets the notice set just before be drawn first.
    co_await shell->waitForNextFrame();
    try {
        // A failure here is logged and not thrown, because the issue is already stored; its cost
        // is one more question before a re-issue.
        acknowledgeRepairIssueIntent(shell->operationStore(), result.operationId);
    } catch (const std::exception& error) {
        shell->appendDebugLog("repair_issue:acknowledge_after_success operation_id=" + result.operationId +
                              " error=" + error.what());
        if (shell->viewMounted()) {
            shell->setStatusNotice(
                "Выдача ремонта сохранена. Подтверждение просмотра будет запрошено перед повторной выдачей.");
        }
    }
}

QCoro::Task<void> issueRepair(RepairShell* shell, RepairRecord repair, std::optional<Instant> issueDate,
                              std::string paymentLabel, std::optional<RepairPaymentSplit> split) {
    // Kept before the label is replaced below, since the legacy path is given the caller's own
    // choice.
    const std::string callerLabel = paymentLabel;
    // A paid repair has nothing left to divide, so the stored payment type replaces the chosen
    // label and the split is dropped. That label then also decides how a client debt is settled.
    if (isPaidPaymentStatus(repair.payment_status)) {
        paymentLabel = normalizePaymentMethodLabel(repair.payment_type);
        split.reset();
    }
    const bool next = shell->nextBackend();
    const std::optional<RentalPoint> point = shell->repairPoint(repair);
    if (!co_await shell->requireOpenShiftForAction(point, "выдать ремонт")) co_return;
    const std::optional<ClientRecord> client = shell->findRepairClient(repair);
    const Money debt = client ? client->debt_balance : Money();
    const std::string clientId = client ? trimText(client->local_client_id.value_or("")) : std::string();
    // Debt is collected on the next backend only, and needs a client with an id and the right to
    // record it. If one of these is missing, the issue goes on and leaves the debt alone.
    const bool collectDebt = next && debt.isPositive() && !clientId.empty() && shell->canRecordClientDebtPayment();
    // A debt cannot be repaid from the balance it is owed to: refused before
    // anything is issued.
    if (collectDebt && paymentMethodLabel(paymentLabel) == "Баланс") {
        shell->showOperationError(kIssueTitle, kDebtFromBalanceRefused);
        co_return;
    }
    // Declining ends the whole issue, not just the debt part; nothing has been charged or stored
    // yet.
    if (collectDebt && !co_await shell->confirmDebtRepaymentAtIssue(repair, *client, paymentLabel)) co_return;
    std::optional<std::string> reason;
    const bool reopened = next && isReopenedRepair(repair);
    if (reopened) {
        reason = co_await shell->promptTextInputFromWorkspace(
            "Этот ремонт возвращали в работу. Укажи причину повторной выдачи — она сохранится в истории.",
            "Причина повторной выдачи ремонта");
    }
    if (!shell->viewMounted()) co_return;
    // A repair issued again needs a reason. A cancelled prompt or one with blanks alone ends the
    // action without a message.
    if (reopened && (!reason || trimText(*reason).empty())) co_return;

    if (!next) {
        // The lambda is no coroutine itself: it passes its copies by value to one, whose frame
        // then owns them. A coroutine lambda would read its captures from the closure, which may
        // be gone by then.
        std::function<QCoro::Task<void>()> action = [shell, repair, issueDate, callerLabel] {
            return issueLegacyRepair(shell, repair, issueDate, callerLabel);
        };
        co_await shell->runExclusiveBusyAction(std::move(action), kIssueTitle);
        co_return;
    }

    const std::string repairId = trimText(repair.local_repair_id.value_or(""));
    // The last question before the identity is made; a no has already been explained by the guard
    // where it had something to show.
    if (!co_await guardRepairReissue(shell, repairId)) co_return;
    std::optional<RepairIssueIdentity> identity;
    try {
        // Id, revision and time are fixed here, before the busy action starts, and the job carries
        // them unchanged. Without a chosen date the shell's clock gives the time.
        identity = newRepairIssueIdentity(repair.revision, issueDate.value_or(shell->shellClock().now()), repairId);
    } catch (const std::exception& error) {
        // Shown like the action's own refusals rather than thrown to the
        // row action that started the issue.
        shell->showOperationError(kIssueTitle,
                                  personRefusalShown(error, "repair_issue:identity failed:", repairLog(shell)));
        co_return;
    }

    // The values go to the guarded body behind one pointer, so the action
    // itself stays small to copy.
    auto job = std::make_shared<const RepairIssueJob>(RepairIssueJob{
        repair, point, paymentLabel, split, reason, *identity, RepairDebtAtIssue{debt, clientId, collectDebt}});
    std::function<QCoro::Task<void>()> action = [shell, job] { return issueNextRepair(shell, job); };
    co_await shell->runExclusiveBusyAction(std::move(action), kIssueTitle);
}

}  // namespace nurv
