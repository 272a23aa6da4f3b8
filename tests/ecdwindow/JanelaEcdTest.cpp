// The ECD and ECF groups of the closing detail window and the ECD generator window, driven as a
// user drives them (offscreen, dialogs answered by script) on copies of the demonstration database,
// on both databases.
#include "closing/ClosingWindowTest.h"

#include "closing/GrupoECD.h"
#include "closing/GrupoECF.h"
#include "closing/RegistroApuracao.h"
#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "ecd/AcaoEcd.h"
#include "ecd/TF_ExportacaoECD_90.h"
#include "ecf/AcaoEcf.h"
#include "framework/TF_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "platform/hostdb/Session.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecentFolder.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;

namespace {

QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `acao` each time `w` is shown.
struct VigiaExibicao : QObject {
    VigiaExibicao(QWidget* w, std::function<void()> acao) : m_acao(std::move(acao)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            ++vezes;
            m_acao();
        }
        return false;
    }
    int vezes = 0;
    std::function<void()> m_acao;
};

closing::GrupoECD& grupoEcd(TF_ApuracaoContabilDetalhe& d) { return *d.findChild<closing::GrupoECD*>("GrupoECD"); }
closing::GrupoECF& grupoEcf(TF_ApuracaoContabilDetalhe& d) { return *d.findChild<closing::GrupoECF*>("GrupoECF"); }

} // namespace

class JanelaEcdTest : public closingtest::ClosingWindowTest {
protected:
    bool abriuGerador() const { return (**m_dialogos).modalWindows.contains("F_ExportacaoECD_90"); }

    QTemporaryDir m_pasta;
};

// --- the whole road: generate from the closing, store, stamp, export ------------------------------------

TEST_P(JanelaEcdTest, TheClosedClosingGeneratesStoresStampsAndExportsItsEcd)
{
    const QString caminho = m_pasta.filePath("ECD_2022.txt");
    const QString copia = m_pasta.filePath("copia.txt");
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECD& g = grupoEcd(d);
        EXPECT_EQ(d.txtVersaoECD->text(), "9.00");
        EXPECT_EQ(g.rdgRetificadoraECD->itemIndex(), 0);
        EXPECT_TRUE(g.pnlECDRespTermo->isHidden());
        EXPECT_TRUE(d.edtCaminhoECD->text().isEmpty());
        EXPECT_TRUE(g.btnGerarECD->isEnabled());
        EXPECT_FALSE(g.btnBuscarTermo->isEnabled());   // a closed closing keeps its term

        // The path through the picker (F3 in the box).
        dialogo().answerFile(caminho);
        d.edtCaminhoECD->setFocus();
        QTest::keyClick(d.edtCaminhoECD, Qt::Key_F3);
        EXPECT_EQ(d.edtCaminhoECD->text(), caminho);
        ASSERT_FALSE(dialogo().fileRequests.empty());
        EXPECT_EQ(dialogo().fileRequests.back().mode, ui::FileRequest::Save);
        EXPECT_EQ(dialogo().fileRequests.back().defaultSuffix, "TXT");

        bool gerou = false;
        dialogo().onModal("F_ExportacaoECD_90", [&](QDialog& dlg) {
            auto& w = static_cast<TF_ExportacaoECD_90&>(dlg);
            QApplication::processEvents();
            EXPECT_EQ(w.windowTitle(), t("Escrituração Contábil Digital Versão 9.0 - Nova Versão"));
            EXPECT_EQ(w.B_Visualiza->text(), "&Gerar Arquivo");
            EXPECT_FALSE(w.B_Imprime->isVisible());
            EXPECT_EQ(w.vIdApuracaoContabil, demo::ApuracaoFechada2022);
            EXPECT_EQ(w.DBLookupComboBox1->keyValue().toInt(), demo::EmpresaIndustria);
            EXPECT_EQ(w.cxDateEdit1->date(), QDate(2022, 1, 1));
            EXPECT_EQ(w.cxDateEdit2->date(), QDate(2022, 12, 31));
            EXPECT_EQ(w.EditCaminho->text(), caminho);
            for (QWidget* c : std::initializer_list<QWidget*>{w.EditCaminho, w.SpeedButton2, w.cxDateEdit1,
                                                               w.cxDateEdit2, w.rdgFinalidade, w.CB_IndicadorTipoECD})
                EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
            EXPECT_EQ(w.rdgFinalidade->itemIndex(), 0);
            EXPECT_TRUE(w.EdCodigoSCP->isReadOnly());
            EXPECT_TRUE(w.MemoFilial->toPlainText().split('\n').contains("0"));
            EXPECT_TRUE(w.MemoFilial->isEnabled());
            w.Edit2->setText("7");
            // While the run goes on the progress window shows; a second press then does nothing.
            QString progresso;
            VigiaExibicao vigia(d.F_Mensagem, [&] {
                progresso = d.F_Mensagem->lblMensagem2->text();
                w.B_Visualiza->click();
            });
            w.B_Visualiza->click();
            EXPECT_TRUE(progresso.startsWith("Gerando arquivo ECD"));
            EXPECT_EQ(vigia.vezes, 1);
            EXPECT_EQ(mensagens().count(t("Processamento Concluído!")), 1);
            gerou = mensagens().contains(t("Processamento Concluído!"));
            w.B_Sair->click();
        });
        g.btnGerarECD->click();
        EXPECT_TRUE(gerou);
        EXPECT_FALSE(d.F_Mensagem->isVisible());

        // The file at the path is the one stored in the closing; the stamps are in the record.
        const QByteArray arquivo = le(caminho);
        ASSERT_FALSE(arquivo.isEmpty());
        EXPECT_TRUE(arquivo.startsWith("|0000|LECD|"));
        EXPECT_TRUE(arquivo.contains("|I030|TERMO DE ABERTURA|7|"));
        EXPECT_FALSE(QFile::exists(m_pasta.filePath("ECD_2022_BKP.txt")));
        EXPECT_EQ(storedBook(demo::ApuracaoFechada2022, sped::Book::ECD).toByteArray(), arquivo);
        db::Dataset& r = d.Registro();
        EXPECT_TRUE(r.isEditing());
        EXPECT_EQ(r.value("USUARIO_ECD").toString(), UsuarioBanco());
        EXPECT_EQ(r.value("ULTIMA_DATA_GERACAO_ECD").toDate(), DataServidor().date());
        // Stored with the book, in its transaction.
        EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "USUARIO_ECD").toString(), UsuarioBanco());
        d.B_Grava->click();
        EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "USUARIO_ECD").toString(), UsuarioBanco());
        EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "ULTIMA_DATA_GERACAO_ECD").toDate(), DataServidor().date());

        // "Exportar" writes the stored copy where the box says.
        d.edtCaminhoECD->setText(copia);
        g.btnExportarECD->click();
        EXPECT_EQ(dialogo().lastText(), t("Arquivo Exportado com sucesso!"));
        EXPECT_EQ(le(copia), arquivo);
    });
}

TEST_P(JanelaEcdTest, AFailedGenerationKeepsTheStoredFileAndTheGuardIsFreeAgain)
{
    const QByteArray anterior("|0000|LECD|ANTERIOR|\r\n");
    storeBook(demo::ApuracaoFechada2022, sped::Book::ECD, anterior);
    const QString caminho = m_pasta.filePath("ECD.txt");
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        d.edtCaminhoECD->setText(caminho);
        dialogo().onModal("F_ExportacaoECD_90", [&](QDialog& dlg) {
            auto& w = static_cast<TF_ExportacaoECD_90&>(dlg);
            w.Edit2->setText("um");   // no number: the run fails while writing I030
            w.B_Visualiza->click();
            EXPECT_TRUE(dialogo().lastText().startsWith(
                t("Ocorreu um erro tentar gerar o arquivo ECD. Segue abaixo o erro retornado.\r")));
            EXPECT_FALSE(mensagens().contains(t("Processamento Concluído!")));
            EXPECT_FALSE(w.BotaoClicado);
            EXPECT_FALSE(d.F_Mensagem->isVisible());
            // The guard is free: the next press runs again (and fails again the same way).
            const size_t antes = dialogo().shown.size();
            w.B_Visualiza->click();
            EXPECT_EQ(dialogo().shown.size(), antes + 1);
        });
        grupoEcd(d).btnGerarECD->click();
        // The window closed without a book: nothing is stamped.
        EXPECT_TRUE(d.Registro().value("USUARIO_ECD").isNull());
        d.Cancela();
    });
    EXPECT_TRUE(abriuGerador());
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_EQ(storedBook(demo::ApuracaoFechada2022, sped::Book::ECD).toByteArray(), anterior);
    EXPECT_TRUE(armazenado(demo::ApuracaoFechada2022, "USUARIO_ECD").isNull());
    EXPECT_TRUE(QDir(m_pasta.path()).entryList(QDir::Files).isEmpty()) << "no working file left";
}

// --- refusals of "Gerar" and "Exportar" ----------------------------------------------------------------

TEST_P(JanelaEcdTest, RefusalsComeInOrderAndOpenNoGenerator)
{
    // An open closing: refused whatever the path.
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        for (const QString& caminho : {QString(), m_pasta.filePath("x.txt")}) {
            d.edtCaminhoECD->setText(caminho);
            grupoEcd(d).btnGerarECD->click();
            EXPECT_EQ(dialogo().lastText(), t(ecd::AcaoEcd::MsgNaoFechada));
        }
    });
    EXPECT_FALSE(abriuGerador());
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "USUARIO_ECD").isNull());
}

TEST_P(JanelaEcdTest, ABlankPathAndASubstituteBookWithoutTermAreRefusedBeforeAnyWindow)
{
    Query::run("UPDATE APURACAO_CONTABIL SET ECD_FINALIDADE_ESCRITURACAO = 1 WHERE ID_APURACAO_CONTABIL = :ID",
               {{"ID", demo::ApuracaoFechada2022}});
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECD& g = grupoEcd(d);
        EXPECT_FALSE(g.pnlECDRespTermo->isHidden());
        d.edtCaminhoECD->setText("   ");
        g.btnGerarECD->click();
        EXPECT_EQ(dialogo().lastText(), t(ecd::AcaoEcd::MsgSemCaminho));
        EXPECT_EQ(QApplication::focusWidget(), d.edtCaminhoECD);
        d.edtCaminhoECD->setText(m_pasta.filePath("ECD.txt"));
        g.btnGerarECD->click();
        EXPECT_EQ(dialogo().lastText(), t(ecd::AcaoEcd::MsgSemTermo));
        EXPECT_TRUE(d.Registro().value("USUARIO_ECD").isNull());
    });
    EXPECT_FALSE(abriuGerador());
    EXPECT_FALSE(QFile::exists(m_pasta.filePath("ECD.txt")));
}

TEST_P(JanelaEcdTest, VersionsWithoutAGeneratorWindow)
{
    // Every registered layout (1.00, 3.00 to 9.00) has its window; 2.00, no version or an unknown
    // one open none and generate nothing.
    for (const char* versao : {"2.00", "", "10.00"}) {
        SCOPED_TRACE(versao);
        naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
            d.txtVersaoECD->setText(versao);
            d.edtCaminhoECD->setText(m_pasta.filePath("ECD.txt"));
            grupoEcd(d).btnGerarECD->click();
            // No book, no stamp.
            EXPECT_TRUE(d.Registro().value("USUARIO_ECD").isNull());
            d.Cancela();
        });
        delete m_lista;
        m_lista = nullptr;
    }
    EXPECT_FALSE(abriuGerador());
    EXPECT_TRUE(storedBook(demo::ApuracaoFechada2022, sped::Book::ECD).isNull());
}

TEST_P(JanelaEcdTest, ExportingWithoutAGeneratedFileWarnsAndWritesNothing)
{
    const QString caminho = m_pasta.filePath("nada.txt");
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECD& g = grupoEcd(d);
        g.btnExportarECD->click();
        EXPECT_EQ(dialogo().lastText(), t("É necessário informar o Caminho! Por favor, verifique!"));
        d.edtCaminhoECD->setText(caminho);
        g.btnExportarECD->click();
        EXPECT_EQ(dialogo().shown.back().kind, ui::MsgKind::Warning);
        EXPECT_EQ(dialogo().lastText(), t("Não foi encontrado o arquivo gerado para a transmissão do SPED ECD!"));
    });
    EXPECT_FALSE(QFile::exists(caminho));
}

// --- the verification term and the record's rules on the ECD settings -----------------------------------

TEST_P(JanelaEcdTest, TheVerificationTermIsAttachedAndRemovedAtOnce)
{
    const QString termo = m_pasta.filePath("termo.rtf");
    {
        QFile f(termo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 termo}");
    }
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECD& g = grupoEcd(d);
        g.rdgRetificadoraECD->button(1)->click();
        EXPECT_FALSE(g.pnlECDRespTermo->isHidden());

        // A file that cannot be read changes nothing.
        dialogo().answerFile(m_pasta.filePath("falta.rtf"));
        g.btnBuscarTermo->click();
        EXPECT_TRUE(dialogo().lastText().startsWith(t("Ocorreu um erro ao anexar o arquivo. Por favor verifique.")));
        EXPECT_GT(dialogo().lastText().size(), int(strlen("Ocorreu um erro ao anexar o arquivo. Por favor verifique.")));
        EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ECD_ARQUIVO_RTF").isNull());
        EXPECT_TRUE(d.Registro().value("ECD_NOME_ARQUIVO_RTF").toString().isEmpty());

        dialogo().answerFile(termo);
        g.btnBuscarTermo->click();
        EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECD_ARQUIVO_RTF").toByteArray(), QByteArray("{\\rtf1 termo}"));
        EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECD_NOME_ARQUIVO_RTF").toString(), "termo.rtf");
        EXPECT_EQ(g.edtNomeArquivo->text(), "termo.rtf");

        g.btnExcluirTermo->click();
        EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ECD_ARQUIVO_RTF").isNull());
        EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ECD_NOME_ARQUIVO_RTF").isNull());
        EXPECT_TRUE(g.edtNomeArquivo->text().isEmpty());

        g.rdgRetificadoraECD->button(0)->click();
        EXPECT_TRUE(g.pnlECDRespTermo->isHidden());
        d.Cancela();
    });
}

TEST_P(JanelaEcdTest, ASubstituteBookWithoutTermResponsibleCannotBeClosed)
{
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        d.B_ImprimirApuracao->click();   // "Reabrir"
        ASSERT_TRUE(armazenado(demo::ApuracaoFechada2022, "DATA_FECHAMENTO").isNull());
        closing::GrupoECD& g = grupoEcd(d);
        EXPECT_TRUE(g.rdgRetificadoraECD->isEnabled());
        g.rdgRetificadoraECD->setItemIndex(1);
        d.B_ImprimirApuracao->click();   // "Fechar"
        EXPECT_EQ(dialogo().lastText(), t(closing::msg::QualificacaoTermo));
        d.Cancela();
    });
    EXPECT_TRUE(armazenado(demo::ApuracaoFechada2022, "DATA_FECHAMENTO").isNull());
    EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "ECD_FINALIDADE_ESCRITURACAO").toInt(), 0);
}

TEST_P(JanelaEcdTest, ALayout700SubstituteBookNeedsItsReason)
{
    Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL,\n"
               "       ECD_FINALIDADE_ESCRITURACAO, ECF_SIT_ESPECIAL, ECF_FORMA_APURACAO)\n"
               "VALUES (900, 2, :I, :F, 0, 0, 'A')",
               {{"I", QDate(2018, 1, 1)}, {"F", QDate(2018, 12, 31)}});
    naApuracao(demo::EmpresaServicos, 900, [&](TF_ApuracaoContabilDetalhe& d) {
        ASSERT_EQ(d.txtVersaoECD->text(), "7.00");
        grupoEcd(d).rdgRetificadoraECD->setItemIndex(1);
        d.B_Grava->click();
        EXPECT_EQ(dialogo().lastText(), t(closing::msg::MotivoSubstituicao));
        EXPECT_TRUE(d.Registro().isEditing());
        d.Cancela();
    });
    EXPECT_EQ(armazenado(900, "ECD_FINALIDADE_ESCRITURACAO").toInt(), 0);
}

// --- the generator window on its own --------------------------------------------------------------------

TEST_P(JanelaEcdTest, TheGeneratorWindowOnItsOwnChecksItsInputsAndNeedsAClosing)
{
    ASSERT_EQ(ecd::detalheApuracao(), nullptr);
    hostdb::setCurrentCompany(demo::EmpresaFilial);   // a branch's session starts on its head office
    TF_ExportacaoECD_90 w;
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_EQ(w.DBLookupComboBox1->keyValue().toInt(), demo::EmpresaIndustria);
    EXPECT_EQ(w.vIdApuracaoContabil, 0);
    const QStringList filiais = w.MemoFilial->toPlainText().split('\n');
    EXPECT_EQ(filiais.value(0), "0");
    EXPECT_TRUE(filiais.contains(QString::number(demo::FilialAtiva)));
    EXPECT_EQ(w.CB_IndicadorTipoECD->currentIndex(), 0);
    EXPECT_FALSE(w.EdCodigoSCP->isEnabled());

    // The affiliated company: its own branch codes, locked.
    escolhe(w.DBLookupComboBox1, demo::EmpresaColigada);
    EXPECT_FALSE(w.MemoFilial->isEnabled());
    EXPECT_FALSE(w.b_filial->isEnabled());
    EXPECT_FALSE(w.MemoFilial->toPlainText().split('\n').contains("0"));

    // Company 2: natures follow its bookkeeping form.
    escolhe(w.DBLookupComboBox1, demo::EmpresaServicos);
    EXPECT_TRUE(w.MemoFilial->isEnabled());
    EXPECT_EQ(w.empresa, demo::EmpresaServicos);

    // Branch search with F3 in the list: the chosen code is appended.
    dialogo().onModal("F_PesquisaGlobal5", [](QDialog& dlg) {
        auto& p = static_cast<TF_PesquisaGlobal5&>(dlg);
        ASSERT_GE(p.Query.recordCount(), 1);
        EXPECT_TRUE(p.Query.locate(t("Código"), 0));
        p.Escolhe();
    });
    w.MemoFilial->setPlainText("");
    w.MemoFilial->setFocus();
    QTest::keyClick(w.MemoFilial, Qt::Key_F3);
    EXPECT_TRUE(dialogo().modalWindows.contains("F_PesquisaGlobal5"));
    EXPECT_EQ(w.MemoFilial->toPlainText().split('\n').last(), "0");

    // Bad input: the system's message, focus where the fault is, nothing written.
    struct Caso {
        QDate inicio, fim;
        QString filial, ordem, local;
        ui::MsgKind tipo;
        QString mensagem;
        QWidget* foco;
    };
    const QString pasta = m_pasta.path();
    const std::vector<Caso> casos = {
        {QDate(2013, 12, 31), QDate(2014, 12, 31), "0", "1", pasta, ui::MsgKind::Warning,
         t("Período não permitido nesta versão. Para datas até 31/12/2013 utilizar a versão anterior específica para "
           "o período!"), nullptr},
        {QDate(), QDate(2022, 12, 31), "0", "1", pasta, ui::MsgKind::Warning, t("Período não permitido"), nullptr},
        {QDate(2022, 1, 1), QDate(2022, 12, 31), "0\n99", "1", pasta, ui::MsgKind::Error,
         t("Filial (99) não cadastrada para empresa informada!"), w.MemoFilial},
        {QDate(2022, 12, 31), QDate(2022, 1, 1), "0", "1", pasta, ui::MsgKind::Error,
         t("A Data Final deverá ser maior que a Data Inicial!"), w.cxDateEdit1},
        {QDate(2022, 1, 1), QDate(2022, 12, 31), "0", "", pasta, ui::MsgKind::Error,
         t("É necessário preencher o campo Ordem!"), w.Edit2},
        {QDate(2022, 1, 1), QDate(2022, 12, 31), "0", "1", "", ui::MsgKind::Error,
         t("É necessário informar o Caminho onde o Arquivo será gerado!"), w.EditCaminho},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        w.cxDateEdit1->setDate(c.inicio);
        w.cxDateEdit2->setDate(c.fim);
        w.MemoFilial->setPlainText(c.filial);
        w.Edit2->setText(c.ordem);
        w.EditCaminho->setText(c.local);
        w.B_Visualiza->click();
        ASSERT_FALSE(dialogo().shown.empty());
        EXPECT_EQ(dialogo().shown.back().kind, c.tipo);
        EXPECT_TRUE(dialogo().lastText().startsWith(c.mensagem));
        if (c.foco) {
            EXPECT_EQ(QApplication::focusWidget(), c.foco);
        }
        EXPECT_FALSE(w.BotaoClicado);
        EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());
    }

    // The guard: while a run goes on, a press does nothing.
    w.cxDateEdit1->setDate(QDate(2022, 1, 1));
    w.cxDateEdit2->setDate(QDate(2022, 12, 31));
    w.MemoFilial->setPlainText("0");
    w.Edit2->setText("1");
    w.EditCaminho->setText(QDir::toNativeSeparators(pasta));
    const size_t antes = dialogo().shown.size();
    w.BotaoClicado = true;
    w.B_Visualiza->click();
    EXPECT_EQ(dialogo().shown.size(), antes);
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());
    w.BotaoClicado = false;

    // Without a closing there is no identification of the book (record 0000) to write: refused,
    // nothing written, nothing stored anywhere.
    w.B_Visualiza->click();
    EXPECT_TRUE(dialogo().lastText().startsWith(t("Operação não permitida!"))) << dialogo().lastText().toStdString();
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(w.BotaoClicado);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL_ARQUIVO").toInt(), 0);
}

TEST_P(JanelaEcdTest, NaturesFollowTheBookkeepingForm)
{
    struct Caso {
        const char* forma;
        std::vector<int> ativas;
    };
    const std::vector<Caso> casos = {
        {"G", {}}, {"R", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {"B", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"A", {11, 12}}, {"Z", {11, 12}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        Query::run("UPDATE EMPRESA SET FORMA_ESCRITURACAO_SPED = :F WHERE CODIGO_EMPRESA = 2", {{"F", QString(c.forma)}});
        TF_ExportacaoECD_90 w;
        w.show();
        for (int n = 1; n <= 12; ++n)
            w.CheckBox(n)->setChecked(true);
        escolhe(w.DBLookupComboBox1, demo::EmpresaServicos);
        for (int n = 1; n <= 12; ++n) {
            const bool ativa = std::find(c.ativas.begin(), c.ativas.end(), n) != c.ativas.end();
            EXPECT_EQ(w.CheckBox(n)->isEnabled(), ativa) << n;
            if (!ativa) {
                EXPECT_FALSE(w.CheckBox(n)->isChecked()) << n;
            }
        }
        if (c.ativas.size() == 2) {   // the two summary books exclude each other
            w.CheckBox(11)->setChecked(true);
            w.CheckBox(12)->setChecked(true);
            EXPECT_FALSE(w.CheckBox(11)->isChecked());
        }
    }
}

TEST_P(JanelaEcdTest, TheGeneratorWindowsOtherControls)
{
    TF_ExportacaoECD_90 w;
    w.show();
    QApplication::processEvents();
    // "Salvar em": a folder picker starting in a folder of this machine, then in the one chosen.
    ui::RecentFolder::forget();
    dialogo().answerFile(m_pasta.path());
    w.SpeedButton2->click();
    ASSERT_FALSE(dialogo().fileRequests.empty());
    EXPECT_EQ(dialogo().fileRequests.back().mode, ui::FileRequest::Folder);
    EXPECT_TRUE(QFileInfo(dialogo().fileRequests.back().directory).isDir());
    EXPECT_EQ(QDir::fromNativeSeparators(w.EditCaminho->text()), m_pasta.path());
    w.SpeedButton2->click();
    EXPECT_EQ(dialogo().fileRequests.back().directory, m_pasta.path());
    ui::RecentFolder::forget();
    // The substitute purpose opens the hash; the original clears and closes it.
    w.rdgFinalidade->button(1)->click();
    EXPECT_TRUE(w.edtHash->isEnabled());
    w.edtHash->setText("ABC");
    w.rdgFinalidade->button(0)->click();
    EXPECT_TRUE(w.edtHash->text().isEmpty());
    EXPECT_FALSE(w.edtHash->isEnabled());
    // The SCP code only for an ECD type other than the first.
    w.CB_IndicadorTipoECD->setCurrentIndex(2);
    emit w.CB_IndicadorTipoECD->activated(2);
    EXPECT_TRUE(w.EdCodigoSCP->isEnabled());
    w.EdCodigoSCP->setText("SCP1");
    w.CB_IndicadorTipoECD->setCurrentIndex(0);
    emit w.CB_IndicadorTipoECD->activated(0);
    EXPECT_FALSE(w.EdCodigoSCP->isEnabled());
    EXPECT_TRUE(w.EdCodigoSCP->text().isEmpty());
}

// --- the ECF group ----------------------------------------------------------------------------------------

TEST_P(JanelaEcdTest, TheEcfGroupGeneratesStampsSavesAndExports)
{
    const QString caminho = m_pasta.filePath("ECF.txt");
    const QString copia = m_pasta.filePath("ECF_copia.txt");
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECF& g = grupoEcf(d);
        EXPECT_EQ(d.txtVersaoECF->text(), "0009");
        EXPECT_TRUE(g.opcoesRetificadoraECF->button(0)->isChecked());
        EXPECT_TRUE(g.edtJustificativaECFDiferenca->isEnabled());
        EXPECT_FALSE(g.edtJustificativaECFDiferenca->isReadOnly());   // never locked

        // Refusals: no path.
        g.btnGerarECF->click();
        EXPECT_EQ(dialogo().lastText(), t("É necessário informar o Caminho! Por favor, verifique!"));
        EXPECT_EQ(dialogo().shown.back().caption, t("Apuração Contábil"));
        // Nothing generated yet: export warns.
        d.edtCaminhoECF->setText(copia);
        g.btnExportarECF->click();
        EXPECT_EQ(dialogo().lastText(), t(ecf::AcaoEcf::MsgSemArquivo));
        EXPECT_TRUE(g.btnExportarECF->isEnabled());
        EXPECT_FALSE(QFile::exists(copia));

        // A justification typed before "Gerar" is saved before the generator reads the closing.
        g.edtJustificativaECFDiferenca->setFocus();
        QTest::keyClicks(g.edtJustificativaECFDiferenca, "DIFERENCA EXPLICADA");
        d.edtCaminhoECF->setFocus();
        d.edtCaminhoECF->setText(caminho);
        for (int vez = 0; vez < 2; ++vez) {   // twice in a row: both work and stamp
            g.btnGerarECF->click();
            EXPECT_EQ(dialogo().lastText(), t(ecf::AcaoEcf::MsgSucesso));
            EXPECT_FALSE(d.F_Mensagem->isVisible());
            EXPECT_TRUE(d.Registro().isEditing());
        }
        const QByteArray arquivo = le(caminho);
        EXPECT_TRUE(arquivo.startsWith("|0000|LECF|"));
        EXPECT_TRUE(arquivo.contains("DIFERENCA EXPLICADA"));
        EXPECT_EQ(storedBook(demo::ApuracaoFechada2022, sped::Book::ECF).toByteArray(), arquivo);
        EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "USUARIO_ECF").toString(), UsuarioBanco());
        EXPECT_EQ(armazenado(demo::ApuracaoFechada2022, "ULTIMA_DATA_GERACAO_ECF").toDate(), DataServidor().date());
        EXPECT_EQ(d.Registro().value("USUARIO_ECF").toString(), UsuarioBanco());

        d.edtCaminhoECF->setText(copia);
        g.btnExportarECF->click();
        EXPECT_EQ(dialogo().lastText(), t(ecf::AcaoEcf::MsgExportado));
        EXPECT_EQ(le(copia), arquivo);
    });
}

TEST_P(JanelaEcdTest, TheEcfOfAnOpenClosingIsRefusedBeforeThePath)
{
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        grupoEcf(d).btnGerarECF->click();
        EXPECT_EQ(dialogo().lastText(), t(ecf::AcaoEcf::MsgNaoFechada));
        EXPECT_EQ(dialogo().shown.back().kind, ui::MsgKind::Error);
        d.Cancela();
    });
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "USUARIO_ECF").isNull());
}

APURACAO_DB_TESTS(JanelaEcdTest);
