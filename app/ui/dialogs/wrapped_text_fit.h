#pragma once
// A dialog of a fixed width does not size itself to its word-wrapped texts:
// when shown, Qt measures its height at the width its content would like,
// not at the width it has, and a long text is cut at its top and bottom.
// fitDialogToWrappedText keeps such a dialog at least as high as its styled
// content needs at its own width, when shown and whenever its content asks
// again (a refusal shown under a field), up to its maximum height; it never
// makes the dialog lower. Calling it again changes nothing. It is the one
// such sizing: the dialog runner, the branded and action frames and the
// dialogs opened on their own use it.

class QWidget;

namespace nurv {

// The height the widget's layout needs at the widget's width (its size hint
// without a height-for-width); 0 without a layout.
int wrappedContentHeight(const QWidget& widget);

// Grows the widget to wrappedContentHeight, up to its maximum height.
void growToWrappedContent(QWidget& widget);

// growToWrappedContent now (the widget polished first, as when it is shown),
// when the widget is shown and when its layout asks again.
void fitDialogToWrappedText(QWidget* dialog);

}  // namespace nurv
