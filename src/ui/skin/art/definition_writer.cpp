/*
 * Builds a skin definition as text in memory and writes it out in one go. The constructor starts
 * the text with a fixed first line, the title, a version line and a blank line. Every item after
 * that is appended through line(), which pads the value to twelve characters and puts the remark
 * after it, so the order of calls is the order of lines in the file. Points and rectangles become
 * one line per number, and save() writes the whole text as UTF-8.
 */
#include "ui/skin/art/definition_writer.h"

#include <QFile>

DefinitionWriter::DefinitionWriter(const QString& title) {
    text_ = "iZEL skin definition\n" + title + "\nVersion 1.0\n\n";
}

void DefinitionWriter::line(const QString& value, const QString& remark) {
    // leftJustified pads a short value with spaces but does not cut a long one, so a value of
    // twelve or more characters runs straight into its remark.
    text_ += value.leftJustified(12) + remark + "\n";
}

void DefinitionWriter::number(int value, const QString& remark) {
    line(QString::number(value), remark);
}

void DefinitionWriter::position(QPoint point, const QString& remark) {
    number(point.x(), remark + " x");
    number(point.y(), remark + " y");
}

// QRect::right() is left + width - 1, so a rectangle 10 wide at x 0 writes right 9: the last
// pixel, inclusive.
void DefinitionWriter::region(const QRect& rect, const QString& remark) {
    number(rect.left(), remark + " left");
    number(rect.top(), remark + " top");
    number(rect.right(), remark + " right");
    number(rect.bottom(), remark + " bottom");
}

// Unlike region(), right and bottom here are x + width and y + height, one past the last pixel:
// the same rectangle 10 wide at x 0 writes right 10.
void DefinitionWriter::textRect(const QRect& rect, const QString& remark) {
    number(rect.x(), remark + " left");
    number(rect.y(), remark + " top");
    number(rect.x() + rect.width(), remark + " right");
    number(rect.y() + rect.height(), remark + " bottom");
}

void DefinitionWriter::colour(const QColor& c, const QString& remark) {
    line(QString("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()), remark);
}

void DefinitionWriter::statusColour(const QColor& c, const QString& remark) {
    // Blue and green change places in the text: (10, 20, 30) is written as "10,30,20".
    line(QString("%1,%2,%3").arg(c.red()).arg(c.blue()).arg(c.green()),
         remark + " (red, blue, green)");
}

// A blank line, then the point count with its remark, then one bare "x,y" line per point with no
// remark.
void DefinitionWriter::outline(const QPolygon& points) {
    text_ += "\n";
    number(static_cast<int>(points.size()), "window outline points");
    for (const QPoint& point : points)
        text_ += QString("%1,%2\n").arg(point.x()).arg(point.y());
}

bool DefinitionWriter::save(const QString& path, QString& error) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "cannot write " + path + ": " + file.errorString();
        return false;
    }
    const QByteArray bytes = text_.toUtf8();
    // A short write fails just as a failed open does; both put the path and Qt's error text into
    // error and return false.
    if (file.write(bytes) != bytes.size()) {
        error = "cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}
