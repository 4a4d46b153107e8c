#pragma once

// The Options dialog: the settings a user changes, stored on OK. The backup
// box is stored as soon as it is toggled and put back on Cancel or Escape.
// A new bit rate goes through the engine, which brings the host down and up
// again around the encoder preferences; the same bit rate touches nothing.

#include <QDialog>
#include <functional>

class BackupChoice;
class QCheckBox;
class QLineEdit;
class QRadioButton;
struct ZelpEngine;

class OptionsDialog : public QDialog {
    Q_OBJECT
  public:
    struct Actions {
        // Applies a changed alwaysOnTop to the main window.
        std::function<void(bool)> applyAlwaysOnTop;
        // Changes the bit rate (the engine's bit-rate change, in whatever
        // waiting frame the caller needs); answers false when it failed.
        std::function<bool(int)> changeBitRate;
    };

    OptionsDialog(ZelpEngine* engine, Actions actions, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

  private:
    void buildControls();
    void readSettings();
    void lockBitRateWhileRunning();
    void storeSettings();
    void storeBitRate();

    ZelpEngine* engine_;
    Actions actions_;
    BackupChoice* backup_ = nullptr;
    QCheckBox* onTop_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QCheckBox* backupBox_ = nullptr;
    QCheckBox* append_ = nullptr;
    QLineEdit* appendText_ = nullptr;
    QCheckBox* playback_ = nullptr;
    QCheckBox* scan_ = nullptr;
    QCheckBox* otherFormats_ = nullptr;
    QCheckBox* headroom_ = nullptr;
    QRadioButton* mp3_ = nullptr;
    QRadioButton* aac_ = nullptr;
    QRadioButton* rate256_ = nullptr;
    QRadioButton* rate320_ = nullptr;
};
