#pragma once

// The Restore and Delete Backups dialogs: "You have <count> original songs
// backed up." and what OK will do; OK does it under a wait cursor and
// closes. The outcome is kept for the caller to tell the user.

#include <QDialog>
#include <string>
#include <vector>

struct ZelpEngine;

enum class BackupsWork { Restore, Delete };

class BackupsDialog : public QDialog {
    Q_OBJECT
  public:
    BackupsDialog(ZelpEngine* engine, BackupsWork work, QWidget* parent = nullptr);

    void accept() override;

    // After OK: whether the work went through, and the backups a restore
    // skipped because they were no longer on disk.
    bool succeeded() const { return succeeded_; }
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    bool run();

    ZelpEngine* engine_;
    BackupsWork work_;
    bool succeeded_ = false;
    std::vector<std::string> missing_;
};
