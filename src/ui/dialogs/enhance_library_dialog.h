#pragma once

// The Enhance Entire Library dialog: what the run will do and how long it
// may take, with the replace, backup and name choices. OK stores the choices
// (the backup box is stored as soon as it is toggled and put back on Cancel
// or Escape); the caller starts the run once the dialog was accepted.

#include <QDialog>

class BackupChoice;
class QCheckBox;
class QLineEdit;
struct ZelpEngine;

class EnhanceLibraryDialog : public QDialog {
    Q_OBJECT
  public:
    explicit EnhanceLibraryDialog(ZelpEngine* engine, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

  private:
    void buildControls();
    void readSettings();

    ZelpEngine* engine_;
    BackupChoice* backup_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QCheckBox* backupBox_ = nullptr;
    QCheckBox* append_ = nullptr;
    QLineEdit* appendText_ = nullptr;
};
