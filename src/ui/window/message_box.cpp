/*
 * Both calls go through runMessageBox, which builds a captioned QMessageBox over the owner, keeps
 * it on top, makes it window-modal when there is an owner and blocks in exec until a button is
 * pressed. askMessageBox turns the pressed button into true only for OK, so closing the box any
 * other way counts as a refusal.
 */
#include "ui/window/message_box.h"

#include <QMessageBox>

#include "ui/text/ui_strings.h"

namespace {

int runMessageBox(QWidget* owner, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(uiString(STR_MESSAGE_CAPTION)),
                    text, buttons, owner);
    box.setObjectName(QStringLiteral("iZELMessageBox"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Modal to the window it belongs to, not to the whole program.
    if (owner != nullptr)
        box.setWindowModality(Qt::WindowModal);
    return box.exec();
}

}  // namespace

void showMessageBox(QWidget* owner, const QString& text) {
    runMessageBox(owner, text, QMessageBox::Ok);
}

bool askMessageBox(QWidget* owner, const QString& text) {
    return runMessageBox(owner, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}
