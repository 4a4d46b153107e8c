/*
 * Builds the Enhance Entire Library dialog from template numbers in the 6300s and fills it from
 * the stored settings. It writes the replace and name choices back only when the dialog is
 * accepted. The backup box is left to a BackupChoice made over the replace and backup boxes.
 * Cancel and Escape both reach reject, which asks that BackupChoice to put back what it
 * remembered. The constructor's order matters: buildControls must make the boxes before
 * readSettings hands them to BackupChoice.
 */
#include "ui/dialogs/enhance_library_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "engine/settings.h"
#include "ui/dialogs/backup_choice.h"
#include "ui/dialogs/dialog_controls.h"
#include "ui/text/ui_strings.h"

namespace {

QLabel* makeText(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

EnhanceLibraryDialog::EnhanceLibraryDialog(ZelpEngine* engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setUpDialog(this, 6300);
    buildControls();
    readSettings();
}

void EnhanceLibraryDialog::buildControls() {
    replace_ = makeCheckBox(6302, this);
    backupBox_ = makeCheckBox(6308, this);
    append_ = makeCheckBox(6303, this);
    appendText_ = new QLineEdit(this);
    appendText_->setObjectName(QStringLiteral("6304"));

    QHBoxLayout* buttons = makeOkCancelRow(this, 6306, 6307);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeText(enhanceLibraryIntroText(), this));
    layout->addWidget(makeText(enhanceLibraryDurationText(), this));
    layout->addWidget(replace_);
    layout->addWidget(backupBox_);
    layout->addWidget(append_);
    layout->addWidget(appendText_);
    layout->addLayout(buttons);
}

void EnhanceLibraryDialog::readSettings() {
    // BackupChoice is created here, after buildControls, from the replace and backup boxes;
    // readSettings never sets those two boxes itself, and reject needs backup_ to be set.
    backup_ = new BackupChoice(engine_, replace_, backupBox_);
    int use = 0;
    std::string text;
    itunesZelpSettingsGetAppendingTrackNameString(engine_, use, text);
    append_->setChecked(use != 0);
    if (!text.empty())
        appendText_->setText(QString::fromStdString(text));
}

void EnhanceLibraryDialog::accept() {
    // Only the replace and append choices are written on OK; the backup box is not stored here.
    itunesZelpSettingsSetRemoveOriginal(engine_, replace_->isChecked() ? 1 : 0);
    itunesZelpSettingsSetAppendingTrackNameString(engine_, append_->isChecked() ? 1 : 0,
                                                  appendText_->text().toStdString());
    QDialog::accept();
}

void EnhanceLibraryDialog::reject() {
    backup_->restoreRemembered();
    QDialog::reject();
}
