#pragma once

// The window in which the last run's enhanced song is compared with its
// original: a borderless picture painted from the playback skin, with play
// and stop, a switch between the two versions that goes on at the same
// playing position, and the host's sound volume on a slider. In the single
// form (the original was replaced, or came from a CD) only the enhanced song
// is offered. Playback goes through the host's player; closing the window
// stops it.

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/dialogs/compare_player.h"
#include "ui/skin/skin_ids.h"

class SkinButton;
class SkinObject;
class SkinSliderControl;
struct ZelpEngine;

// The form the window takes for the last processed entry `entry`: single
// when originals are replaced or the entry's original was a CD track.
PlaybackSkinMode playbackModeFor(ZelpEngine* engine, int32_t entry);

class PlaybackWindow : public QDialog {
    Q_OBJECT
  public:
    struct Actions {
        // Sets the main window's two status lines.
        std::function<void(const QString&, const QString&)> setMainStatus;
    };

    PlaybackWindow(ZelpEngine* engine, Actions actions, QWidget* owner = nullptr);
    ~PlaybackWindow() override;

    // Takes the last processed entry, loads the skin `skinName` of its form
    // and shows the entry; false with the text to show (empty for a silent
    // failure) when the skin cannot be loaded.
    bool prepare(const QString& skinsFolder, const QString& skinName, QString& message);

    // Every 100 ms while open: stops our file one second before its end,
    // shows the stop picture while it plays, follows the host's volume.
    void tick();
    // What a press of the left button at `point` (window coordinates) does.
    void pressAt(QPoint point);

    PlaybackSkinMode mode() const { return mode_; }
    int32_t selectedVersion() const { return selected_; }
    const ComparePlayer& comparePlayer() const { return player_; }
    SkinObject* skin() const { return skin_.get(); }

    void done(int result) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void showTitles();
    void showSelection();
    void select(int32_t version);
    void playOrStop();
    // Hover pictures for the pointer at `point`; `playing`: our file plays.
    void hoverAt(QPoint point, bool playing);
    void dragSliderTo(int x);
    void showVolume();
    bool ourFilePlays() const;
    // The stand-ins for the keyboard and screen readers
    // (playback_window_controls.cpp).
    void createControls();
    void placeControls();
    void updateControls(bool playing);

    ZelpEngine* engine_;
    ComparePlayer player_;
    Actions actions_;
    std::unique_ptr<SkinObject> skin_;
    PlaybackSkinMode mode_ = PlaybackSkinMode::Double;
    int32_t entry_ = 0;
    int32_t selected_;
    bool dragging_ = false;
    QColor selectedColour_{Qt::white};
    QColor otherColour_{Qt::gray};
    QPoint pointer_{-1, -1};
    SkinButton* playStop_ = nullptr;
    SkinButton* compare_ = nullptr;
    SkinButton* enhancedName_ = nullptr;
    SkinButton* originalName_ = nullptr;
    SkinSliderControl* volume_ = nullptr;
    SkinButton* close_ = nullptr;
};
