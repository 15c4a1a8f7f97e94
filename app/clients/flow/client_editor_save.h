#pragma once
// The client card's save: the editor's inputs checked (names, phone, the
// phone of another known client), a new client created or the selected one
// changed on the backend in use, the lists brought up to date, the saved
// client selected and the operator told in the status line; a failed save
// is looked up by phone before the operator is asked to try again.

#include "clients/flow/client_card_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

inline constexpr char kClientSaveNeedsFields[] = "Нужны фамилия, имя и корректный телефон +7";
inline constexpr char kClientSaveFailed[] =
    "Не удалось сохранить клиента. Проверьте обязательные поля и повторите один раз. Технические подробности "
    "записаны в журнал.";
inline constexpr char kClientSaveFoundAfterFailure[] =
    "Клиент сохранён и найден в списке. Повторно создавать его не нужно.";
inline constexpr char kClientCreatedNotice[] = "Клиент создан локально для нового API и поставлен в очередь";
inline constexpr char kClientChangedNotice[] = "Изменения клиента поставлены в очередь нового API";
inline constexpr char kClientWithCardNotice[] =
    "Клиент и клубная карта сохранены локально; синхронизация продолжится автоматически";
inline constexpr char kPassportKeptNotice[] = "Паспорт не стёрт: в карточке остался прежний текст.";

// The card's inputs, held by the shell for the life of the section.
struct ClientEditorInputs {
    std::string lastName;
    std::string firstName;
    std::string middleName;
    std::string phone;
    std::string passport;
    std::string address;
    std::string referralSource;
    std::string promoCode;
    bool clubCard = false;
};

// The inputs filled from a client (the normalised phone when it has one).
ClientEditorInputs clientEditorInputsOf(const ClientRecord& client);

class ClientEditorShell : public ClientCardShell {
public:
    virtual ClientEditorInputs& clientEditorInputs() = 0;
    // "Стереть паспорт клиента?"; true for "Стереть".
    virtual QCoro::Task<bool> confirmPassportClearing(ClientRecord client) = 0;
    virtual bool rentalPromotionsEnabled() const { return false; }
};

// The save as the card runs it (under the shell's busy action); returns the
// client that still needs its club card, or none.
QCoro::Task<std::optional<ClientRecord>> saveClientFromEditor(ClientEditorShell& shell);

}  // namespace nurv
