#pragma once

// Making the controls of a dialog from its template's numbers: each control
// takes its text from the dialog table and the number as its object name, so
// a test (or a screenshot) finds it by number.

#include <QString>

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QWidget;

QString dialogString(int id);
QCheckBox* makeCheckBox(int id, QWidget* parent);
QRadioButton* makeRadioButton(int id, QWidget* parent);
QPushButton* makeButton(int id, QWidget* parent);
// The row of OK (the default button, accepting) and Cancel (rejecting) at
// the right of `dialog`.
QHBoxLayout* makeOkCancelRow(QDialog* dialog, int okId, int cancelId);
// Titles `dialog` with template `id`, makes it modal and gives it the
// dialogs' frame and width.
void setUpDialog(QDialog* dialog, int id);
