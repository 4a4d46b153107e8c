/*
 * Implements UserPrompts with Qt's modal standard dialogs; each method blocks until the person
 * answers. Cancelling yields false, an empty string or an empty list, depending on the method, so
 * callers test results for emptiness.
 */
#include "ui/hostwindow/user_prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/hostwindow/smart_playlist_dialog.h"

namespace hostwindow {
namespace {

// Shared by inform and warn. Only an Ok button is offered, and the details part appears only when
// details is non-empty.
void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
          const QString& details) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

}  // namespace

bool DialogPrompts::confirm(QWidget* parent, const QString& title, const QString& text) {
    // Cancel is the default button, so pressing Enter without choosing declines.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

void DialogPrompts::inform(QWidget* parent, const QString& title, const QString& text,
                           const QString& details) {
    show(parent, QMessageBox::Information, title, text, details);
}

void DialogPrompts::warn(QWidget* parent, const QString& title, const QString& text,
                         const QString& details) {
    show(parent, QMessageBox::Warning, title, text, details);
}

QString DialogPrompts::askText(QWidget* parent, const QString& title, const QString& label,
                               const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    // Trimming means a blank or whitespace-only entry returns empty, the same as Cancel.
    return ok ? text.trimmed() : QString();
}

QStringList DialogPrompts::chooseFiles(QWidget* parent, const QString& title,
                                       const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString DialogPrompts::chooseFile(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString DialogPrompts::chooseFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

bool DialogPrompts::askSmartPlaylist(QWidget* parent, QString& name, std::string& rule) {
    // The dialog lives on the stack. name and rule are written only on Accepted, so on cancel they
    // keep their values.
    SmartPlaylistDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    rule = dialog.rule();
    return true;
}

}  // namespace hostwindow
