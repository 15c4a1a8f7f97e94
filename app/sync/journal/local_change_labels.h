#pragma once
// The Russian labels of a local change's state, section and action, and
// which states are problems. Keys are compared trimmed and lower-cased.

#include "sync/journal/local_change_entry.h"

#include <string>
#include <string_view>

namespace nurv {

// "В очереди", "Применено", "Нужен разбор", ...; "Неизвестно" for an empty
// or unknown one (a stored status word never reaches staff). "failed" reads "Не принято" for
// a legacy queue row (final) and "Ожидает повторно" elsewhere.
std::string localChangeStateLabel(std::string_view status, LocalChangeSource source = LocalChangeSource::outboxEvent);
// "Прокат", "Клиенты", "Касса", ...; "Данные" for anything else.
std::string localChangeSectionLabel(std::string_view sectionKey);
// "Клиент: сохранение", "Изменение записи", ...; "Операция" for anything
// else.
std::string localChangeActionLabel(std::string_view actionKey);

// failed, rejected, deadletter, rejectedpendingreconcile,
// receiptidentitymismatch, cancelled and canceled.
bool isProblemState(std::string_view status);

// The row's leading sign: an error sign in the error colour for a problem
// state, a check mark in the success colour for "applied", a two-arrow sync
// sign in the neutral colour for every other state.
enum class LocalChangeIcon { problem, applied, inProgress };
LocalChangeIcon localChangeIcon(std::string_view status);

}  // namespace nurv
