#include "ui/dialogs/backup_choice.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "engine/settings.h"

BackupChoice::BackupChoice(ZelpEngine* engine, QCheckBox* replace, QCheckBox* backup)
    : QObject(backup), engine_(engine), replace_(replace), backup_(backup) {
    itunesZelpSettingsGetBackupBeforeReplace(engine_, remembered_);
    int removeOriginal = 0;
    itunesZelpSettingsGetRemoveOriginal(engine_, removeOriginal);
    replace_->setChecked(removeOriginal != 0);
    showBackup();
    connect(replace_, &QCheckBox::toggled, this, [this] { showBackup(); });
    connect(backup_, &QCheckBox::toggled, this, &BackupChoice::storeBackup);
}

void BackupChoice::restoreRemembered() {
    itunesZelpSettingsSetBackupBeforeReplace(engine_, remembered_);
}

// Enabled and showing the stored flag only while the original is replaced;
// otherwise unchecked. Showing is not a toggle by the user: nothing is stored.
void BackupChoice::showBackup() {
    int stored = 0;
    itunesZelpSettingsGetBackupBeforeReplace(engine_, stored);
    const bool replacing = replace_->isChecked();
    const QSignalBlocker quiet(backup_);
    backup_->setEnabled(replacing);
    backup_->setChecked(replacing && stored != 0);
}

void BackupChoice::storeBackup(bool checked) {
    itunesZelpSettingsSetBackupBeforeReplace(engine_, checked ? 1 : 0);
}
