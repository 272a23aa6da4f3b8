#pragma once
// A banded report of one table of texts, painted on any QPrinter (paper, PDF, preview): a title
// band, header lines, column heads, one detail line per row (memo columns wrap), and a footer on
// every page with its text, the emission date and time and the page number.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;
class QPrinter;

namespace fw {

struct ReportColumn {
    QString title;
    double width = 80;          // points
    bool alignRight = false;
    bool memo = false;          // wraps over several lines
};

class TableReport {
public:
    QString title;
    QStringList headerLines;    // "Empresa: ...", "Período: ..."
    QVector<ReportColumn> columns;
    QVector<QStringList> rows;
    QString footer;             // left of the footer band
    bool landscape = false;
    QDateTime emission = QDateTime::currentDateTime();

    // Paints every page; returns the number of pages.
    int print(QPrinter& printer) const;
    // Width of the detail band in points for an A4 page.
    static double bandWidth(bool landscape);
    // The report as lines of text (title, header lines, heads and rows joined by " | ").
    QString plainText() const;
};

} // namespace fw
