#pragma once
// The small line icons of the rentals list, its toolbars and its row menu,
// drawn in a role colour.

#include <QColor>
#include <QIcon>

namespace nurv {

enum class RentalGlyph {
    stopCircle,
    returnItem,
    openInNew,
    eye,
    document,
    pencil,
    clockPlus,
    restart,
    card,
    payments,
    creditCard,
    swapArrows,
    cancel,
    currencyExchange,
    receipt,
    deleteForever,
    refresh,
    bike,
    checkCircle,
    warning,
    clock,
    add,
    busyCalendar,
    filterOff,
    history,
    accountCircle,
    personAdd,
};

QIcon rentalGlyphIcon(RentalGlyph glyph, const QColor& color, int size = 20);

}  // namespace nurv
