#pragma once
// The write step of an encashment (cash taken out of a point's drawer):
// its comment and the expense on the current backend, with the status text
// of a success.

#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/text/money.h"

#include <string>

namespace nurv {

class MainDatabase;

inline constexpr const char* kEncashmentPointWithoutIdMessage = "У выбранной точки нет серверного идентификатора";

// "Проводит: " + hander + " · " + "Забирает: " + taker, then " · " +
// "Комментарий: " + comment when the comment is not blank.
std::string encashmentComment(const std::string& takerName, const std::string& comment, const std::string& handerName);

struct EncashmentInput {
    const LoginRecord* login = nullptr;
    Money amount;
    EmployeeRecord taker;
    std::string comment;
    std::optional<EmployeeRecord> hander;
    RentalPoint point;
};

// Where the expense goes: the next backend's cash repository, else the
// legacy database with its device id.
struct EncashmentTarget {
    BusinessOperationStore* next = nullptr;
    MainDatabase* legacy = nullptr;
    std::string deviceId;
};

// Records the encashment (category "Инкассация", today, paid in cash) and
// returns "Инкассация проведена: " + whole roubles + " · забирает " + taker.
// On the next backend a point without a server id is refused
// (StateError) before anything is written.
std::string writeEncashment(const EncashmentTarget& target, const Clock& clock, const EncashmentInput& input);

}  // namespace nurv
