// izel_icons: renders the program's icon into the sizes of the desktop's
// icon theme at build time.
//
//   izel_icons ICON.svg OUTPUT_FOLDER    OUTPUT_FOLDER/<n>x<n>/apps/izel.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    // Exactly two arguments are required. Exit status 2 means wrong usage; 1 means an unreadable
    // SVG or a file that could not be written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: izel_icons ICON.svg OUTPUT_FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "izel_icons: %s is not an SVG picture\n", argv[1]);
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // render() with no target rectangle draws the whole picture scaled to the painter's
        // device, so each size gets the complete icon.
        svg.render(&painter);
        // The painter is ended before saving so it no longer uses the image.
        painter.end();
        // %2 is used twice: size 48 with folder "out" gives "out/48x48/apps".
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        // mkpath creates missing parents. The first failure stops the run, and sizes already
        // written stay on disk.
        if (!QDir().mkpath(folder) || !image.save(folder + "/izel.png")) {
            std::fprintf(stderr, "izel_icons: cannot write %s/izel.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
