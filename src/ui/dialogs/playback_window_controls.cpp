// The playback window's stand-ins for the keyboard and screen readers: a
// button over play/stop, the version switch and each version's name, the
// close button, and the volume slider. Escape closes the window (the
// dialog's own key).
#include <string>

#include "ui/dialogs/compare_player.h"
#include "engine/process_results.h"
#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "ui/dialogs/playback_window.h"
#include "ui/skin/skin_controls.h"
#include "ui/skin/skin_object.h"
#include "ui/text/ui_strings.h"

namespace {

// Accessible names of the parts the window's skin paints without words.
constexpr const char* kPlayName = "Play";
constexpr const char* kStopName = "Stop";
constexpr const char* kCompareName = "Switch between the enhanced and the original song";
constexpr const char* kVolumeName = "Volume";
// Unlike the English names above, the close button's name comes from the UI string table.
constexpr int kCloseName = 1504;
constexpr int kOriginalLabel = 1025;
constexpr int kEnhancedLabel = 1026;

// Gives the region's rectangle, or an empty rectangle when the skin lacks the region or leaves it
// undefined. The empty rectangle is what placeOver receives for a control with no place in this
// form.
QRect regionRect(const SkinObject& skin, int id) {
    const SkinRegion* region = skin.region(id);
    return region != nullptr && region->defined ? region->rect : QRect();
}

}  // namespace

// Made once, in the constructor, before any skin exists; their places and names come later from
// placeControls. Each control calls the same methods as a mouse press, so a keyboard action and a
// click do the same thing.
void PlaybackWindow::createControls() {
    // Starts as Play; updateControls renames it Stop while our file plays.
    playStop_ = new SkinButton(QString::fromLatin1(kPlayName), QString(), this);
    connect(playStop_, &SkinButton::clicked, this, [this] { playOrStop(); });
    compare_ = new SkinButton(QString::fromLatin1(kCompareName), QString(), this);
    connect(compare_, &SkinButton::clicked, this, [this] {
        select(selected_ == COMPARE_ENHANCED ? COMPARE_ORIGINAL : COMPARE_ENHANCED);
    });
    // The name buttons get their accessible names in placeControls, once the titles are read, and
    // are checkable so the selected version shows as checked.
    enhancedName_ = new SkinButton(QString(), QString(), this);
    enhancedName_->setCheckable(true);
    connect(enhancedName_, &SkinButton::clicked, this, [this] { select(COMPARE_ENHANCED); });
    originalName_ = new SkinButton(QString(), QString(), this);
    originalName_->setCheckable(true);
    connect(originalName_, &SkinButton::clicked, this, [this] { select(COMPARE_ORIGINAL); });
    volume_ = new SkinSliderControl(QString::fromLatin1(kVolumeName), this);
    // valueChanged carries 0 to 100: the knob gets value/100, e.g. 40 gives 0.4, and the host gets
    // the integer directly, the same scale dragSliderTo uses.
    connect(volume_, &SkinSliderControl::valueChanged, this, [this](int value) {
        if (skin_)
            skin_->setSliderPosition(value / 100.0);
        if (engine_->host != nullptr)
            itunesSdkPlayerSetVolume(engine_->host, value);
    });
    close_ = new SkinButton(QString::fromStdString(uiString(kCloseName)), QString(), this);
    connect(close_, &SkinButton::clicked, this, [this] { reject(); });
    // Tab runs from play/stop through the switch, both names and the volume to close, wherever the
    // skin places them.
    setTabOrder(playStop_, compare_);
    setTabOrder(compare_, enhancedName_);
    setTabOrder(enhancedName_, originalName_);
    setTabOrder(originalName_, volume_);
    setTabOrder(volume_, close_);
}

void PlaybackWindow::placeControls() {
    // In the single form the switch and name buttons get an empty rectangle, so they have no place
    // over the picture.
    const bool both = mode_ == PlaybackSkinMode::Double;
    playStop_->placeOver(regionRect(*skin_, PLAYBACK_REGION_PLAY_STOP));
    compare_->placeOver(both ? regionRect(*skin_, PLAYBACK_REGION_COMPARE) : QRect());
    enhancedName_->placeOver(both ? regionRect(*skin_, PLAYBACK_REGION_ENHANCED_NAME) : QRect());
    originalName_->placeOver(both ? regionRect(*skin_, PLAYBACK_REGION_ORIGINAL_NAME) : QRect());
    const SkinSlider* slider = skin_->slider();
    // The volume control covers the slider's track only when the skin defines the slider and shows
    // it.
    volume_->placeOver(slider != nullptr && slider->defined && slider->visible ? slider->track
                                                                               : QRect());
    close_->placeOver(regionRect(*skin_, PLAYBACK_REGION_CLOSE));
    std::string original, enhanced;
    // Titles are read again here, so each name button is named as its label, a colon, then its
    // title.
    itunesZelp_LastProcessedGetTitles(engine_, entry_, original, enhanced);
    const QString names[2] = {QString::fromStdString(uiString(kEnhancedLabel)),
                              QString::fromStdString(uiString(kOriginalLabel))};
    enhancedName_->setAccessibleName(names[0] + ": " + QString::fromStdString(enhanced));
    originalName_->setAccessibleName(names[1] + ": " + QString::fromStdString(original));
    // Focus starts on play/stop.
    playStop_->setFocus(Qt::OtherFocusReason);
}

// The checked version, play or stop, the volume: as the pictures show them.
void PlaybackWindow::updateControls(bool playing) {
    // Stop while our file plays, Play otherwise; the name and text are set only when they change.
    const QString playName = QString::fromLatin1(playing ? kStopName : kPlayName);
    if (playStop_->accessibleName() != playName) {
        playStop_->setAccessibleName(playName);
        playStop_->setText(playName);
    }
    enhancedName_->setChecked(selected_ == COMPARE_ENHANCED);
    originalName_->setChecked(selected_ == COMPARE_ORIGINAL);
    // Shows the knob's position rounded to a whole percent, e.g. 0.756 shows 76, while
    // dragSliderTo truncates the same position to 75 for the host.
    if (const SkinSlider* slider = skin_->slider())
        volume_->showValue(static_cast<int>(slider->position * 100.0 + 0.5));
}
