#include "TableReport.h"

#include "platform/db/Error.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace fw {

namespace {
constexpr double Margin = 28;       // points
constexpr double Gap = 4;
constexpr double A4Width = 595;
constexpr double A4Height = 842;
} // namespace

double TableReport::bandWidth(bool landscape)
{
    return (landscape ? A4Height : A4Width) - 2 * Margin;
}

int TableReport::print(QPrinter& printer) const
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter p;
    if (!p.begin(&printer))
        throw db::Error(QCoreApplication::translate("fw::TableReport", "Não foi possível iniciar a impressão."));
    const double scale = printer.resolution() / 72.0;
    p.scale(scale, scale);
    const double pageW = landscape ? A4Height : A4Width;
    const double pageH = landscape ? A4Width : A4Height;
    const double band = pageW - 2 * Margin;

    QFont titleFont("Arial", 13, QFont::Bold);
    QFont headFont("Arial", 8, QFont::Bold);
    QFont textFont("Arial", 8);
    QFont footFont("Arial", 7);
    // Fonts in points on a painter scaled to points.
    for (QFont* f : {&titleFont, &headFont, &textFont, &footFont})
        f->setPointSizeF(f->pointSizeF() * 72.0 / printer.resolution());

    // The fonts are shrunk by the scale, so their metrics on the printer are in points.
    const double lineH = QFontMetricsF(textFont, &printer).height() + 2;
    const double footerTop = pageH - Margin - lineH;
    int page = 0;
    double y = 0;

    auto footerBand = [&] {
        p.setFont(footFont);
        p.drawLine(QPointF(Margin, footerTop - 2), QPointF(Margin + band, footerTop - 2));
        const QRectF r(Margin, footerTop, band, lineH);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, footer);
        const QString right = QCoreApplication::translate("fw::TableReport", "Emissão:") + " "
                              + emission.toString("dd/MM/yyyy HH:mm") + "    "
                              + QCoreApplication::translate("fw::TableReport", "Página:") + " "
                              + QString::number(page);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, right);
    };
    auto heads = [&] {
        p.setFont(headFont);
        double x = Margin;
        for (const ReportColumn& c : columns) {
            p.drawText(QRectF(x, y, c.width - Gap, lineH),
                       (c.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, c.title);
            x += c.width;
        }
        y += lineH;
        p.drawLine(QPointF(Margin, y), QPointF(Margin + band, y));
        y += 2;
    };
    auto newPage = [&] {
        if (page > 0) {
            footerBand();
            printer.newPage();
        }
        ++page;
        y = Margin;
        if (page == 1) {
            p.setFont(titleFont);
            const double h = lineH * 1.8;
            p.drawText(QRectF(Margin, y, band, h), Qt::AlignCenter, title);
            y += h;
            p.setFont(textFont);
            for (const QString& l : headerLines) {
                p.drawText(QRectF(Margin, y, band, lineH), Qt::AlignLeft | Qt::AlignVCenter, l);
                y += lineH;
            }
            y += 4;
        }
        heads();
    };

    newPage();
    p.setFont(textFont);
    for (const QStringList& row : rows) {
        // Height of the row: its tallest (wrapped) cell.
        double h = lineH;
        for (int i = 0; i < columns.size(); ++i) {
            if (!columns[i].memo)
                continue;
            const QRectF need = p.boundingRect(QRectF(0, 0, columns[i].width - Gap, 1e6),
                                               Qt::TextWordWrap, row.value(i));
            h = qMax(h, need.height() + 2);
        }
        if (y + h > footerTop - 4) {
            newPage();
            p.setFont(textFont);
        }
        double x = Margin;
        for (int i = 0; i < columns.size(); ++i) {
            const ReportColumn& c = columns[i];
            const int flags = (c.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop
                              | (c.memo ? Qt::TextWordWrap : 0);
            p.drawText(QRectF(x, y, c.width - Gap, h), flags, row.value(i));
            x += c.width;
        }
        y += h;
    }
    footerBand();
    p.end();
    return page;
}

QString TableReport::plainText() const
{
    QStringList out;
    out << title;
    out << headerLines;
    QStringList heads;
    for (const ReportColumn& c : columns)
        heads << c.title;
    out << heads.join(" | ");
    for (const QStringList& r : rows)
        out << r.join(" | ");
    out << footer;
    return out.join('\n');
}

} // namespace fw
