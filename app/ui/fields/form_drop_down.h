#pragma once
// The look of a form's or dialog's drop-down (the labelled choices, a
// dialog's point or person): filled, dense, a long choice cut with an
// ellipsis; the field is kFormDropDownHeight high.

#include "ui/fields/select_field.h"

namespace nurv {

inline constexpr int kFormDropDownHeight = 46;

inline SelectFieldOptions formDropDownLook() {
    SelectFieldOptions look;
    look.ellipsis = true;
    look.dense = true;
    look.filled = true;
    return look;
}

}  // namespace nurv
