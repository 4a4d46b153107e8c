/*
 * Builds the SkinObject of the main, playback or initializing window from a skin folder. Each
 * skinLoad* function checks the definition's header, registers the elements in the order of their
 * list and loads each bitmap with an optional double-resolution copy, registers the regions, reads
 * the definition through the reader functions and applies it with its apply* helper. All the work
 * goes into a new object that replaces `skin` only after every step succeeded, so on any failure
 * `skin` is left as it was. A header failure returns NOT_OKAY with an empty message; every later
 * failure sets one.
 */
#include "ui/skin/skin_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <vector>

#include "platform/status.h"
#include "ui/skin/skin_definition.h"

namespace {

// One element in registration order: its id, kind and, for a bitmap, its file.
struct ElementEntry {
    int id;
    int kind;
    QString file;
};

std::vector<ElementEntry> mainElements() {
    std::vector<ElementEntry> list = {
        {MAIN_BACKGROUND, SKIN_BITMAP, "master.bmp"},
        {MAIN_ALL_ON, SKIN_BITMAP, "process_all_on.bmp"},
        {MAIN_ALL_GREYED, SKIN_BITMAP, "process_all_greyed.bmp"},
        {MAIN_SELECTED_ON, SKIN_BITMAP, "process_selected_on.bmp"},
        {MAIN_SELECTED_READY, SKIN_BITMAP, "process_selected_ready.bmp"},
        {MAIN_CD_ON, SKIN_BITMAP, "process_cd_on.bmp"},
        {MAIN_CD_GREYED, SKIN_BITMAP, "process_cd_greyed.bmp"},
        {MAIN_STOP_ACTIVE, SKIN_BITMAP, "stop_active.bmp"},
    };
    // Frame n gets id base + n and file progress_n.bmp: frame 3 is id 1203 with progress_3.bmp.
    for (int n = 1; n <= kMainProgressFrames; ++n)
        list.push_back({MAIN_PROGRESS_BASE + n, SKIN_BITMAP, QString("progress_%1.bmp").arg(n)});
    for (int n = 1; n <= kMainProcessingFrames; ++n)
        list.push_back(
            {MAIN_PROCESSING_BASE + n, SKIN_BITMAP, QString("processing_%1.bmp").arg(n)});
    // The text ids 1600..1604 are consecutive, so this registers five text elements, none with a
    // file.
    for (int id = MAIN_TEXT_PERCENTAGE; id <= MAIN_TEXT_DETAILS_LIST; ++id)
        list.push_back({id, SKIN_TEXT, {}});
    const std::vector<ElementEntry> hovers = {
        {MAIN_SELECTED_HOVER, SKIN_BITMAP, "process_selected_off_hover.bmp"},
        {MAIN_ALL_HOVER, SKIN_BITMAP, "process_all_off_hover.bmp"},
        {MAIN_CD_HOVER, SKIN_BITMAP, "process_cd_off_hover.bmp"},
        {MAIN_STOP_HOVER, SKIN_BITMAP, "stop_active_hover.bmp"},
        {MAIN_HOVER_MENU, SKIN_BITMAP, "hover_menu.bmp"},
        {MAIN_HOVER_MINIMIZE, SKIN_BITMAP, "hover_minimize.bmp"},
        {MAIN_HOVER_CLOSE, SKIN_BITMAP, "hover_close.bmp"},
        {MAIN_HOVER_LOGO, SKIN_BITMAP, "hover_logo.bmp"},
    };
    // The hover bitmaps come after all texts, at the end of the list.
    list.insert(list.end(), hovers.begin(), hovers.end());
    return list;
}

std::vector<ElementEntry> playbackElements(bool doubleSet) {
    std::vector<ElementEntry> list = {{PLAYBACK_BACKGROUND, SKIN_BITMAP, "master.bmp"}};
    if (doubleSet) {
        // Both selected icons load the same file, each into its own element.
        list.push_back({PLAYBACK_SELECTED_ICON_ENHANCED, SKIN_BITMAP, "selected_icon.bmp"});
        list.push_back({PLAYBACK_SELECTED_ICON_ORIGINAL, SKIN_BITMAP, "selected_icon.bmp"});
    }
    list.push_back({PLAYBACK_STOP, SKIN_BITMAP, "stop.bmp"});
    list.push_back({PLAYBACK_HOVER_CLOSE, SKIN_BITMAP, "hover_close.bmp"});
    if (doubleSet)
        list.push_back({PLAYBACK_HOVER_COMPARE, SKIN_BITMAP, "hover_compare.bmp"});
    list.push_back({PLAYBACK_HOVER_PLAY, SKIN_BITMAP, "hover_play.bmp"});
    list.push_back({PLAYBACK_HOVER_STOP, SKIN_BITMAP, "hover_stop.bmp"});
    if (doubleSet) {
        list.push_back({PLAYBACK_HOVER_ENHANCED_NAME, SKIN_BITMAP, "hover_songname_enhanced.bmp"});
        list.push_back({PLAYBACK_HOVER_ORIGINAL_NAME, SKIN_BITMAP, "hover_songname_original.bmp"});
        list.push_back({PLAYBACK_TEXT_ENHANCED_LABEL, SKIN_TEXT, {}});
        list.push_back({PLAYBACK_TEXT_ORIGINAL_LABEL, SKIN_TEXT, {}});
        list.push_back({PLAYBACK_TEXT_ORIGINAL_TITLE, SKIN_TEXT, {}});
    }
    // The enhanced title is registered in both sets and last; the single set holds six entries
    // (background, stop, three hovers, title) and the double set fourteen.
    list.push_back({PLAYBACK_TEXT_ENHANCED_TITLE, SKIN_TEXT, {}});
    return list;
}

QImage readBitmap(const QString& path) {
    QImageReader reader(path);
    // The size announced by the file's header is checked before decoding, so an oversized picture
    // is refused without being decoded; the size is checked again after reading because the header
    // may announce none.
    const QSize announced = reader.size();
    if (announced.isValid() &&
        (announced.width() > kSkinBitmapMaxSide || announced.height() > kSkinBitmapMaxSide)) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() > kSkinBitmapMaxSide ||
        image.height() > kSkinBitmapMaxSide) {
        return {};
    }
    // Pictures with alpha become premultiplied ARGB32 and all others RGB32, so every bitmap
    // reaches the skin in one of these two formats.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// The picture beside `path` (name@2x.bmp) drawn at two pixels per point;
// null when there is none or it is not twice the size of `normal`.
QImage readSharpBitmap(const QString& path, const QImage& normal) {
    QString sharpPath = path;
    sharpPath.insert(sharpPath.lastIndexOf('.'), QStringLiteral("@2x"));
    if (!QFileInfo(sharpPath).isFile())
        return {};
    QImage sharp = readBitmap(sharpPath);
    // Both sides must be exactly doubled: beside a 300×200 picture only a 600×400 one is taken;
    // any other size, or an unreadable file, leaves the element with its normal bitmap only.
    return sharp.size() == normal.size() * 2 ? sharp : QImage();
}

// Registers the elements and loads every bitmap; false at the first one
// that is missing or unreadable.
bool addElements(SkinObject& skin, const QString& folder, const std::vector<ElementEntry>& list) {
    const QDir dir(folder);
    for (const ElementEntry& entry : list) {
        // Each element is registered before its bitmap is set, and a text is registered but loads
        // nothing; a failure leaves a partly filled skin that the callers drop without using.
        if (skin.addElement(entry.id, entry.kind) != OKAY)
            return false;
        if (entry.kind != SKIN_BITMAP)
            continue;
        const QImage bitmap = readBitmap(dir.filePath(entry.file));
        if (bitmap.isNull())
            return false;
        skin.setElementBitmap(entry.id, bitmap);
        // A missing or mismatched sharp copy is not a failure.
        const QImage sharp = readSharpBitmap(dir.filePath(entry.file), bitmap);
        if (!sharp.isNull())
            skin.setElementSharpBitmap(entry.id, sharp);
    }
    return true;
}

void addIds(SkinObject& skin, std::initializer_list<int> ids, int (SkinObject::*add)(int)) {
    // The result of each call is not used.
    for (int id : ids)
        (skin.*add)(id);
}

void place(SkinObject& skin, std::initializer_list<int> ids, const SkinPosition& position) {
    // A position the definition ignored leaves these elements untouched; in the single playback
    // set the double-only positions are always empty, so this returns before reaching their
    // unregistered ids.
    if (!position)
        return;
    for (int id : ids)
        skin.setElementPosition(id, *position);
}

// The definition's rectangles are inclusive; a text is clipped as a window
// rectangle whose right and bottom lie outside it.
void placeText(SkinObject& skin, int id, const SkinRect& rect, const SkinFontSize& fontSize,
               const QColor& colour) {
    // Width and height are right - left and bottom - top: the inclusive rectangle (10,20)-(110,40)
    // becomes QRect(10, 20, 100, 20), whose right() is 109 and bottom() 39.
    if (rect)
        skin.setElementTextRect(id, QRect(rect->left(), rect->top(), rect->right() - rect->left(),
                                          rect->bottom() - rect->top()));
    if (fontSize)
        skin.setElementFontSize(id, *fontSize);
    // The colour is set even when the rectangle or font size was ignored.
    skin.setElementColour(id, colour);
}

void defineRegions(SkinObject& skin, const std::vector<std::pair<int, SkinRect>>& regions) {
    for (const auto& [id, rect] : regions) {
        // An ignored rectangle sets nothing for its region.
        if (rect)
            skin.setRegionRect(id, *rect);
    }
}

void setColourValues(SkinObject& skin, int firstId, const QColor& colour) {
    // Each colour takes three consecutive ids, registered here before they are set:
    // MAIN_VALUE_LIST_TEXT gives 1700 red, 1701 green, 1702 blue.
    skin.addValue(firstId);
    skin.addValue(firstId + 1);
    skin.addValue(firstId + 2);
    skin.setValue(firstId, colour.red());
    skin.setValue(firstId + 1, colour.green());
    skin.setValue(firstId + 2, colour.blue());
}

void setOutlineAndEdges(SkinObject& skin, const int (&edgeIds)[4], int edgeWidth,
                        const QPolygon& outline) {
    // The strips take skin.size() as it is at this call; each apply function calls this last, and
    // every load function runs addElements before applying, so all bitmaps are set by then.
    skin.defineEdgeStrips(edgeIds, edgeWidth, skin.size());
    skin.setOutline(outline);
}

QString definitionPath(const QString& folder) {
    return QDir(folder).filePath(kSkinDefinitionFile);
}

QString withPath(const char* text, const QString& path) {
    // The path goes on its own line after three blanks: text "T" and path "p" give "T:\n   p".
    return QString("%1:\n   %2").arg(QString::fromUtf8(text), path);
}

void applyMain(SkinObject& skin, const MainSkinDefinition& d) {
    // The background always sits at the window's top left.
    skin.setElementPosition(MAIN_BACKGROUND, QPoint(0, 0));
    // All progress frames share one position, and all processing frames another.
    for (int n = 1; n <= kMainProgressFrames; ++n)
        place(skin, {MAIN_PROGRESS_BASE + n}, d.progressFrames);
    for (int n = 1; n <= kMainProcessingFrames; ++n)
        place(skin, {MAIN_PROCESSING_BASE + n}, d.processingFrames);
    place(skin, {MAIN_ALL_HOVER, MAIN_ALL_ON, MAIN_ALL_GREYED}, d.allButtons);
    place(skin, {MAIN_SELECTED_HOVER, MAIN_SELECTED_ON, MAIN_SELECTED_READY}, d.selectedButtons);
    place(skin, {MAIN_CD_HOVER, MAIN_CD_ON, MAIN_CD_GREYED}, d.cdButtons);
    place(skin, {MAIN_STOP_ACTIVE, MAIN_STOP_HOVER}, d.stopButtons);
    place(skin, {MAIN_HOVER_MENU}, d.hoverMenu);
    place(skin, {MAIN_HOVER_MINIMIZE}, d.hoverMinimize);
    place(skin, {MAIN_HOVER_CLOSE}, d.hoverClose);
    place(skin, {MAIN_HOVER_LOGO}, d.hoverLogo);
    defineRegions(skin, d.regions);
    // The percentage and the details list take no font size from the file, while the two status
    // texts share one size and one colour.
    placeText(skin, MAIN_TEXT_PERCENTAGE, d.percentRect, std::nullopt, d.percentText);
    placeText(skin, MAIN_TEXT_STATUS1, d.status1Rect, d.statusFontSize, d.statusColour);
    placeText(skin, MAIN_TEXT_STATUS2, d.status2Rect, d.statusFontSize, d.statusColour);
    placeText(skin, MAIN_TEXT_LINE3, d.line3Rect, d.line3FontSize, d.line3Colour);
    placeText(skin, MAIN_TEXT_DETAILS_LIST, d.listRect, std::nullopt, d.listText);
    // The list and percentage colours are kept a second time as values under their own ids.
    setColourValues(skin, MAIN_VALUE_LIST_TEXT, d.listText);
    setColourValues(skin, MAIN_VALUE_LIST_BACKGROUND, d.listBackground);
    setColourValues(skin, MAIN_VALUE_PERCENT_TEXT, d.percentText);
    setColourValues(skin, MAIN_VALUE_PERCENT_BACKGROUND, d.percentBackground);
    // Only the background and the four upper texts are made visible here; the details list and
    // every other bitmap are not.
    for (int id : {MAIN_BACKGROUND, MAIN_TEXT_PERCENTAGE, MAIN_TEXT_STATUS1, MAIN_TEXT_STATUS2,
                   MAIN_TEXT_LINE3}) {
        skin.setElementVisible(id, true);
    }
    setOutlineAndEdges(skin,
                       {MAIN_REGION_EDGE_TOP, MAIN_REGION_EDGE_BOTTOM, MAIN_REGION_EDGE_LEFT,
                        MAIN_REGION_EDGE_RIGHT},
                       d.edgeWidth, d.outline);
}

void applyPlayback(SkinObject& skin, const PlaybackSkinDefinition& d) {
    skin.setElementPosition(PLAYBACK_BACKGROUND, QPoint(0, 0));
    skin.setElementVisible(PLAYBACK_BACKGROUND, true);
    place(skin, {PLAYBACK_SELECTED_ICON_ENHANCED}, d.enhancedIcon);
    place(skin, {PLAYBACK_SELECTED_ICON_ORIGINAL}, d.originalIcon);
    place(skin, {PLAYBACK_STOP}, d.stop);
    place(skin, {PLAYBACK_HOVER_CLOSE}, d.hoverClose);
    place(skin, {PLAYBACK_HOVER_COMPARE}, d.hoverCompare);
    place(skin, {PLAYBACK_HOVER_PLAY, PLAYBACK_HOVER_STOP}, d.hoverPlayStop);
    place(skin, {PLAYBACK_HOVER_ENHANCED_NAME}, d.hoverEnhancedName);
    place(skin, {PLAYBACK_HOVER_ORIGINAL_NAME}, d.hoverOriginalName);
    // Without a track in the file the slider keeps whatever track it had.
    if (d.sliderTrack)
        skin.setSliderTrack(*d.sliderTrack);
    defineRegions(skin, d.regions);
    // The enhanced version starts out selected: its texts take the first colour.
    placeText(skin, PLAYBACK_TEXT_ENHANCED_TITLE, d.enhancedTitleRect, d.fontSize,
              d.selectedColour);
    // The enhanced title is made visible in both sets.
    skin.setElementVisible(PLAYBACK_TEXT_ENHANCED_TITLE, true);
    setColourValues(skin, PLAYBACK_VALUE_SELECTED_COLOUR, d.selectedColour);
    // In the single set the other colour is never read, so its values 3710..3712 are neither
    // registered nor set.
    if (d.doubleSet) {
        placeText(skin, PLAYBACK_TEXT_ENHANCED_LABEL, d.enhancedLabelRect, d.fontSize,
                  d.selectedColour);
        placeText(skin, PLAYBACK_TEXT_ORIGINAL_LABEL, d.originalLabelRect, d.fontSize,
                  d.otherColour);
        placeText(skin, PLAYBACK_TEXT_ORIGINAL_TITLE, d.originalTitleRect, d.fontSize,
                  d.otherColour);
        for (int id : {PLAYBACK_TEXT_ENHANCED_LABEL, PLAYBACK_TEXT_ORIGINAL_LABEL,
                       PLAYBACK_TEXT_ORIGINAL_TITLE}) {
            skin.setElementVisible(id, true);
        }
        setColourValues(skin, PLAYBACK_VALUE_OTHER_COLOUR, d.otherColour);
    }
    setOutlineAndEdges(skin,
                       {PLAYBACK_REGION_EDGE_TOP, PLAYBACK_REGION_EDGE_BOTTOM,
                        PLAYBACK_REGION_EDGE_LEFT, PLAYBACK_REGION_EDGE_RIGHT},
                       d.edgeWidth, d.outline);
}

void applyInit(SkinObject& skin, const InitSkinDefinition& d) {
    skin.setElementPosition(INIT_BACKGROUND, QPoint(0, 0));
    skin.setElementVisible(INIT_BACKGROUND, true);
    // An ignored drag rectangle sets nothing for the drag region.
    if (d.dragRect)
        skin.setRegionRect(INIT_REGION_DRAG, *d.dragRect);
    setOutlineAndEdges(skin,
                       {INIT_REGION_EDGE_TOP, INIT_REGION_EDGE_BOTTOM, INIT_REGION_EDGE_LEFT,
                        INIT_REGION_EDGE_RIGHT},
                       d.edgeWidth, d.outline);
}

}  // namespace

QString skinMainFolder(const QString& skinsFolder, const QString& skinName) {
    // With skinsFolder "/skins" and skinName "Blue" this gives "/skins/Blue/main".
    return QDir(skinsFolder).filePath(skinName + "/main");
}

QString skinPlaybackFolder(const QString& skinsFolder, const QString& skinName,
                           PlaybackSkinMode mode) {
    const char* set = mode == PlaybackSkinMode::Double ? "double" : "single";
    // With the same names this gives "/skins/Blue/playback/double" or
    // "/skins/Blue/playback/single".
    return QDir(skinsFolder).filePath(skinName + "/playback/" + set);
}

int skinLoadMain(const QString& skinsFolder, const QString& skinName,
                 std::unique_ptr<SkinObject>& skin, QString& message) {
    message.clear();
    const QString folder = skinMainFolder(skinsFolder, skinName);
    const QString path = definitionPath(folder);
    // A missing file or a wrong header returns with `message` left empty (cleared above), unlike
    // every later failure.
    if (!skinDefinitionVersionOk(path))
        return NOT_OKAY;
    auto loaded = std::make_unique<SkinObject>();
    if (!addElements(*loaded, folder, mainElements())) {
        message = kMainSkinBitmapsFailed;
        return NOT_OKAY;
    }
    // Regions are registered in an order different from the file's rectangles; the rectangles are
    // later set by id, so the two orders need not match.
    addIds(*loaded,
           {MAIN_REGION_MENU, MAIN_REGION_ALL, MAIN_REGION_SELECTED, MAIN_REGION_CD,
            MAIN_REGION_STOP, MAIN_REGION_MINIMIZE, MAIN_REGION_CLOSE, MAIN_REGION_DRAG,
            MAIN_REGION_LOGO, MAIN_REGION_EDGE_TOP, MAIN_REGION_EDGE_BOTTOM, MAIN_REGION_EDGE_LEFT,
            MAIN_REGION_EDGE_RIGHT},
           &SkinObject::addRegion);
    std::optional<SkinDefinitionLines> lines;
    MainSkinDefinition definition;
    // The definition file is opened again here, after the header check; the main window's message
    // names no path, unlike those of the playback and init loaders.
    if (!SkinDefinitionLines::fromFile(path, lines) ||
        !readMainSkinDefinition(*lines, definition)) {
        message = kMainSkinDefinitionFailed;
        return NOT_OKAY;
    }
    applyMain(*loaded, definition);
    // Only now is the caller's skin replaced, and the object it held before is released.
    skin = std::move(loaded);
    return OKAY;
}

int skinLoadPlayback(const QString& skinsFolder, const QString& skinName, PlaybackSkinMode mode,
                     std::unique_ptr<SkinObject>& skin, QString& message) {
    message.clear();
    const bool doubleSet = mode == PlaybackSkinMode::Double;
    const QString folder = skinPlaybackFolder(skinsFolder, skinName, mode);
    const QString path = definitionPath(folder);
    if (!skinDefinitionVersionOk(path))
        return NOT_OKAY;
    auto loaded = std::make_unique<SkinObject>();
    // The slider is registered after the elements; a failure of either reports the bitmap message.
    if (!addElements(*loaded, folder, playbackElements(doubleSet)) ||
        loaded->addSlider(PLAYBACK_SLIDER) != OKAY) {
        message = kPlaybackSkinBitmapsFailed;
        return NOT_OKAY;
    }
    // The thumb picture is required, while its @2x copy is optional as for any element.
    const QImage thumb = readBitmap(QDir(folder).filePath("volume.bmp"));
    if (thumb.isNull()) {
        message = kPlaybackSkinBitmapsFailed;
        return NOT_OKAY;
    }
    loaded->setSliderThumb(thumb);
    const QImage sharpThumb = readSharpBitmap(QDir(folder).filePath("volume.bmp"), thumb);
    if (!sharpThumb.isNull())
        loaded->setSliderSharpThumb(sharpThumb);
    addIds(*loaded, {PLAYBACK_REGION_CLOSE, PLAYBACK_REGION_DRAG, PLAYBACK_REGION_PLAY_STOP},
           &SkinObject::addRegion);
    // The double-only regions go between the common ones and the edge strips.
    if (doubleSet) {
        addIds(
            *loaded,
            {PLAYBACK_REGION_COMPARE, PLAYBACK_REGION_ENHANCED_NAME, PLAYBACK_REGION_ORIGINAL_NAME},
            &SkinObject::addRegion);
    }
    addIds(*loaded,
           {PLAYBACK_REGION_EDGE_TOP, PLAYBACK_REGION_EDGE_BOTTOM, PLAYBACK_REGION_EDGE_LEFT,
            PLAYBACK_REGION_EDGE_RIGHT},
           &SkinObject::addRegion);
    std::optional<SkinDefinitionLines> lines;
    PlaybackSkinDefinition definition;
    if (!SkinDefinitionLines::fromFile(path, lines) ||
        !readPlaybackSkinDefinition(*lines, doubleSet, definition)) {
        message = withPath(kPlaybackSkinDefinitionFailed, path);
        return NOT_OKAY;
    }
    applyPlayback(*loaded, definition);
    skin = std::move(loaded);
    return OKAY;
}

int skinLoadInit(const QString& initFolder, std::unique_ptr<SkinObject>& skin, QString& message) {
    message.clear();
    const QString path = definitionPath(initFolder);
    if (!skinDefinitionVersionOk(path))
        return NOT_OKAY;
    auto loaded = std::make_unique<SkinObject>();
    // The initializing window has one bitmap element and no texts.
    if (!addElements(*loaded, initFolder, {{INIT_BACKGROUND, SKIN_BITMAP, "init_main.bmp"}})) {
        message = kInitSkinBitmapsFailed;
        return NOT_OKAY;
    }
    addIds(*loaded,
           {INIT_REGION_DRAG, INIT_REGION_EDGE_TOP, INIT_REGION_EDGE_BOTTOM, INIT_REGION_EDGE_LEFT,
            INIT_REGION_EDGE_RIGHT},
           &SkinObject::addRegion);
    std::optional<SkinDefinitionLines> lines;
    InitSkinDefinition definition;
    // Unlike the other two windows, nothing here depends on a set or mode, so the folder is used
    // as given.
    if (!SkinDefinitionLines::fromFile(path, lines) ||
        !readInitSkinDefinition(*lines, definition)) {
        message = withPath(kInitSkinDefinitionFailed, path);
        return NOT_OKAY;
    }
    applyInit(*loaded, definition);
    skin = std::move(loaded);
    return OKAY;
}
