#pragma once

// The player controls over the host's player: Play/Pause, Stop, a position
// slider, a volume slider and the now-playing line. The host's player is the
// one iZEL's playback window uses too, so the bar reads the player's state
// every half second rather than keeping its own.

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "mediahost/api/itunes.h"

namespace hostwindow {

class PlayerBar : public QWidget {
    Q_OBJECT

  public:
    PlayerBar(std::shared_ptr<IiTunes> app, QWidget* parent = nullptr);

    // Plays the file of a track (the track becomes the host's current
    // track). An empty answer on success, else why not.
    QString play(IITTrack& track);
    // Reads the player's state now.
    void refresh();
    void stopPolling() { poll_.stop(); }

    QPushButton* playButton() const { return playPause_; }
    QPushButton* stopButton() const { return stop_; }
    QSlider* positionSlider() const { return position_; }
    QSlider* volumeSlider() const { return volume_; }
    QString nowPlaying() const { return nowPlaying_->text(); }

  signals:
    // The current track changed (its track id; 0: none).
    void currentTrackChanged(int32_t trackId);
    // Play was pressed with no current track: play the selection.
    void playWanted();

  private:
    void togglePlay();
    void stop();
    void seek();
    void setVolume(int volume);

    std::shared_ptr<IiTunes> app_;
    QPushButton* playPause_;
    QPushButton* stop_;
    QSlider* position_;
    QSlider* volume_;
    QLabel* nowPlaying_;
    QLabel* time_;
    QTimer poll_;
    int32_t currentTrack_ = 0;
    bool playing_ = false;
};

}  // namespace hostwindow
