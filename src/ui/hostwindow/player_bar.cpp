/*
 * Builds a row of controls over the host's player and keeps it in step by polling. refresh runs on
 * construction, every 500 ms from poll_, and after each button action. Each time, it reads the
 * player state, current track and position from the host and redraws the icon, text, slider and
 * time. The button and slider handlers forward straight to the host. The bar keeps only the last
 * track id and playing flag it saw, emits currentTrackChanged when the polled id differs, and
 * emits playWanted when Play is pressed with no current track.
 */
#include "ui/hostwindow/player_bar.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/hostwindow/host_access.h"
#include "ui/hostwindow/track_fields.h"
#include "ui/text/ui_strings.h"

namespace hostwindow {

PlayerBar::PlayerBar(std::shared_ptr<IiTunes> app, QWidget* parent)
    : QWidget(parent),
      app_(std::move(app)),
      playPause_(new QPushButton(this)),
      stop_(new QPushButton(this)),
      position_(new QSlider(Qt::Horizontal, this)),
      volume_(new QSlider(Qt::Horizontal, this)),
      nowPlaying_(new QLabel(this)),
      time_(new QLabel(this)) {
    playPause_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    playPause_->setToolTip(QStringLiteral("Play"));
    playPause_->setAccessibleName(QStringLiteral("Play"));
    stop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    stop_->setToolTip(QStringLiteral("Stop"));
    stop_->setAccessibleName(QStringLiteral("Stop"));
    // The slider stays disabled until refresh finds a track with a positive duration.
    position_->setEnabled(false);
    position_->setToolTip(QStringLiteral("Position"));
    position_->setAccessibleName(QStringLiteral("Position"));
    // This range is the value sent to put_SoundVolume. The starting value is read from the host
    // below.
    volume_->setRange(0, 100);
    volume_->setMaximumWidth(120);
    volume_->setToolTip(QStringLiteral("Volume"));
    volume_->setAccessibleName(QStringLiteral("Volume"));
    // Plain text makes song names that contain markup characters show as typed.
    nowPlaying_->setTextFormat(Qt::PlainText);
    nowPlaying_->setMinimumWidth(200);
    time_->setMinimumWidth(90);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* line = new QHBoxLayout;
    line->addWidget(nowPlaying_, 1);
    line->addWidget(time_);
    auto* middle = new QVBoxLayout;
    middle->addLayout(line);
    middle->addWidget(position_);
    auto* volumeIcon = new QLabel(this);
    volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    auto* row = new QHBoxLayout(this);
    row->addWidget(playPause_);
    row->addWidget(stop_);
    row->addSpacing(12);
    row->addLayout(middle, 1);
    row->addSpacing(12);
    row->addWidget(volumeIcon);
    row->addWidget(volume_);

    // The slider stays at 100 if the host does not answer S_OK. This setValue runs before
    // valueChanged is connected, so showing the host's volume does not write it back to the host.
    int32_t volume = 100;
    if (app_->get_SoundVolume(volume) == S_OK)
        volume_->setValue(volume);
    connect(playPause_, &QPushButton::clicked, this, &PlayerBar::togglePlay);
    connect(stop_, &QPushButton::clicked, this, &PlayerBar::stop);
    // Seeking happens only on release, not while dragging, so the host gets one position per drag.
    connect(position_, &QSlider::sliderReleased, this, &PlayerBar::seek);
    // Keyboard and wheel steps also emit valueChanged, and each one is sent to the host at once.
    connect(volume_, &QSlider::valueChanged, this, &PlayerBar::setVolume);
    connect(&poll_, &QTimer::timeout, this, &PlayerBar::refresh);
    poll_.start(500);
    // Filling the bar now avoids waiting for the first tick. If a track is already current, this
    // also emits currentTrackChanged.
    refresh();
}

QString PlayerBar::play(IITTrack& track) {
    const std::string location = locationOf(track);
    // An empty location means there is no file to hand to PlayFile.
    if (location.empty())
        return QStringLiteral("This song has no file to play.");
    const HRESULT hr = app_->PlayFile(location);
    // The bar is refreshed even on failure, so it shows whatever state the player actually
    // reached.
    refresh();
    if (hr != S_OK)
        return QStringLiteral("The song could not be played: %1.")
            .arg(QString::fromStdString(resultText(hr)));
    return QString();
}

void PlayerBar::togglePlay() {
    std::shared_ptr<IITTrack> current;
    // With no current track, the window is asked to choose what to play.
    if (app_->get_CurrentTrack(current) != S_OK || !current) {
        emit playWanted();
        return;
    }
    ITPlayerState state = ITPlayerStateStopped;
    // If the state cannot be read, it stays Stopped and Play is sent.
    app_->get_PlayerState(state);
    if (state == ITPlayerStatePlaying)
        app_->Pause();
    else
        app_->Play();
    refresh();
}

void PlayerBar::stop() {
    app_->Stop();
    refresh();
}

void PlayerBar::seek() {
    // refresh set the slider's range to the track's duration, so its value is the position in
    // seconds.
    app_->put_PlayerPosition(position_->value());
    refresh();
}

void PlayerBar::setVolume(int volume) {
    app_->put_SoundVolume(volume);
}

void PlayerBar::refresh() {
    ITPlayerState state = ITPlayerStateStopped;
    std::shared_ptr<IITTrack> current;
    if (app_->get_PlayerState(state) != S_OK)
        return;  // busy or gone: the next poll tries again
    const bool hasTrack = app_->get_CurrentTrack(current) == S_OK && current;
    playing_ = state == ITPlayerStatePlaying;
    playPause_->setIcon(
        style()->standardIcon(playing_ ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    playPause_->setToolTip(playing_ ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // Track id 0 means no track, as currentTrackChanged expects.
    const int32_t trackId = hasTrack ? objectIdsOf(*current).trackID : 0;
    if (!hasTrack) {
        nowPlaying_->setText(QString::fromUtf8(kMediaHostName));
        time_->setText(QString());
        position_->setEnabled(false);
        position_->setValue(0);
    } else {
        std::string name, artist;
        int32_t duration = 0, seconds = 0;
        current->get_Name(name);
        current->get_Artist(artist);
        current->get_Duration(duration);
        app_->get_PlayerPosition(seconds);
        QString line = QString::fromStdString(name);
        if (!artist.empty())
            line += QStringLiteral(" \u2014 ") + QString::fromStdString(artist);
        nowPlaying_->setText(line);
        // A track of zero duration gets a disabled slider with range 0 to 0.
        position_->setEnabled(duration > 0);
        position_->setRange(0, duration);
        // While the user holds the slider, polling leaves its value alone, so the handle is not
        // pulled back during a drag.
        if (!position_->isSliderDown())
            position_->setValue(seconds);
        // Seconds are turned into milliseconds for durationText, so 125 s is passed as 125000.
        // Zero or negative values show 0:00.
        const auto clock = [](int32_t secs) {
            return secs > 0 ? durationText(int64_t{secs} * 1000) : QStringLiteral("0:00");
        };
        time_->setText(clock(seconds) + QStringLiteral(" / ") + clock(duration));
    }
    // Comparing with the last id fires the signal once per change, including the change to 0 when
    // nothing is current.
    if (trackId != currentTrack_) {
        currentTrack_ = trackId;
        emit currentTrackChanged(trackId);
    }
}

}  // namespace hostwindow
