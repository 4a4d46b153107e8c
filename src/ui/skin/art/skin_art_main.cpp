// izel_skinart: paints the default skin into a data folder at build time.
//
//   izel_skinart <data folder>                 Skins/default_iZEL/... and Init/
//   izel_skinart <data folder> --preview <dir> also pictures of the composed
//                                              main window, loaded back as the
//                                              program loads it

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <memory>

#include "platform/status.h"
#include "ui/skin/art/skin_art.h"
#include "ui/skin/skin_loader.h"

namespace {

// Reports on stderr and returns 1, which main hands back as the exit code.
int fail(const QString& why) {
    std::fprintf(stderr, "izel_skinart: %s\n", qPrintable(why));
    return 1;
}

// The four writers are chained with &&, so the first failure stops the rest and error holds that
// writer's reason.
bool writeSkin(const QString& top, QString& error) {
    const QString skin = QDir(top).filePath(QString("Skins/") + kDefaultSkinName);
    return writeMainSkinArt(skin + "/main", error) &&
           writePlaybackSkinArt(skin + "/playback/double", PlaybackArtLayout{}, error) &&
           writePlaybackSkinArt(skin + "/playback/single", singlePlaybackLayout(), error) &&
           writeInitSkinArt(QDir(top).filePath("Init"), error);
}

// The list control is the window's own; the preview stands in for it.
void paintSampleList(QPainter& p, const SkinObject& skin) {
    // Takes the list's rectangle and colours from the loaded definition, so the preview shows what
    // the definition really says, not what the layout table meant.
    const QRect list = skin.element(MAIN_TEXT_DETAILS_LIST)->textRect;
    QColor text, background;
    skin.valueColour(MAIN_VALUE_LIST_TEXT, text);
    skin.valueColour(MAIN_VALUE_LIST_BACKGROUND, background);
    p.fillRect(list, background);
    p.setPen(text);
    const char* rows[][2] = {{"Name", "Artist"},
                             {"Blue in Green", "Miles Davis"},
                             {"Teardrop", "Massive Attack"},
                             {"Hyperballad", "Bjork"}};
    // Four rows 20 points apart, starting 4 in: the last ends at top+82, inside the 90-point list,
    // with the two columns at +8 and +184.
    for (int i = 0; i < 4; ++i) {
        const int y = list.top() + 4 + i * 20;
        p.drawText(QRect(list.left() + 8, y, 170, 18), Qt::AlignVCenter, rows[i][0]);
        p.drawText(QRect(list.left() + 184, y, 160, 18), Qt::AlignVCenter, rows[i][1]);
    }
}

// Uses the definition's percentage rectangle and colours; the text is right-aligned as the window
// draws it.
void paintPercentage(QPainter& p, const SkinObject& skin, const QString& text) {
    QColor colour, background;
    skin.valueColour(MAIN_VALUE_PERCENT_TEXT, colour);
    skin.valueColour(MAIN_VALUE_PERCENT_BACKGROUND, background);
    const QRect rect = skin.element(MAIN_TEXT_PERCENTAGE)->textRect;
    p.fillRect(rect, background);
    p.setPen(colour);
    p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
}

// Converted to ARGB32 so the parts outside the shape can become transparent.
QImage compose(SkinObject& skin, const QString& percentage) {
    QImage image = skin.frame().convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    paintSampleList(p, skin);
    paintPercentage(p, skin, percentage);
    p.end();
    // Outside the window's shape is not part of the window.
    QImage shaped(image.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    QPainter s(&shaped);
    s.setClipRegion(skin.windowShape());
    s.drawImage(0, 0, image);
    return shaped;
}

// The same clipping as compose, without the list and percentage the main window adds.
QImage shapedFrame(SkinObject& skin) {
    QImage shaped(skin.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    QPainter p(&shaped);
    p.setClipRegion(skin.windowShape());
    p.drawImage(0, 0, skin.frame());
    return shaped;
}

// Loads each set back through the program's own loader, sets sample texts, a selected icon, a
// hover, the stop picture and a 70% slider, and saves one picture per set, then the init window. A
// failed load returns 1 at once; the PNG saves here are not checked.
int writeOtherPreviews(const QString& top, const QString& out) {
    const QString skins = QDir(top).filePath("Skins");
    for (PlaybackSkinMode mode : {PlaybackSkinMode::Double, PlaybackSkinMode::Single}) {
        std::unique_ptr<SkinObject> skin;
        QString message;
        if (skinLoadPlayback(skins, kDefaultSkinName, mode, skin, message) != OKAY)
            return fail("the playback skin does not load: " + message);
        const bool doubleSet = mode == PlaybackSkinMode::Double;
        skin->setElementText(PLAYBACK_TEXT_ENHANCED_TITLE, "Blue in Green");
        if (doubleSet) {
            skin->setElementText(PLAYBACK_TEXT_ENHANCED_LABEL, "ENHANCED");
            skin->setElementText(PLAYBACK_TEXT_ORIGINAL_LABEL, "ORIGINAL");
            skin->setElementText(PLAYBACK_TEXT_ORIGINAL_TITLE, "Blue in Green");
            skin->setElementVisible(PLAYBACK_SELECTED_ICON_ENHANCED, true);
            skin->setElementVisible(PLAYBACK_HOVER_ORIGINAL_NAME, true);
        }
        skin->setElementVisible(PLAYBACK_STOP, true);
        skin->setSliderPosition(0.7);
        shapedFrame(*skin).save(
            QDir(out).filePath(doubleSet ? "playback_double.png" : "playback_single.png"));
    }
    std::unique_ptr<SkinObject> init;
    QString message;
    if (skinLoadInit(QDir(top).filePath("Init"), init, message) != OKAY)
        return fail("the initializing skin does not load: " + message);
    shapedFrame(*init).save(QDir(out).filePath("init.png"));
    return 0;
}

// Element visibility persists between compositions, so the hover and ready elements are switched
// off before the processing state is set up; only main_idle.png's save is checked.
int writePreviews(const QString& top, const QString& out) {
    std::unique_ptr<SkinObject> skin;
    QString message;
    if (skinLoadMain(QDir(top).filePath("Skins"), kDefaultSkinName, skin, message) != OKAY)
        return fail("the skin does not load: " + message);
    QDir().mkpath(out);
    skin->setElementVisible(MAIN_SELECTED_READY, true);
    skin->setElementText(MAIN_TEXT_STATUS1, "Press ENHANCE to create");
    skin->setElementText(MAIN_TEXT_STATUS2, "enhanced copies of your songs.");
    if (!compose(*skin, "").save(QDir(out).filePath("main_idle.png")))
        return fail("cannot write the previews");
    // On a screen of two pixels per point: bitmaps scaled, texts drawn sharp.
    skin->frame(2.0).save(QDir(out).filePath("main_idle@2x.png"));
    skin->frame(1.0);
    skin->setElementVisible(MAIN_SELECTED_HOVER, true);
    skin->setElementVisible(MAIN_HOVER_CLOSE, true);
    compose(*skin, "").save(QDir(out).filePath("main_hover.png"));
    skin->setElementVisible(MAIN_SELECTED_HOVER, false);
    skin->setElementVisible(MAIN_HOVER_CLOSE, false);
    skin->setElementVisible(MAIN_SELECTED_READY, false);
    // Mixes single elements with numbered frames: progress frame 8 and processing frame 5, offsets
    // from their base ids.
    for (int id : {int(MAIN_SELECTED_ON), int(MAIN_ALL_GREYED), int(MAIN_CD_GREYED),
                   int(MAIN_STOP_ACTIVE), MAIN_PROGRESS_BASE + 8, MAIN_PROCESSING_BASE + 5}) {
        skin->setElementVisible(id, true);
    }
    skin->setElementText(MAIN_TEXT_STATUS1, "Processing in progress...");
    skin->setElementText(MAIN_TEXT_STATUS2, "Song 3 of 12 : Blue in Green");
    compose(*skin, "40%").save(QDir(out).filePath("main_processing.png"));
    return writeOtherPreviews(top, out);
}

}  // namespace

// Runs without a display by picking Qt's offscreen platform, unless one is already chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Accepts exactly one folder, or a folder followed by --preview and an output folder; any
    // other argument count is a usage error.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview"))
        return fail("usage: izel_skinart <data folder> [--preview <folder>]");
    QString error;
    if (!writeSkin(args[1], error))
        return fail(error);
    // Previews come only after the skin is written, since they load it back from disk.
    return args.size() == 4 ? writePreviews(args[1], args[3]) : 0;
}
