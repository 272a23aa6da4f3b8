// A grid exported to .xlsx and .xls and read back by an independent reader (openpyxl / xlrd of the
// system's Python), cell by cell with its type.
#include "Fixture.h"

#include "framework/Exportacao.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace fwtest;
using testsupport::DbTest;

namespace {

const char* Reader = R"PY(
import sys
path = sys.argv[1]
def show(r, c, kind, value):
    print("%d|%d|%s|%s" % (r, c, kind, value))
if path.lower().endswith(".xlsx"):
    import openpyxl, datetime
    ws = openpyxl.load_workbook(path).active
    for row in ws.iter_rows():
        for cell in row:
            v = cell.value
            if v is None:
                continue
            if isinstance(v, datetime.datetime):
                show(cell.row - 1, cell.column - 1, "date", v.strftime("%Y-%m-%d %H:%M:%S"))
            elif isinstance(v, (int, float)):
                show(cell.row - 1, cell.column - 1, "number", repr(float(v)))
            else:
                show(cell.row - 1, cell.column - 1, "text", v)
else:
    import xlrd, datetime
    book = xlrd.open_workbook(path)
    sh = book.sheet_by_index(0)
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype == xlrd.XL_CELL_DATE:
                show(r, c, "date", xlrd.xldate.xldate_as_datetime(cell.value, book.datemode).strftime("%Y-%m-%d %H:%M:%S"))
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                show(r, c, "number", repr(float(cell.value)))
            else:
                show(r, c, "text", cell.value)
)PY";

// The cells of a spreadsheet as "row|column|type|value" lines.
QStringList readBack(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", Reader, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class ExportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        createTable(conn());
        conn().exec("UPDATE T_REG SET OBS = 'Ação – “aspas” ĳ' WHERE ID = 2");
        list = std::make_unique<RegLista>();
        list->Grid->setColumns({{"ID", "Código", 60}, {"NOME", "Nome", 100}, {"VALOR", "Valor", 80},
                                {"DATA", "Data", 80}, {"OBS", "Observação", 120}});
        activate(list.get());
    }
    ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<RegLista> list;
    QTemporaryDir dir;
};

const QStringList Expected = {
    "0|0|text|Código", "0|1|text|Nome", "0|2|text|Valor", "0|3|text|Data", "0|4|text|Observação",
    "1|0|number|1.0", "1|1|text|Beta", "1|2|number|20.5", "1|3|date|2021-03-01 00:00:00",
    "2|0|number|2.0", "2|1|text|Alfa", "2|2|number|10.0", "2|3|date|2020-01-15 00:00:00",
    "2|4|text|Ação – “aspas” ĳ",
    "3|0|number|3.0", "3|1|text|Gama",
};

TEST_P(ExportTest, EveryRowInItsNativeTypeInBothFormats)
{
    for (const QString name : {"grade.xlsx", "GRADE.XLS"}) {
        const QString path = dir.filePath(name);
        dialogs->answerFile(path);
        ExportaGridExcel(list->Grid);
        EXPECT_EQ(dialogs->lastText(), "Exportação do grid concluída.");
        EXPECT_EQ(readBack(path), Expected) << name.toStdString();
        EXPECT_FALSE(QFile::exists(path + ".tmp"));
    }
    EXPECT_EQ(dialogs->fileRequests[0].title, "Exportar dados do grid");
}

TEST_P(ExportTest, RefusalsAndTheReplaceQuestion)
{
    ErrorLog log;
    // No extension, or another one: refused, nothing written.
    for (const QString name : {"grade", "grade.csv"}) {
        dialogs->answerFile(dir.filePath(name));
        ui::guard(list.get(), [&] { ExportaGridExcel(list->Grid); });
        EXPECT_EQ(log.errors.last(), "Extensão de arquivo não suportada!");
        EXPECT_FALSE(QFile::exists(dir.filePath(name)));
    }
    // Cancelled: nothing at all.
    const size_t shown = dialogs->shown.size();
    ExportaGridExcel(list->Grid);
    EXPECT_EQ(dialogs->shown.size(), shown);

    // An existing file is replaced only after Yes.
    const QString path = dir.filePath("existe.xlsx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    dialogs->answerFile(path);
    dialogs->answer(ui::Answer::No);
    ExportaGridExcel(list->Grid);
    EXPECT_EQ(dialogs->lastText(), "Arquivo já existe. Deseja substituí-lo?");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    f.close();
    dialogs->answerFile(path);
    dialogs->answer(ui::Answer::Yes);
    ExportaGridExcel(list->Grid);
    EXPECT_EQ(readBack(path).size(), Expected.size());
}

APURACAO_DB_TESTS(ExportTest);

TEST(XlsWriter, LargeSheetsUseMoreFatSectorsAndStayReadable)
{
    QTemporaryDir dir;
    fw::Planilha p;
    p.titulos = {"N", "T"};
    for (int i = 0; i < 30000; ++i)
        p.linhas.push_back({double(i), QString("linha %1").arg(i)});
    const QString path = dir.filePath("grande.xls");
    fw::gravaPlanilha(path, p, fw::FormatoPlanilha::Xls);
    const QStringList cells = readBack(path);
    ASSERT_EQ(cells.size(), 2 + 2 * 30000);
    EXPECT_EQ(cells.last(), "30000|1|text|linha 29999");
    p.linhas.resize(65536);
    EXPECT_THROW(fw::xlsBytes(p), db::Error);
}

} // namespace
