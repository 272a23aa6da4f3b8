// The listing of a grid, the report viewer and the report base's output services.
#include "Fixture.h"

#include "framework/Listagem.h"
#include "framework/TF_Print_Form5.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace fwtest;
using testsupport::DbTest;

namespace {

class ListingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        createTable(conn());
        list = std::make_unique<RegLista>();
        activate(list.get());
    }
    ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<RegLista> list;
    QTemporaryDir dir;
};

TEST_P(ListingTest, AWideGridTurnsThePageAndLeavesOutWhatStillDoesNotFit)
{
    TF_Listagem5 narrow;
    narrow.CriaRelatorio(list->Grid);
    EXPECT_FALSE(narrow.report.landscape);
    ASSERT_EQ(narrow.report.columns.size(), 3);
    EXPECT_TRUE(narrow.report.columns[0].alignRight);    // a number
    EXPECT_FALSE(narrow.report.columns[1].alignRight);
    EXPECT_EQ(narrow.report.rows.size(), 3);
    EXPECT_EQ(narrow.report.rows[0], QStringList({"1", "Beta", "20,5"}));

    list->Grid->setColumns({{"ID", "Código", 300}, {"NOME", "Nome", 300}, {"VALOR", "Valor", 300},
                            {"DATA", "Data", 300}});
    TF_Listagem5 wide;
    wide.CriaRelatorio(list->Grid);
    EXPECT_TRUE(wide.report.landscape);
    EXPECT_EQ(wide.report.columns.size(), 3);
    EXPECT_EQ(wide.droppedColumns, QStringList({"DATA"}));

    // The print button previews the listing titled with the window's caption.
    int pages = 0;
    dialogs->onModal("F_Preview", [&](QDialog& d) {
        auto& p = static_cast<TF_Preview&>(d);
        pages = p.pageCount();
        p.B_Sair->click();
    });
    list->B_Print->click();
    EXPECT_EQ(pages, 1);
    fw::TableReport r = wide.report;
    r.title = "Listagem Registros";
    EXPECT_TRUE(r.plainText().startsWith("Listagem Registros\nCódigo | Nome | Valor"));
}

TEST_P(ListingTest, ExportingAReportAskBeforeReplacingAndSaysWhatHappened)
{
    TF_Print_Form5 base;
    TF_Listagem5 l;
    l.CriaRelatorio(list->Grid);
    const QString pdf = dir.filePath("relatorio.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    dialogs->answer(ui::Answer::No);
    base.exportar_pdf(l.report, pdf);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, ui::MsgKind::Warning);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    f.close();
    dialogs->answer(ui::Answer::Yes);
    base.exportar_pdf(l.report, pdf);
    EXPECT_EQ(dialogs->lastText(), "Relatório exportado com sucesso");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));

    // The spreadsheet, then the offer to open it.
    QStringList opened;
    fw::abreDocumento = [&](const QString& file) {
        opened << file;
        return false;   // no spreadsheet program
    };
    const QString xlsx = dir.filePath("relatorio.xlsx");
    dialogs->answer(ui::Answer::Yes);
    base.exportar_excel2(list->MainTable, xlsx);
    EXPECT_EQ(dialogs->shown[dialogs->shown.size() - 2].caption, ".:: Processo Concluído ::.");
    EXPECT_EQ(opened, QStringList({xlsx}));
    EXPECT_EQ(dialogs->shown.back().caption, ".:: Advertência ::.");
    EXPECT_TRUE(QFile::exists(xlsx));

    // A path that cannot be written: one message, nothing opened.
    base.exportar_excel2(list->MainTable, dir.filePath("nao/existe/x.xlsx"));
    EXPECT_TRUE(dialogs->lastText().startsWith("Erro ao Gerar Arquivo!"));
    EXPECT_EQ(opened.size(), 1);

    // The export dialog wants a path.
    dialogs->onModal("F_RelatorioExportar", [&](QDialog& d) {
        auto& e = static_cast<TF_RelatorioExportar&>(d);
        EXPECT_TRUE(e.rbExcel->isChecked());
        e.B_Salvar->click();
        EXPECT_EQ(dialogs->lastText(), "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
        e.rbPdf->setChecked(true);
        e.edtCaminho->setText(dir.filePath("saida"));
        e.B_Salvar->click();
        e.B_Sair->click();
    });
    base.exportar_relatorio(list->MainTable, l.report, 3);
    EXPECT_TRUE(QFile::exists(dir.filePath("saida.pdf")));
    fw::abreDocumento = nullptr;
}

APURACAO_DB_TESTS(ListingTest);

} // namespace
