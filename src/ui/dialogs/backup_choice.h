#pragma once

// The "Replace Original Song" and "Backup Original Song" pair that Options
// and Enhance Entire Library share: the backup box only counts while the
// original is replaced, a toggle of it is stored at once, and leaving the
// dialog without OK puts the flag back as it was when the dialog opened.

#include <QObject>

class QCheckBox;
struct ZelpEngine;

class BackupChoice : public QObject {
    Q_OBJECT
  public:
    // Reads removeOriginal and backupBeforeReplace into the two boxes and
    // remembers the backup flag.
    BackupChoice(ZelpEngine* engine, QCheckBox* replace, QCheckBox* backup);

    // Stores the remembered backup flag again (Cancel, Escape).
    void restoreRemembered();

  private:
    void showBackup();
    void storeBackup(bool checked);

    ZelpEngine* engine_;
    QCheckBox* replace_;
    QCheckBox* backup_;
    int remembered_ = 0;
};
