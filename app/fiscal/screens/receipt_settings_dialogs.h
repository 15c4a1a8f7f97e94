#pragma once
// The two small dialogs of the register settings: the shared cashier of
// every register ("Кассир в чеке") and the receipt line of one kind of
// payment ("Строки чека"). They edit, validate and return the record's new
// data; nothing is sent from here.

#include "core/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace nurv {

struct CashierIdentityFormState {
    QString name;
    QString taxNumber;
};
// The inputs from the record's "name" and "inn" (empty when missing).
CashierIdentityFormState cashierIdentityFormState(const Json& data);
// The data with "name" normalised and "inn" without whitespace, or null.
Json cashierIdentityResult(const Json& data, const CashierIdentityFormState& state);

struct ReceiptLineEditorState {
    QString line;
    std::optional<std::int64_t> subject;
    std::optional<std::int64_t> vat;
    std::optional<std::int64_t> method;
};
// The input from "line" and the integer codes (any integer, also one outside
// the tables); none for a missing or non-integer code.
ReceiptLineEditorState receiptLineEditorState(const Json& data);
bool canSaveReceiptLine(const ReceiptLineEditorState& state);
Json receiptLineResult(const Json& data, const ReceiptLineEditorState& state);

// «Общий кассир для всех касс» over the context's window; the new data on
// "Готово", none on "Отмена".
QCoro::Task<std::optional<Json>> buildKassaCashierDialog(QPointer<QWidget> context, Json data);
// «Строка чека: » and the kind of payment; the same contract.
QCoro::Task<std::optional<Json>> receiptLineDialog(QPointer<QWidget> context, std::string title, Json data);

}  // namespace nurv
