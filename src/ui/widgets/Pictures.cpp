#include "Pictures.h"

#include <functional>
#include <QPainter>
#include <QPainterPath>

namespace sortiva {

namespace Pictures {

namespace {

using Draw = std::function<void(QPainter&)>;

// Renders a 16 x 16 (or larger) drawing made in logical pixels.
QPixmap Render(QSize size, qreal dpr, const Draw& draw)
{
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    return pixmap;
}

QIcon MakeIcon(QSize size, const Draw& draw)
{
    QIcon icon;
    for (qreal dpr : {1.0, 2.0, 3.0})
        icon.addPixmap(Render(size, dpr, draw));
    return icon;
}

void Disc(QPainter& p, qreal y, QColor colour)
{
    p.setPen(QPen(colour.darker(160), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, y, 13, 4.5));
}

// A diskette: the storage unit a group fills.
void Diskette(QPainter& p, QColor body)
{
    p.setPen(QPen(body.darker(170), 1));
    p.setBrush(body);
    QPainterPath shape;
    shape.moveTo(2, 1.5);
    shape.lineTo(12.5, 1.5);
    shape.lineTo(14.5, 3.5);
    shape.lineTo(14.5, 14.5);
    shape.lineTo(1.5, 14.5);
    shape.lineTo(1.5, 2);
    shape.closeSubpath();
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 238, 242));
    p.drawRect(QRectF(4, 2, 8, 5));
    p.setBrush(body.darker(140));
    p.drawRect(QRectF(9.5, 2.5, 1.8, 3.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 9, 9, 5));
}

void Folder(QPainter& p)
{
    p.setPen(QPen(QColor(160, 120, 30), 1));
    p.setBrush(QColor(244, 200, 90));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 3.5 + n * 3);
    p.drawLine(to, to - d * 3.5 - n * 3);
}

} // namespace

QIcon ListIcon(int index)
{
    switch (index) {
    case RootNode:
        return MakeIcon({16, 16}, [](QPainter& p) {
            Disc(p, 9.5, QColor(110, 150, 210));
            Disc(p, 6, QColor(130, 170, 225));
            Disc(p, 2.5, QColor(160, 195, 240));
        });
    case GroupNode:
        return MakeIcon({16, 16}, [](QPainter& p) { Diskette(p, QColor(70, 110, 180)); });
    case NotGrouped:
        return MakeIcon({16, 16}, [](QPainter& p) {
            Diskette(p, QColor(150, 150, 150));
            p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
            p.drawLine(QPointF(14.5, 9), QPointF(9, 14.5));
        });
    case Stop:
        return MakeIcon({16, 16}, [](QPainter& p) {
            QPolygonF octagon;
            for (int k = 0; k < 8; ++k) {
                const qreal a = (22.5 + 45 * k) * M_PI / 180;
                octagon << QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a));
            }
            p.setPen(QPen(QColor(140, 10, 10), 1));
            p.setBrush(QColor(215, 40, 40));
            p.drawPolygon(octagon);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 7, 7, 2));
        });
    case Group:
        return MakeIcon({16, 16}, [](QPainter& p) {
            // Scattered pieces gathered into one box.
            p.setPen(QPen(QColor(30, 110, 40), 1));
            p.setBrush(QColor(90, 180, 90));
            p.drawRect(QRectF(1.5, 9.5, 13, 5));
            p.setBrush(QColor(250, 200, 80));
            p.drawRect(QRectF(2, 1.5, 4, 3));
            p.setBrush(QColor(120, 170, 230));
            p.drawRect(QRectF(10, 1.5, 4, 3));
            Arrow(p, {4, 5}, {6.5, 8.5}, QColor(30, 110, 40), 1.4);
            Arrow(p, {12, 5}, {9.5, 8.5}, QColor(30, 110, 40), 1.4);
        });
    case Build:
        return MakeIcon({16, 16}, [](QPainter& p) {
            Folder(p);
            p.setPen(QPen(QColor(30, 110, 40), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 7.5), QPointF(8, 12.5));
            p.drawLine(QPointF(5.5, 10), QPointF(10.5, 10));
        });
    default: return {};
    }
}

QIcon OverfilledGroupIcon()
{
    return MakeIcon({16, 16}, [](QPainter& p) {
        Diskette(p, QColor(70, 110, 180));
        // A warning triangle over the lower right corner, with a white rim so
        // that it stands apart from the diskette.
        const QPolygonF triangle{{11.5, 6}, {16, 15.5}, {7, 15.5}};
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(245, 170, 20));
        p.drawPolygon(triangle);
        p.setPen(QPen(QColor(150, 70, 0), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(triangle);
        p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.5, 9), QPointF(11.5, 12));
        p.drawPoint(QPointF(11.5, 14));
    });
}

QIcon FlushIcon()
{
    return MakeIcon({24, 24}, [](QPainter& p) {
        // A waste bin: everything goes.
        p.setPen(QPen(QColor(70, 80, 95), 1.3));
        p.setBrush(QColor(200, 208, 218));
        QPainterPath bin;
        bin.moveTo(6, 7);
        bin.lineTo(18, 7);
        bin.lineTo(16.5, 21);
        bin.lineTo(7.5, 21);
        bin.closeSubpath();
        p.drawPath(bin);
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        for (qreal x : {9.5, 12.0, 14.5})
            p.drawLine(QPointF(x, 9.5), QPointF(x, 18.5));
    });
}

QIcon CancelIcon()
{
    return MakeIcon({24, 24}, [](QPainter& p) {
        // Undo: the groups dissolve back into the list.
        p.setPen(QPen(QColor(40, 90, 170), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath curve;
        curve.moveTo(6, 10);
        curve.cubicTo(9, 4, 20, 5, 19, 13);
        curve.cubicTo(18.5, 18, 13, 20, 9, 18);
        p.drawPath(curve);
        p.drawLine(QPointF(6, 10), QPointF(5, 4.5));
        p.drawLine(QPointF(6, 10), QPointF(11.5, 9.5));
    });
}

QIcon QuitIcon()
{
    return MakeIcon({24, 24}, [](QPainter& p) {
        // An open door with an arrow leaving.
        p.setPen(QPen(QColor(90, 60, 30), 1.3));
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(QRectF(4.5, 3.5, 10, 17));
        p.setBrush(QColor(240, 235, 225));
        QPolygonF door{{4.5, 3.5}, {10.5, 5.5}, {10.5, 22}, {4.5, 20.5}};
        p.drawPolygon(door);
        Arrow(p, {12, 12}, {21, 12}, QColor(200, 40, 40), 2);
    });
}

QIcon OkIcon()
{
    return MakeIcon({16, 16}, [](QPainter& p) {
        p.setPen(QPen(QColor(30, 130, 50), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}});
    });
}

QIcon AppIcon()
{
    QIcon icon;
    const Draw draw = [](QPainter& p) {
        p.scale(2, 2);
        Diskette(p, QColor(70, 110, 180));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 180, 90));
        p.drawRect(QRectF(4.5, 10, 3, 3.5));
        p.setBrush(QColor(250, 200, 80));
        p.drawRect(QRectF(8, 11, 3.5, 2.5));
    };
    for (qreal dpr : {1.0, 2.0, 4.0})
        icon.addPixmap(Render({32, 32}, dpr, draw));
    return icon;
}

QPixmap ResetWord(QSize size, qreal dpr)
{
    return Render(size, dpr, [size](QPainter& p) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(60, 60, 60));
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.rotate(-90);
        p.drawText(QRectF(-size.height() / 2.0, -size.width() / 2.0, size.height(), size.width()),
                   Qt::AlignCenter, QStringLiteral("Reset"));
    });
}

namespace {

// Draws C with n below and p above at (x, y), its baseline-sized C 16 high.
qreal DrawC(QPainter& p, qreal x, const QString& below, const QString& above)
{
    QFont big = p.font();
    big.setPixelSize(16);
    QFont small = p.font();
    small.setPixelSize(9);
    small.setItalic(true);
    p.setFont(big);
    p.drawText(QPointF(x, 15), QStringLiteral("C"));
    const qreal cw = QFontMetricsF(big).horizontalAdvance(QStringLiteral("C"));
    p.setFont(small);
    p.drawText(QPointF(x + cw, 7), above);
    p.drawText(QPointF(x + cw, 18), below);
    const QFontMetricsF sm(small);
    return x + cw + std::max(sm.horizontalAdvance(above), sm.horizontalAdvance(below)) + 1;
}

} // namespace

QPixmap CombinationSymbol(qreal dpr)
{
    return Render({19, 18}, dpr, [](QPainter& p) {
        p.setPen(Qt::black);
        DrawC(p, 1, QStringLiteral("n"), QStringLiteral("p"));
    });
}

QPixmap CombinationTotal(qreal dpr)
{
    return Render({246, 38}, dpr, [](QPainter& p) {
        p.setPen(Qt::black);
        p.scale(0.88, 0.88); // the whole line within the picture's 246 pixels
        p.translate(0, 12);
        QFont text = p.font();
        text.setPixelSize(12);
        const auto plain = [&](qreal x, const QString& s) {
            p.setFont(text);
            p.drawText(QPointF(x, 14), s);
            return x + QFontMetricsF(text).horizontalAdvance(s);
        };
        qreal x = 1;
        x = DrawC(p, x, QStringLiteral("n"), QStringLiteral("1"));
        x = plain(x, QStringLiteral(" + "));
        x = DrawC(p, x, QStringLiteral("n"), QStringLiteral("2"));
        x = plain(x, QStringLiteral(" + "));
        x = DrawC(p, x, QStringLiteral("n"), QStringLiteral("3"));
        x = plain(x, QStringLiteral(" + \u2026 + "));
        x = DrawC(p, x, QStringLiteral("n"), QStringLiteral("n"));
        x = plain(x, QStringLiteral(" = "));
        // The sum sign with its bounds.
        QFont sigma = text;
        sigma.setPixelSize(18);
        p.setFont(sigma);
        p.drawText(QPointF(x, 17), QStringLiteral("\u03a3"));
        QFont bound = text;
        bound.setPixelSize(8);
        bound.setItalic(true);
        p.setFont(bound);
        p.drawText(QPointF(x + 1, -2), QStringLiteral("n"));
        p.drawText(QPointF(x - 1, 26), QStringLiteral("p=1"));
        x += 14;
        x = DrawC(p, x, QStringLiteral("n"), QStringLiteral("p"));
        x = plain(x, QStringLiteral(" = 2"));
        p.setFont(bound);
        p.drawText(QPointF(x, 5), QStringLiteral("n"));
        plain(x + 6, QStringLiteral(" \u2212 1"));
    });
}

} // namespace Pictures

} // namespace sortiva
