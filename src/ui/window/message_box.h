#pragma once

// The program's message boxes: modal, topmost, captioned "iZEL Message",
// with one OK button.

#include <QString>

class QWidget;

// Shows `text` and returns once the user has pressed OK.
void showMessageBox(QWidget* owner, const QString& text);

// Asks `text` with OK and Cancel; true for OK.
bool askMessageBox(QWidget* owner, const QString& text);
