// Draws the program's icon, a record sheet with a heart trace and a check mark on a teal tile,
// as PNG files in the hicolor theme's layout: <out>/hicolor/<n>x<n>/apps/<name>.png.
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace {

// Lines keep at least this many pixels, so the small sizes stay readable.
qreal penWidth(qreal designWidth, qreal scale, qreal minimum) {
    return std::max(designWidth * scale, minimum);
}

QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 256.0;
    p.scale(s, s);

    // Tile.
    QLinearGradient tile(0, 8, 0, 248);
    tile.setColorAt(0, QColor(0x23, 0x7a, 0x96));
    tile.setColorAt(1, QColor(0x12, 0x45, 0x59));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Sheet with its clip.
    p.setBrush(QColor(0x0b, 0x2f, 0x3d, 90));
    p.drawRoundedRect(QRectF(62, 46, 136, 190), 12, 12);
    p.setBrush(QColor(0xfb, 0xfc, 0xfd));
    p.drawRoundedRect(QRectF(58, 40, 136, 190), 12, 12);
    p.setBrush(QColor(0xb8, 0xc7, 0xd1));
    p.drawRoundedRect(QRectF(96, 26, 60, 30), 10, 10);

    // Heart trace.
    QPainterPath trace;
    trace.moveTo(72, 112);
    for (const QPointF pt : {QPointF(100, 112), QPointF(112, 82), QPointF(128, 146), QPointF(140, 98),
                             QPointF(150, 112), QPointF(180, 112)})
        trace.lineTo(pt);
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(QColor(0xd6, 0x28, 0x39), penWidth(10, s, 1.3) / s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);

    // Check mark.
    QPainterPath check;
    check.moveTo(88, 176);
    check.lineTo(112, 200);
    check.lineTo(162, 150);
    p.setPen(
        QPen(QColor(0x2a, 0x9d, 0x3f), penWidth(16, s, 2.0) / s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(check);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTDIR NAME\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!QDir().mkpath(dir) || !draw(size).save(file, "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
