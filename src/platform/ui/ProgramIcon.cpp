#include "ProgramIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

namespace {

QPixmap draw(int size)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The tile.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x1f, 0x5f, 0x9f));
    g.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    // The page with its ruled lines.
    const QRectF pagina(s * 0.22, s * 0.14, s * 0.56, s * 0.72);
    g.setBrush(Qt::white);
    g.drawRoundedRect(pagina, s * 0.04, s * 0.04);
    g.setPen(QPen(QColor(0x1f, 0x5f, 0x9f), std::max(1.0, s * 0.045), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = pagina.top() + pagina.height() * (0.22 + 0.17 * i);
        g.drawLine(QPointF(pagina.left() + pagina.width() * 0.18, y), QPointF(pagina.right() - pagina.width() * 0.18, y));
    }
    // The tick of a closed period.
    QPainterPath tique;
    tique.moveTo(s * 0.40, s * 0.70);
    tique.lineTo(s * 0.50, s * 0.79);
    tique.lineTo(s * 0.68, s * 0.58);
    g.setPen(QPen(QColor(0x2e, 0x9e, 0x4f), std::max(1.5, s * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPath(tique);
    return p;
}

} // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addPixmap(draw(size));
        return i;
    }();
    return icon;
}

void useProgramIcon()
{
    if (qApp && QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(programIcon());
}

} // namespace ui
