#pragma once
// The client card's photos: the gallery entries of a client (its live
// queued and mirrored photos, then the server's photo address), the photo
// panel's image, and the deletion of a gallery photo.

#include "cache/records/client_record.h"
#include "core/photos/client_photo_selection.h"
#include "ui/photos/client_photo_gallery_dialog.h"

#include <QCoroTask>

#include <vector>

class QWidget;

namespace nurv {

class ShellClientCards;

inline constexpr char kDeleteClientPhotoQuestion[] = "Удалить фото клиента?";
inline constexpr char kClientPhotoDeletedNotice[] = "Фото клиента удалено";

ClientPhotoOwner clientPhotoOwnerOf(const ClientRecord& client);

// "Локальное фото " + its number for each live row (duplicates included) in
// the given order, then "Серверное фото" when the photo address resolves.
std::vector<ClientGalleryPhoto> clientGalleryPhotos(ShellClientCards& cards, const ClientRecord& client);

// The gallery header: the client's name, else "Клиент #" + its local id.
QString clientGalleryHeader(const ClientRecord& client);

// Asks "Удалить фото клиента?" with the photo's title, then, as the busy
// action, deletes the server document (current backend) or the queued row,
// reloads and tells "Фото клиента удалено". Nothing for a photo without ids.
QCoro::Task<void> deleteClientGalleryPhoto(ShellClientCards* cards, ClientRecord client, ClientGalleryPhoto photo);

// Opens the gallery over the card ("Фото клиента" with its empty text when
// the client has no photo).
void showClientGallery(ShellClientCards& cards, const ClientRecord& client, QWidget* parent);

// The photo panel of the card: the first ranked photo in a magnifier, or
// the client's initials.
QWidget* clientCardPhotoView(ShellClientCards& cards, const ClientRecord& client, QWidget* parent);

}  // namespace nurv
