#pragma once

// The always-on-top iZEL window gives way to the dialogs of the other
// windows of the program (the media host's Import dialog, its message
// boxes): while one of them has the focus the window is an ordinary window,
// so the dialog comes up over it; once the focus goes elsewhere it is on top
// again. Its own dialogs, which belong to it, change nothing.

class QWidget;
class QWindow;

// Follows the focus for `window` for as long as it exists.
void yieldOnTopToOtherDialogs(QWidget* window);

// True when `focused` is a dialog that belongs to another window than
// `own` (its transient parents do not lead to `own`).
bool isOtherWindowsDialog(const QWindow* focused, const QWindow* own);
