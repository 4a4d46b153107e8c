/*
 * Drives the borderless comparison window. prepare takes the newest last processed entry, chooses
 * the single or double form, loads the matching skin, and shows titles, colours and the selection.
 * tick, also run after each play, stop or switch, keeps the stop picture, hover pictures, volume
 * and accessible controls in line with what the ComparePlayer reports. Left presses are hit-tested
 * against skin regions and routed to close, play/stop, the version switch, the volume slider or a
 * system window move. done stops our file and drops the skin, after which painting falls back to
 * black.
 */
#include "ui/dialogs/playback_window.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <string>

#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "ui/dialogs/compare_player.h"
#include "ui/skin/skin_loader.h"
#include "ui/skin/skin_object.h"
#include "ui/text/ui_strings.h"

namespace {

// The strings the window shows: the two labels and the main window's status
// lines while it is open.
constexpr int kOriginalLabel = 1025;
constexpr int kEnhancedLabel = 1026;
constexpr int kCompleteLine1 = 1202;
constexpr int kCompleteLine2 = 1203;

// A string from the UI table, converted from std::string to QString.
QString text(int id) {
    return QString::fromStdString(uiString(id));
}

// The drag region and the four edge regions move the window, which has no frame of its own to
// grab.
bool dragsWindow(int region) {
    return region == PLAYBACK_REGION_DRAG || region == PLAYBACK_REGION_EDGE_TOP ||
           region == PLAYBACK_REGION_EDGE_BOTTOM || region == PLAYBACK_REGION_EDGE_LEFT ||
           region == PLAYBACK_REGION_EDGE_RIGHT;
}

// True when the part after the last dot, with no slash after it, contains CDA in any case. For
// example, "/x/Track 01.cda" gives true, "/x.cda/song" gives false because a slash follows the
// dot, and a path with no dot gives false.
bool isCdTrack(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    return QString::fromStdString(path.substr(dot + 1)).toUpper().contains(QLatin1String("CDA"));
}

}  // namespace

// Replacing originals gives the single form before the entry is looked at. Otherwise a failed path
// lookup keeps the double form, and only an original that is a CD track makes it single.
PlaybackSkinMode playbackModeFor(ZelpEngine* engine, int32_t entry) {
    int removeOriginal = 0;
    itunesZelpSettingsGetRemoveOriginal(engine, removeOriginal);
    if (removeOriginal != 0)
        return PlaybackSkinMode::Single;
    std::string original, enhanced;
    if (itunesZelp_LastProcessedGetFullpaths(engine, entry, original, enhanced) == OKAY &&
        isCdTrack(original))
        return PlaybackSkinMode::Single;
    return PlaybackSkinMode::Double;
}

PlaybackWindow::PlaybackWindow(ZelpEngine* engine, Actions actions, QWidget* owner)
    : QDialog(owner),
      engine_(engine),
      player_(engine),
      actions_(std::move(actions)),
      selected_(COMPARE_ENHANCED) {
    setObjectName(QStringLiteral("6100"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("iZEL"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    createControls();
}

PlaybackWindow::~PlaybackWindow() = default;

bool PlaybackWindow::prepare(const QString& skinsFolder, const QString& skinName,
                             QString& message) {
    int32_t count = 0;
    itunesZelp_LastProcessedGetCount(engine_, count);
    // The newest entry is the last one; with a count of 0, entry 0 is used.
    entry_ = count > 0 ? count - 1 : 0;
    mode_ = playbackModeFor(engine_, entry_);
    std::unique_ptr<SkinObject> loaded;
    // On failure the window keeps its previous skin_ and message carries the loader's text; skin_
    // is replaced only after a successful load.
    if (skinLoadPlayback(skinsFolder, skinName, mode_, loaded, message) != OKAY)
        return false;
    skin_ = std::move(loaded);
    // The skin asks for repaints of just its changed area through this handler.
    skin_->setRedrawHandler([this](const QRect& area) { update(area); });
    skin_->valueColour(PLAYBACK_VALUE_SELECTED_COLOUR, selectedColour_);
    skin_->valueColour(PLAYBACK_VALUE_OTHER_COLOUR, otherColour_);
    // Size and shape follow the skin exactly: a fixed size, and a mask that cuts away everything
    // outside the skin's window shape.
    setFixedSize(skin_->size());
    setMask(skin_->windowShape());
    if (actions_.setMainStatus)
        actions_.setMainStatus(text(kCompleteLine1), text(kCompleteLine2));
    showTitles();
    placeControls();
    showSelection();
    // A first tick sets the play/stop picture, hover state, volume and control names at once.
    tick();
    return true;
}

void PlaybackWindow::showTitles() {
    std::string original, enhanced;
    itunesZelp_LastProcessedGetTitles(engine_, entry_, original, enhanced);
    skin_->setElementText(PLAYBACK_TEXT_ENHANCED_TITLE, QString::fromStdString(enhanced));
    // In the single form only the enhanced title is set; the labels and the original title are
    // left as the skin has them.
    if (mode_ != PlaybackSkinMode::Double)
        return;
    skin_->setElementText(PLAYBACK_TEXT_ENHANCED_LABEL, text(kEnhancedLabel));
    skin_->setElementText(PLAYBACK_TEXT_ORIGINAL_LABEL, text(kOriginalLabel));
    skin_->setElementText(PLAYBACK_TEXT_ORIGINAL_TITLE, QString::fromStdString(original));
}

// The selected version's label and title in the first colour, the other's in
// the second, and the marker beside the selected one.
void PlaybackWindow::showSelection() {
    // With the enhanced version selected, its label and title take selectedColour_ and the
    // original's take otherColour_; selecting the original swaps them. Colours are set in both
    // forms, the markers only in the double form.
    const bool enhanced = selected_ == COMPARE_ENHANCED;
    const QColor& enhancedColour = enhanced ? selectedColour_ : otherColour_;
    const QColor& originalColour = enhanced ? otherColour_ : selectedColour_;
    for (int id : {PLAYBACK_TEXT_ENHANCED_LABEL, PLAYBACK_TEXT_ENHANCED_TITLE})
        skin_->setElementColour(id, enhancedColour);
    for (int id : {PLAYBACK_TEXT_ORIGINAL_LABEL, PLAYBACK_TEXT_ORIGINAL_TITLE})
        skin_->setElementColour(id, originalColour);
    if (mode_ == PlaybackSkinMode::Double) {
        skin_->setElementVisible(PLAYBACK_SELECTED_ICON_ENHANCED, enhanced);
        skin_->setElementVisible(PLAYBACK_SELECTED_ICON_ORIGINAL, !enhanced);
    }
    update();
}

// Our file plays only when the player answers OKAY with a nonzero version; the host playing any
// other song reads as not playing.
bool PlaybackWindow::ourFilePlays() const {
    int32_t version = 0, index = 0;
    return player_.isPlaying(version, index) == OKAY && version != 0;
}

void PlaybackWindow::select(int32_t version) {
    // Choosing the version already selected does nothing, so playback is not restarted.
    if (version == selected_)
        return;
    selected_ = version;
    showSelection();
    // Playing goes on with the other version from the same position.
    if (ourFilePlays())
        player_.play(entry_, selected_);
    tick();
}

void PlaybackWindow::playOrStop() {
    if (ourFilePlays())
        player_.stop();
    else
        player_.play(entry_, selected_);
    tick();
}

void PlaybackWindow::tick() {
    if (!skin_)
        return;
    // check runs first, so a file it has just stopped near its end already shows the play picture
    // on this tick.
    player_.check();
    const bool playing = ourFilePlays();
    skin_->setElementVisible(PLAYBACK_STOP, playing);
    hoverAt(pointer_, playing);
    // While the slider is dragged the host's volume is not read back, so reading it cannot move
    // the knob away from the pointer.
    if (!dragging_)
        showVolume();
    updateControls(playing);
}

void PlaybackWindow::showVolume() {
    // The host volume is taken as 0 to 100 and mapped to the slider's 0.0 to 1.0, e.g. 75 gives
    // 0.75; without a host, or when the query fails, the slider keeps its place.
    int volume = 0;
    if (engine_->host != nullptr && itunesSdkPlayerGetVolume(engine_->host, volume) == OKAY)
        skin_->setSliderPosition(volume / 100.0);
}

void PlaybackWindow::dragSliderTo(int x) {
    double position = 0.0;
    // When the skin gives no slider position for x, both the knob and the host volume stay as they
    // are.
    if (skin_->sliderPositionAt(x, position) != OKAY)
        return;
    skin_->setSliderPosition(position);
    if (engine_->host != nullptr)
        itunesSdkPlayerSetVolume(engine_->host, static_cast<int>(position * 100.0));
}

void PlaybackWindow::hoverAt(QPoint point, bool playing) {
    skin_->hover(point, PLAYBACK_HOVER_CLOSE, PLAYBACK_REGION_CLOSE);
    if (mode_ == PlaybackSkinMode::Double) {
        skin_->hover(point, PLAYBACK_HOVER_COMPARE, PLAYBACK_REGION_COMPARE);
        skin_->hover(point, PLAYBACK_HOVER_ENHANCED_NAME, PLAYBACK_REGION_ENHANCED_NAME);
        skin_->hover(point, PLAYBACK_HOVER_ORIGINAL_NAME, PLAYBACK_REGION_ORIGINAL_NAME);
    }
    // Over play/stop: the picture of what a click would do.
    const QPoint away(-1, -1);
    // The picture that does not apply gets a point outside the window, so it is never lit: while
    // playing only the stop hover can light, otherwise only the play hover.
    skin_->hover(playing ? point : away, PLAYBACK_HOVER_STOP, PLAYBACK_REGION_PLAY_STOP);
    skin_->hover(playing ? away : point, PLAYBACK_HOVER_PLAY, PLAYBACK_REGION_PLAY_STOP);
}

void PlaybackWindow::pressAt(QPoint point) {
    if (!skin_)
        return;
    const int region = skin_->hitTest(point);
    switch (region) {
        case PLAYBACK_REGION_CLOSE:
            reject();
            return;
        case PLAYBACK_REGION_PLAY_STOP:
            playOrStop();
            return;
        case PLAYBACK_REGION_COMPARE:
            select(selected_ == COMPARE_ENHANCED ? COMPARE_ORIGINAL : COMPARE_ENHANCED);
            return;
        case PLAYBACK_REGION_ENHANCED_NAME:
            select(COMPARE_ENHANCED);
            return;
        case PLAYBACK_REGION_ORIGINAL_NAME:
            select(COMPARE_ORIGINAL);
            return;
        default:
            break;
    }
    // A press outside the handled regions starts a slider drag when it lands on a visible track
    // (mouseMoveEvent continues it, mouseReleaseEvent ends it); otherwise it starts a system move
    // on the drag region or an edge.
    const SkinSlider* slider = skin_->slider();
    if (slider != nullptr && slider->defined && slider->visible && slider->track.contains(point)) {
        dragging_ = true;
        dragSliderTo(point.x());
    } else if (dragsWindow(region) && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
    }
}

void PlaybackWindow::done(int result) {
    // Our file stops with the window; the host's own playing is left alone.
    player_.stop();
    dragging_ = false;
    QDialog::done(result);
    // The skin is dropped after QDialog::done, so the window paints black, and tick, pressAt and
    // mouse moves do nothing until prepare loads a skin again.
    skin_.reset();
}

void PlaybackWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (skin_) {
        // The frame is rendered at the painter's pixel ratio, so the source rectangle is the event
        // area scaled by it; e.g. at ratio 2, area (10,10,50,20) reads (20,20,100,40) from the
        // frame.
        const qreal ratio = paintedPixelRatio(painter);
        const QRectF area(event->rect());
        painter.drawImage(area, skin_->frame(ratio),
                          QRectF(area.topLeft() * ratio, area.size() * ratio));
    } else
        painter.fillRect(event->rect(), Qt::black);
}

void PlaybackWindow::mousePressEvent(QMouseEvent* event) {
    // Only the left button is handled here; other buttons go to QDialog unchanged.
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    pressAt(event->position().toPoint());
}

void PlaybackWindow::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    if (!skin_)
        return;
    // The slider follows the pointer only while a drag begun in pressAt goes on with the left
    // button still held.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        dragSliderTo(pointer_.x());
    hoverAt(pointer_, ourFilePlays());
}

void PlaybackWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void PlaybackWindow::leaveEvent(QEvent* event) {
    // A point outside the window clears every hover picture when the pointer leaves.
    pointer_ = QPoint(-1, -1);
    if (skin_)
        hoverAt(pointer_, ourFilePlays());
    QDialog::leaveEvent(event);
}
