#include "ui/dialogs/dialog_controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include "ui/text/ui_strings.h"

namespace {

constexpr int kDialogMinimumWidth = 440;

template <typename Control>
Control* makeControl(int id, QWidget* parent) {
    auto* control = new Control(dialogString(id), parent);
    control->setObjectName(QString::number(id));
    return control;
}

}  // namespace

QString dialogString(int id) {
    return QString::fromStdString(dialogText(id));
}

QCheckBox* makeCheckBox(int id, QWidget* parent) {
    return makeControl<QCheckBox>(id, parent);
}

QRadioButton* makeRadioButton(int id, QWidget* parent) {
    return makeControl<QRadioButton>(id, parent);
}

QPushButton* makeButton(int id, QWidget* parent) {
    auto* button = makeControl<QPushButton>(id, parent);
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* makeOkCancelRow(QDialog* dialog, int okId, int cancelId) {
    auto* ok = makeButton(okId, dialog);
    auto* cancel = makeButton(cancelId, dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

void setUpDialog(QDialog* dialog, int id) {
    dialog->setWindowTitle(dialogString(id));
    // Modal to the iZEL window only: the host's window stays usable.
    dialog->setWindowModality(Qt::WindowModal);
    // A title and a close button; nothing to minimise or maximise.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    // Wide enough for the longest title and for the texts to wrap calmly.
    dialog->setMinimumWidth(kDialogMinimumWidth);
}
