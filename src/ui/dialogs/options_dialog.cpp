/*
 * Builds the Options dialog from template numbers in the 5200s, plus two boxes with fixed English
 * texts and their notes, and fills every control from the engine's settings. Construction runs
 * buildControls, readSettings, then lockBitRateWhileRunning, which disables both bit-rate buttons
 * while a process run is not idle. accept stores the ordinary settings first and then the bit
 * rate. The bit rate reaches the caller's changeBitRate action only when the rate buttons are
 * enabled and the choice differs from the stored value. reject leaves settings alone except for
 * asking the BackupChoice to restore the backup box.
 */
#include "ui/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "engine/process_run.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"
#include "ui/dialogs/backup_choice.h"
#include "ui/dialogs/dialog_controls.h"

namespace {

constexpr const char* kReplaceExplained =
    "The enhanced song takes the place of the original in your library.";
constexpr const char* kBackupExplained = "Maintain a backup copy of your original song.";
constexpr const char* kOtherFormats = "Enhance other formats";
constexpr const char* kOtherFormatsExplained =
    "Also FLAC, Ogg Vorbis, Opus, WAV, AIFF and songs at 48 to 96 kHz. A replaced lossless "
    "original is always backed up.";
constexpr const char* kEncoderHeadroom = "Leave headroom for the encoder";
constexpr const char* kEncoderHeadroomExplained =
    "Keeps the enhanced song's peaks under -1.7 dBTP, so that the MP3 or AAC copy plays "
    "without clipping.";
constexpr const char* kBitRateLocked =
    "The bit rate cannot be changed while songs are being enhanced.";

// Wrapped, and indented 20 pixels on the left so the note sits under the box it explains.
QLabel* makeNote(const char* text, QWidget* parent) {
    auto* note = new QLabel(QString::fromLatin1(text), parent);
    note->setWordWrap(true);
    note->setContentsMargins(20, 0, 0, 0);
    return note;
}

// Adding the buttons to the group's layout makes the group their parent, so each pair is exclusive
// within its own group: MP3/AAC and 256/320 do not clear each other.
QGroupBox* makeChoiceGroup(const char* title, QRadioButton* first, QRadioButton* second,
                           QWidget* parent) {
    auto* group = new QGroupBox(QString::fromLatin1(title), parent);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    return group;
}

// A run counts as active only when the state query answers OKAY and reports something other than
// idle; a failed query counts as no run and leaves the rate unlocked.
bool runActive(ZelpEngine* engine) {
    int32_t state = STATE_IDLE, kind = 0;
    return itunesZelpProcessGetState(engine, state, kind) == OKAY && state != STATE_IDLE;
}

}  // namespace

OptionsDialog::OptionsDialog(ZelpEngine* engine, Actions actions, QWidget* parent)
    : QDialog(parent), engine_(engine), actions_(std::move(actions)) {
    setUpDialog(this, 5200);
    buildControls();
    readSettings();
    lockBitRateWhileRunning();
}

void OptionsDialog::buildControls() {
    onTop_ = makeCheckBox(5201, this);
    replace_ = makeCheckBox(5202, this);
    backupBox_ = makeCheckBox(5214, this);
    append_ = makeCheckBox(5209, this);
    appendText_ = new QLineEdit(this);
    appendText_->setObjectName(QStringLiteral("5210"));
    playback_ = makeCheckBox(5213, this);
    scan_ = makeCheckBox(5212, this);
    // These two boxes have no template number, so they get fixed English texts and word object
    // names instead of numeric ones.
    otherFormats_ = new QCheckBox(QString::fromLatin1(kOtherFormats), this);
    otherFormats_->setObjectName(QStringLiteral("enhanceOtherFormats"));
    headroom_ = new QCheckBox(QString::fromLatin1(kEncoderHeadroom), this);
    headroom_->setObjectName(QStringLiteral("encoderHeadroom"));
    mp3_ = makeRadioButton(5203, this);
    aac_ = makeRadioButton(5204, this);
    rate256_ = makeRadioButton(5205, this);
    rate320_ = makeRadioButton(5206, this);

    QHBoxLayout* buttons = makeOkCancelRow(this, 5207, 5208);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(onTop_);
    layout->addWidget(replace_);
    layout->addWidget(makeNote(kReplaceExplained, this));
    layout->addWidget(backupBox_);
    layout->addWidget(makeNote(kBackupExplained, this));
    layout->addWidget(append_);
    layout->addWidget(appendText_);
    layout->addWidget(playback_);
    layout->addWidget(scan_);
    layout->addWidget(otherFormats_);
    layout->addWidget(makeNote(kOtherFormatsExplained, this));
    layout->addWidget(headroom_);
    layout->addWidget(makeNote(kEncoderHeadroomExplained, this));
    layout->addWidget(makeChoiceGroup("Conversion Format", mp3_, aac_, this));
    layout->addWidget(makeChoiceGroup("Conversion Bit Rate", rate256_, rate320_, this));
    layout->addLayout(buttons);
}

void OptionsDialog::readSettings() {
    // These starting values decide the controls only where a getter leaves its variable as it was,
    // e.g. format 1 checks MP3, width 256 checks 256, headroom 1 checks its box.
    int onTop = 0, format = 1, bitWidth = 256, use = 0, playback = 0;
    int frequency = 0, lastScanned = 0, scan = 0, otherFormats = 0, headroom = 1;
    std::string text;
    itunesZelpSettingsGetAlwaysOnTop(engine_, onTop);
    itunesZelpSettingsGetConversionFormat(engine_, format);
    itunesZelpSettingsGetConversionBitWidth(engine_, bitWidth);
    itunesZelpSettingsGetAppendingTrackNameString(engine_, use, text);
    itunesZelpSettingsGetBringUpPlayback(engine_, playback);
    // frequency and lastScanned are read only because the getter fills all three; only scan
    // reaches a box.
    itunesZelpSettingsGetScan(engine_, frequency, lastScanned, scan);
    itunesZelpSettingsGetEnhanceOtherFormats(engine_, otherFormats);
    otherFormats_->setChecked(otherFormats != 0);
    itunesZelpSettingsGetEncoderHeadroom(engine_, headroom);
    headroom_->setChecked(headroom != 0);
    onTop_->setChecked(onTop != 0);
    backup_ = new BackupChoice(engine_, replace_, backupBox_);
    (format == 2 ? aac_ : mp3_)->setChecked(true);
    (bitWidth == 320 ? rate320_ : rate256_)->setChecked(true);
    append_->setChecked(use != 0);
    if (!text.empty())
        appendText_->setText(QString::fromStdString(text));
    scan_->setChecked(scan != 0);
    playback_->setChecked(playback != 0);
}

// Changing the bit rate takes the host down, which a run must not have
// pulled from under it.
void OptionsDialog::lockBitRateWhileRunning() {
    // Checked once, when the dialog opens; a run that starts or ends while the dialog is open does
    // not change the lock.
    if (!runActive(engine_))
        return;
    for (QRadioButton* rate : {rate256_, rate320_}) {
        rate->setEnabled(false);
        rate->setToolTip(QString::fromLatin1(kBitRateLocked));
    }
}

void OptionsDialog::accept() {
    // The other settings are written before storeBitRate, so they are already stored when the
    // caller's bit-rate action brings the host down.
    storeSettings();
    storeBitRate();
    QDialog::accept();
}

void OptionsDialog::reject() {
    backup_->restoreRemembered();
    QDialog::reject();
}

void OptionsDialog::storeSettings() {
    int onTop = 0;
    itunesZelpSettingsGetAlwaysOnTop(engine_, onTop);
    // alwaysOnTop is written and applied to the main window only when it differs from the stored
    // value, e.g. stored 1 with the box checked does nothing.
    if (onTop_->isChecked() != (onTop != 0)) {
        itunesZelpSettingsSetAlwaysOnTop(engine_, onTop_->isChecked() ? 1 : 0);
        if (actions_.applyAlwaysOnTop)
            actions_.applyAlwaysOnTop(onTop_->isChecked());
    }
    itunesZelpSettingsSetRemoveOriginal(engine_, replace_->isChecked() ? 1 : 0);
    itunesZelpSettingsSetScanToggle(engine_, scan_->isChecked() ? 1 : 0);
    itunesZelpSettingsSetBringUpPlayback(engine_, playback_->isChecked() ? 1 : 0);
    itunesZelpSettingsSetEnhanceOtherFormats(engine_, otherFormats_->isChecked() ? 1 : 0);
    itunesZelpSettingsSetEncoderHeadroom(engine_, headroom_->isChecked() ? 1 : 0);
    // Stored as 1 for MP3 and 2 for AAC, the encoding readSettings reads back (2 checks AAC, any
    // other value MP3).
    itunesZelpSettingsSetConversionFormat(engine_, mp3_->isChecked() ? 1 : 2);
    itunesZelpSettingsSetAppendingTrackNameString(engine_, append_->isChecked() ? 1 : 0,
                                                  appendText_->text().toStdString());
}

void OptionsDialog::storeBitRate() {
    // A disabled 256 button means the lock was set at opening; the rate is then neither compared
    // nor changed.
    if (!rate256_->isEnabled())
        return;
    // Only 256 or 320 can be chosen: a stored 192, say, shows as 256 in readSettings and, being
    // different, is sent as a change to 256 on OK.
    const int chosen = rate256_->isChecked() ? 256 : 320;
    int stored = 0;
    itunesZelpSettingsGetConversionBitWidth(engine_, stored);
    // The stored width is read again rather than kept from readSettings; an equal choice touches
    // nothing, and without an action nothing is changed.
    if (chosen != stored && actions_.changeBitRate)
        actions_.changeBitRate(chosen);
}
