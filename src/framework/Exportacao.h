#pragma once
// Spreadsheets: the rows of a grid or of a dataset written to Excel 2007 (.xlsx, libxlsxwriter) or
// Excel 97 (.xls, BIFF8 in a compound file, our own writer), every cell in its native type
// (numbers as numbers, dates as dates, texts as texts). The file is written under a temporary name
// and takes its place only when complete.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

namespace fw {

// One sheet: a row of titles and the rows of values (double, qlonglong, QDate, QDateTime, QString
// or null).
struct Planilha {
    QString nome = QStringLiteral("Planilha1");
    QStringList titulos;
    QVector<QVariantList> linhas;
};

// Every row of a grid (its visible columns, titled as shown) / of a dataset (all its fields).
Planilha planilhaDoGrid(const ui::DBGrid& grid);
Planilha planilhaDoDataset(const db::Dataset& ds);

enum class FormatoPlanilha { Xlsx, Xls };
// Writes the sheet; throws db::Error with the reason.
void gravaPlanilha(const QString& caminho, const Planilha& p, FormatoPlanilha formato);
// The Excel 97 workbook as bytes (compound file with the BIFF8 "Workbook" stream).
QByteArray xlsBytes(const Planilha& p);

} // namespace fw

// Save dialog "Exportar dados do grid" (xlsx, xls); asks before replacing an existing file.
// Empty text when cancelled or not replaced.
QString SelecionaArquivoExportacao();
// Exports every row of the grid to the file the user chooses, in the format of its extension;
// any extension but .xls / .xlsx: "Extensão de arquivo não suportada!".
void ExportaGridExcel(ui::DBGrid* grid);
