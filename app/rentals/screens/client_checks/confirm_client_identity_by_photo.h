#pragma once
// The identity check before a rental is issued: the employee compares the
// client's photo with the person at the desk ("Сверка клиента") and
// confirms with "Сверено"; the form remembers whose photo was confirmed.

#include "cache/records/client_record.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace nurv {

inline constexpr const char* kClientIdentityTitle = "Сверка клиента";
inline constexpr const char* kClientIdentityNote = "Сверьте лицо на фото с человеком перед вами перед выдачей проката.";

// The client's server id trimmed when not empty, else its local id as text.
std::string clientPhotoKey(const ClientRecord& client);

// The form's side of the check.
class ClientIdentityCheckForm {
public:
    virtual ~ClientIdentityCheckForm() = default;
    virtual bool formOpen() = 0;
    virtual std::optional<ClientRecord> chosenClient() = 0;
    // The client's photo: the file when it exists, else its first known
    // photo record, else its photo address; none without a photo.
    virtual QCoro::Task<std::optional<QImage>> clientPhotoImage(ClientRecord client,
                                                                std::optional<std::string> photoFile) = 0;
    virtual void setPhotoConfirmedClientKey(std::string key) = 0;
    // The window the dialog opens over; none: the check cannot be shown.
    virtual QPointer<QWidget> dialogParent() = 0;
};

inline constexpr const char* kClientIdentityPhotoFailedText =
    "Фото найдено в карточке, но сейчас не загрузилось. Проверьте связь и попробуйте обновить данные.";

// What the dialog shows of the client: the name ("Без имени" when empty),
// the club card and the phone (canonical, else as stored; empty: no chip).
struct ClientIdentityFacts {
    QString name;
    bool clubCard = false;
    QString phone;
};
ClientIdentityFacts clientIdentityFacts(const ClientRecord& client);

// The tallest the dialog's content may be: 0.66 of the window, never capped
// below 360.
int clientIdentityContentMaxHeight(int windowHeight);

// The dialog: the chips ("clientIdentityChips": "Клубная карта" or "Клиент",
// the phone), the client's name ("clientIdentityName"), the photo in a
// magnifier ("clientIdentityPhoto"; the failure text when the image is
// null), the note, "Назад" ("clientIdentityBack", rejects) and "Сверено"
// ("clientIdentityConfirm", accepts).
std::unique_ptr<QDialog> buildClientIdentityDialog(const QImage& photo, const ClientIdentityFacts& facts,
                                                   QWidget* parent = nullptr);
std::unique_ptr<QDialog> buildClientIdentityDialog(const QImage& photo, const QString& clientName,
                                                   QWidget* parent = nullptr);

// True at once for a client without a photo. Otherwise shows the dialog;
// on "Сверено", while the form is open and the same client is chosen, the
// client's photo key is recorded as confirmed and the answer is true; false
// in every other case.
QCoro::Task<bool> confirmClientIdentityByPhoto(ClientIdentityCheckForm* form, ClientRecord client,
                                               std::optional<std::string> photoFile = std::nullopt);

}  // namespace nurv
