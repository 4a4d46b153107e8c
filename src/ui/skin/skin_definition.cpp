/*
 * Turns the text of a skin definition file into one of three plain descriptions.
 * SkinDefinitionLines splits the content into item lines and hands them out one at a time;
 * ItemReader takes one item per call in the file's fixed order, and each read* function chains
 * those calls with && so the first refusal stops the reading. The description is built in a local
 * and copied to `out` only when every item was read, so a refused file leaves `out` as it was.
 */
#include "ui/skin/skin_definition.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "ui/skin/skin_object.h"

namespace {

constexpr size_t kMaxLineChars = 511;
constexpr const char* kVersionPrefix = "Version 1";

// Reads a decimal number at `at` as scanf's "%d" does (leading blanks
// skipped, an optional sign); numbers beyond an int are held at its limits.
std::optional<int> scanNumber(const std::string& text, size_t& at) {
    // `at` moves past the blanks even when no number follows, but past the digits only on success;
    // a sign with no digit after it ("-x") gives no number.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    size_t pos = at;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return std::nullopt;
    long long value = 0;
    // The value is capped at INT_MAX + 1 so the negative limit stays reachable: "-2147483648"
    // keeps 2147483648 and becomes INT_MIN, while "99999999999" is capped at 2147483648 and then
    // clamped to INT_MAX; the cap also keeps the long long from overflowing on any number of
    // digits.
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos)
        value = std::min(value * 10 + (text[pos] - '0'), static_cast<long long>(INT_MAX) + 1);
    at = pos;
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Numbers separated by commas at the start of a line ("%d,%d,%d"); stops at
// the first that is missing.
std::vector<int> scanNumberList(const std::string& text, int count) {
    std::vector<int> numbers;
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // No blank is allowed before a comma: "1 ,2" yields only {1}, while "1, 2" yields {1,
            // 2} because scanNumber skips the blank after the comma.
            if (at >= text.size() || text[at] != ',')
                break;
            ++at;
        }
        const std::optional<int> number = scanNumber(text, at);
        if (!number)
            break;
        numbers.push_back(*number);
    }
    return numbers;
}

// The items of one file, read one after the other; every read answers false
// when the file is to be refused.
class ItemReader {
  public:
    explicit ItemReader(SkinDefinitionLines& lines) : lines_(lines) {}

    // The header is the first three kept lines, since empty lines were already dropped; only the
    // third is checked, rfind at position 0 serving as a starts-with test.
    bool header() {
        std::string line;
        for (int i = 0; i < 3; ++i) {
            if (!lines_.next(line))
                return false;
        }
        return line.rfind(kVersionPrefix, 0) == 0;
    }

    // False only when no line is left; a line without a leading number still counts as read and
    // leaves `out` empty.
    bool number(std::optional<int>& out) {
        std::string line;
        if (!lines_.next(line))
            return false;
        size_t at = 0;
        out = scanNumber(line, at);
        return true;
    }

    // The edge width: -1 when it is negative or missing.
    bool edgeWidth(int& out) {
        std::optional<int> width;
        if (!number(width) || absurd({width}))
            return false;
        out = width && *width >= 0 ? *width : -1;
        return true;
    }

    bool position(SkinPosition& out) {
        std::optional<int> x, y;
        // Both lines are read before either is judged, so an ignored position still consumes its
        // two lines and the next item stays aligned. Example: x = 20000 refuses the file, while x
        // = -5 is within range and only drops the position.
        if (!number(x) || !number(y) || absurd({x, y}))
            return false;
        out = usable({x, y}) ? SkinPosition(QPoint(*x, *y)) : std::nullopt;
        return true;
    }

    bool rect(SkinRect& out) {
        std::optional<int> left, top, right, bottom;
        if (!number(left) || !number(top) || !number(right) || !number(bottom) ||
            absurd({left, top, right, bottom})) {
            return false;
        }
        out = usable({left, top, right, bottom})
                  ? SkinRect(QRect(QPoint(*left, *top), QPoint(*right, *bottom)))
                  : std::nullopt;
        return true;
    }

    bool fontSize(SkinFontSize& out) {
        std::optional<int> size;
        if (!number(size))
            return false;
        if (size && *size > kSkinMaxFontSize)
            return false;
        out = size && *size >= 0 ? size : std::nullopt;
        return true;
    }

    // "a,b,c", each 0..255: red a, green b, blue c, or with `exchanged`
    // red a, green c, blue b.
    bool colour(QColor& out, bool exchanged = false) {
        std::string line;
        if (!lines_.next(line))
            return false;
        const std::vector<int> n = scanNumberList(line, 3);
        // Numbers after the third are not read, so "1,2,3,4" is taken as 1,2,3, while "1,2" or
        // "1,2,300" refuses the file.
        if (n.size() != 3 ||
            std::any_of(n.begin(), n.end(), [](int c) { return c < 0 || c > 255; }))
            return false;
        out = exchanged ? QColor(n[0], n[2], n[1]) : QColor(n[0], n[1], n[2]);
        return true;
    }

    bool outline(QPolygon& out) {
        out.clear();
        if (lines_.atEnd())
            return true;
        std::optional<int> count;
        if (!number(count))
            return false;
        if (!count || *count <= 0)
            return true;
        // Above kSkinOutlineMaxPoints only that many point lines are read and the rest stay
        // unread; the outline is the last item every reader takes, so nothing reads after it.
        const int points = std::min(*count, kSkinOutlineMaxPoints);
        out.reserve(points);
        for (int i = 0; i < points; ++i) {
            std::string line;
            if (!lines_.next(line))
                return false;
            const std::vector<int> n = scanNumberList(line, 2);
            if (n.size() != 2 || absurd({n[0], n[1]}))
                return false;
            out.append(QPoint(n[0], n[1]));
        }
        return true;
    }

    // Appends one pair per id, a missing rectangle included, and never clears `out`; the playback
    // reader calls it twice, so its second set of regions follows the first.
    bool regions(std::vector<std::pair<int, SkinRect>>& out, std::initializer_list<int> ids) {
        for (int id : ids) {
            SkinRect r;
            if (!rect(r))
                return false;
            out.emplace_back(id, r);
        }
        return true;
    }

  private:
    // A number no window could use, far beyond any screen.
    static bool absurd(std::initializer_list<std::optional<int>> numbers) {
        // Missing numbers pass, and the limits themselves are allowed: 16384 and -16384 pass,
        // 16385 refuses the file.
        return std::any_of(numbers.begin(), numbers.end(), [](const std::optional<int>& n) {
            return n && (*n > kSkinMaxCoordinate || *n < -kSkinMaxCoordinate);
        });
    }

    static bool usable(std::initializer_list<std::optional<int>> numbers) {
        return std::all_of(numbers.begin(), numbers.end(),
                           [](const std::optional<int>& n) { return n && *n >= 0; });
    }

    SkinDefinitionLines& lines_;
};

}  // namespace

SkinDefinitionLines::SkinDefinitionLines(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        // end - start counts the characters before the '\n', and the cut happens before trimming,
        // so blanks beyond the cut never count; when the last line has no '\n', end is
        // content.size() and start moves past it, which ends the loop.
        std::string line = content.substr(start, std::min(end - start, kMaxLineChars));
        start = end + 1;
        // A line that is only "\r" (from "\r\n" endings) is skipped here, but a line of blanks is
        // kept and trimmed to an empty item, which reads as an item without a number.
        if (line.empty() || line[0] == '\r')
            continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines_.push_back(std::move(line));
    }
}

bool SkinDefinitionLines::fromFile(const QString& path, std::optional<SkinDefinitionLines>& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    lines.emplace(content.toStdString());
    return true;
}

bool SkinDefinitionLines::next(std::string& line) {
    if (atEnd())
        return false;
    line = lines_[next_++];
    return true;
}

// Reads the whole file on its own, so a loader that then reads the definition opens the file a
// second time.
bool skinDefinitionVersionOk(const QString& path) {
    std::optional<SkinDefinitionLines> lines;
    if (!SkinDefinitionLines::fromFile(path, lines))
        return false;
    return ItemReader(*lines).header();
}

bool readMainSkinDefinition(SkinDefinitionLines& lines, MainSkinDefinition& out) {
    ItemReader r(lines);
    MainSkinDefinition d;
    // The reads follow the order of the file's items and && stops at the first false; the id list
    // gives each of the nine region rectangles its id by position.
    const bool ok =
        r.header() && r.edgeWidth(d.edgeWidth) && r.position(d.progressFrames) &&
        r.position(d.processingFrames) && r.position(d.allButtons) &&
        r.position(d.selectedButtons) && r.position(d.cdButtons) && r.position(d.stopButtons) &&
        r.position(d.hoverMenu) && r.position(d.hoverMinimize) && r.position(d.hoverClose) &&
        r.position(d.hoverLogo) &&
        r.regions(d.regions, {1503, 1504, 1505, 1506, 1502, 1507, 1508, 1509, 1510}) &&
        r.rect(d.percentRect) && r.colour(d.percentText) && r.colour(d.percentBackground) &&
        r.rect(d.status1Rect) && r.rect(d.status2Rect) && r.fontSize(d.statusFontSize) &&
        r.colour(d.statusColour, true) && r.rect(d.line3Rect) && r.fontSize(d.line3FontSize) &&
        r.colour(d.line3Colour, true) && r.rect(d.listRect) && r.colour(d.listText) &&
        r.colour(d.listBackground) && r.outline(d.outline);
    if (ok)
        out = std::move(d);
    return ok;
}

bool readPlaybackSkinDefinition(SkinDefinitionLines& lines, bool doubleSet,
                                PlaybackSkinDefinition& out) {
    ItemReader r(lines);
    PlaybackSkinDefinition d;
    d.doubleSet = doubleSet;
    // Each double-only step is guarded by `ok` so an earlier refusal skips it; in the single set
    // those items are absent from the file and their fields stay empty, so it reads edge width,
    // stop, slider track, close and play/stop hovers, three regions, title rectangle, font size,
    // one colour and the outline.
    bool ok = r.header() && r.edgeWidth(d.edgeWidth);
    if (ok && doubleSet)
        ok = r.position(d.enhancedIcon) && r.position(d.originalIcon);
    ok = ok && r.position(d.stop) && r.rect(d.sliderTrack) && r.position(d.hoverClose);
    if (ok && doubleSet)
        ok = r.position(d.hoverCompare);
    ok = ok && r.position(d.hoverPlayStop);
    if (ok && doubleSet)
        ok = r.position(d.hoverEnhancedName) && r.position(d.hoverOriginalName);
    ok = ok && r.regions(d.regions, {3300, 3301, 3302});
    if (ok && doubleSet)
        ok = r.regions(d.regions, {3303, 3304, 3305}) && r.rect(d.enhancedLabelRect);
    ok = ok && r.rect(d.enhancedTitleRect);
    if (ok && doubleSet)
        ok = r.rect(d.originalLabelRect) && r.rect(d.originalTitleRect);
    ok = ok && r.fontSize(d.fontSize) && r.colour(d.selectedColour);
    if (ok && doubleSet)
        ok = r.colour(d.otherColour);
    ok = ok && r.outline(d.outline);
    if (ok)
        out = std::move(d);
    return ok;
}

bool readInitSkinDefinition(SkinDefinitionLines& lines, InitSkinDefinition& out) {
    ItemReader r(lines);
    InitSkinDefinition d;
    const bool ok =
        r.header() && r.edgeWidth(d.edgeWidth) && r.rect(d.dragRect) && r.outline(d.outline);
    if (ok)
        out = std::move(d);
    return ok;
}
