// Copying a period's parametrisation (M300, M350, L210) to another period or closing, through the
// copy windows as the IRPJ and CSLL tab opens them: the destination receives the lines with their
// accounts, entries and Part B postings and its totals are recomputed; a refused or failed copy
// leaves the destination as it was.
#include "AbaTeste.h"

#include "lalur/TF_Copiar_Parametrizacao.h"
#include "platform/db/Error.h"
#include "platform/hostdb/LalurPeriods.h"
#include "platform/hostdb/Routines.h"

using db::Query;
using hostdb::Routines;
using namespace lalurtest;
namespace demo = hostdb::demo;

namespace {

const QDate T1(2023, 1, 1), T2(2023, 4, 1), T3(2023, 7, 1);
constexpr double Aberta = demo::ApuracaoAberta2023;
constexpr double Nova = 50;   // a second open closing of company 1, 2024, annual

// Everything a period of a book holds: its lines with value and history, and (IRPJ/CSLL) the
// number of their accounts, entries and Part B postings ("8.60=500/multas/1 2 1").
QString conteudo(const QString& livro, double id, const QDate& inicio)
{
    const bool l210 = livro == "L210";
    const QString partes =
        l210 ? QString("NULL AS HISTORICO, 0 AS CONTAS, 0 AS ENTRADAS, 0 AS POSTAGENS")
             : QString("L.HISTORICO,\n"
                       " (SELECT COUNT(*) FROM APURACAO_%1_CONTAS C WHERE C.ID_APURACAO_%1 = L.ID_APURACAO_%1) AS CONTAS,\n"
                       " (SELECT COUNT(*) FROM APURACAO_%1_LANCAMENTOS N JOIN APURACAO_%1_CONTAS C ON\n"
                       "   C.ID_APURACAO_%1_CONTAS = N.ID_APURACAO_%1_CONTAS WHERE C.ID_APURACAO_%1 = L.ID_APURACAO_%1) AS ENTRADAS,\n"
                       " (SELECT COUNT(*) FROM APURACAO_%1_LANC_PARTEB P WHERE P.ID_APURACAO_%1 = L.ID_APURACAO_%1) AS POSTAGENS")
                   .arg(livro);
    Query q(QString("SELECT T.CODIGO_LANCAMENTO AS CODIGO, L.VALOR, %1\n"
                    "  FROM APURACAO_%2 L JOIN TIPO_LANCAMENTO_%2 T ON T.ID_TIPO_LANCAMENTO_%2 = L.ID_TIPO_LANCAMENTO_%2\n"
                    " WHERE L.ID_APURACAO_CONTABIL = :ID AND L.DATA_INICIAL = :I ORDER BY T.CODIGO_LANCAMENTO")
                .arg(partes, livro));
    q.bind("ID", id).bind("I", inicio);
    QStringList out;
    q.exec();
    while (q.next())
        out << QString("%1=%2/%3/%4 %5 %6")
                   .arg(q.value("CODIGO").toString(), q.value("VALOR").toString(), q.value("HISTORICO").toString(),
                        q.value("CONTAS").toString(), q.value("ENTRADAS").toString(), q.value("POSTAGENS").toString());
    return out.join("; ");
}

// The line of a code in a period's content.
QString linhaDe(const QString& conteudo, const QString& codigo)
{
    for (const QString& l : conteudo.split("; "))
        if (l.startsWith(codigo + "="))
            return l;
    return {};
}

class CopiaParametrizacao : public AbaTeste {
protected:
    void SetUp() override
    {
        AbaTeste::SetUp();
        if (IsSkipped())
            return;
        // Closing 2 quarterly with its books; line 8.60 of its first quarter carries 500,00 with an
        // account, two entries and a Part B posting; L210 line 2 of the first quarter 1.000,00.
        Query::run("UPDATE APURACAO_CONTABIL SET ECF_FORMA_APURACAO = 'T' WHERE ID_APURACAO_CONTABIL = 2");
        for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs", "INSERE_PERIODOS_L210"})
            Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {Aberta, 1, T1});
        Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL,"
                   " ECF_FORMA_APURACAO) VALUES (:ID, 1, :I, :F, 'A')",
                   {{"ID", Nova}, {"I", QDate(2024, 1, 1)}, {"F", QDate(2024, 12, 31)}});
        const double l860 = idLinha("LALUR", Aberta, "8.60", T1);
        Query::run("UPDATE APURACAO_LALUR SET VALOR = 500, HISTORICO = 'multas' WHERE ID_APURACAO_LALUR = :L", {{"L", l860}});
        Query::run("INSERT INTO APURACAO_LALUR_CONTAS (ID_APURACAO_LALUR_CONTAS, ID_APURACAO_LALUR, CODIGO_CONTA_CONTABIL,"
                   " VALOR, TIPO) SELECT 800, :L, CODIGO_CONTA_CONTABIL, 500, 'D' FROM APURACAO_LALUR_CONTAS"
                   " WHERE ID_APURACAO_LALUR_CONTAS = 4",
                   {{"L", l860}});
        for (int n : {1, 2})
            Query::run("INSERT INTO APURACAO_LALUR_LANCAMENTOS (ID_APURACAO_LALUR_LANCAMENTOS, ID_APURACAO_LALUR_CONTAS,"
                       " NUMERO_LANCAMENTO) VALUES (:ID, 800, :N)",
                       {{"ID", 800 + n}, {"N", n}});
        Query::run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA,"
                   " DESCRICAO, TIPO_TRIBUTO) VALUES (900, 2, 'PB-2023', 'Adições', 'I')");
        Query::run("INSERT INTO APURACAO_LALUR_LANC_PARTEB (ID_APURACAO_LALUR_LANC_PARTEB, ID_APURACAO_LALUR,"
                   " ID_APURACAO_LALUR_C_PARTEB, VALOR, TIPO) VALUES (900, :L, 900, 50, 'D')",
                   {{"L", l860}});
        Query::run("UPDATE APURACAO_L210 SET VALOR = 1000 WHERE ID_APURACAO_L210 = :L", {{"L", idLinha("L210", Aberta, "2", T1)}});
    }
    void TearDown() override
    {
        // The copy routine a test may have replaced.
        Routines::add("PKG_APURACAO_CONTABIL.copiaperiodolalur", [](db::Connection& c, const QVariantList& a) -> QVariant {
            return hostdb::lalur::copiaPeriodo(c, hostdb::lalur::Livro::Lalur, a[0].toLongLong(), a[1].toString(),
                                               a[2].toLongLong(), a[3].toString());
        });
        AbaTeste::TearDown();
    }
    static double idLinha(const QString& livro, double id, const QString& codigo, const QDate& inicio)
    {
        return Query::scalar(QString("SELECT L.ID_APURACAO_%1 FROM APURACAO_%1 L JOIN TIPO_LANCAMENTO_%1 T"
                                     " ON T.ID_TIPO_LANCAMENTO_%1 = L.ID_TIPO_LANCAMENTO_%1"
                                     " WHERE L.ID_APURACAO_CONTABIL = :ID AND T.CODIGO_LANCAMENTO = :C AND L.DATA_INICIAL = :I")
                                 .arg(livro),
                             {{"ID", id}, {"C", codigo}, {"I", inicio}})
            .toDouble();
    }
    // Opens a copy window of the closing in the tab (through its copy button) and runs `acao` in it.
    void naCopia(QToolButton* botao, const QString& janela, std::function<void(TF_Copiar_Parametrizacao&)> acao)
    {
        bool abriu = false;
        dialogo().onModal(janela, [&](QDialog& w) {
            abriu = true;
            acao(static_cast<TF_Copiar_Parametrizacao&>(w));
        });
        botao->click();
        EXPECT_TRUE(abriu);
    }
    // Types the destination closing and chooses its period.
    static void destino(TF_Copiar_Parametrizacao& j, const QString& id, const QString& periodo)
    {
        digita(j.EDT_ApuracaoDestino, id);
        sai(j.EDT_ApuracaoDestino);
        const int i = j.CMB_PeriodoDestino->findText(periodo);
        ASSERT_GE(i, 0) << periodo.toStdString();
        j.CMB_PeriodoDestino->setCurrentIndex(i);
    }
};

} // namespace

TEST_P(CopiaParametrizacao, APeriodIsCopiedToAnotherPeriodAndItsTotalsFollow)
{
    lalur::AbaIRPJCSLL& a = abre(Aberta);
    a.Lalur.paginas->setCurrentWidget(a.Lalur.abaDemonstracao);
    const QString origem = conteudo("LALUR", Aberta, T1);
    EXPECT_EQ(linhaDe(origem, "8.60"), "8.60=500/multas/1 2 1");
    naCopia(a.Lalur.trimestres[0].copia, "F_Copiar_Parametrizacao_M300", [&](TF_Copiar_Parametrizacao& j) {
        EXPECT_EQ(j.windowTitle(), t("Copiar parametrização do M300 e Registros Filhos"));
        EXPECT_EQ(j.EDT_Apuracao->text(), "2");
        EXPECT_EQ(j.LBLDataApuracao->text(), "01/01/2023 a 31/12/2023");
        EXPECT_EQ(j.CMB_Periodo->count(), 4);
        EXPECT_EQ(j.CMB_Periodo->currentText(), "1o Trimestre");
        destino(j, "2", "2o Trimestre");
        EXPECT_EQ(j.LBLDescApuracaoDestino->text(), "01/01/2023 a 31/12/2023");
        EXPECT_EQ(j.codigoOrigem(), "T1");
        EXPECT_EQ(j.codigoDestino(), "T2");
        j.B_Copiar->click();
        EXPECT_EQ(dialogo().lastText(), t("Cópia efetuada com sucesso!"));
        j.B_Sair->click();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
    EXPECT_EQ(linhaDe(conteudo("LALUR", Aberta, T2), "8.60"), "8.60=500/multas/1 2 1");
    EXPECT_EQ(linhaDe(conteudo("LALUR", Aberta, T1), "8.60"), linhaDe(origem, "8.60")) << "the origin stays";
    // The destination's totals were recomputed in the same transaction.
    EXPECT_DOUBLE_EQ(valorLinha("LALUR", Aberta, "93", T2).toDouble(), 500 + valorLinha("LALUR", Aberta, "9", T2).toDouble());
    EXPECT_EQ(a.Lalur.periodos->currentIndex(), 0);
    EXPECT_GT(a.Q_Trimestres[1].recordCount(), 100);
}

TEST_P(CopiaParametrizacao, APeriodIsCopiedToAnotherClosingAndAnL210CopyRecomputesItsLines)
{
    lalur::AbaIRPJCSLL& a = abre(Aberta);
    // M300: the first quarter onto the year of the 2024 closing, which has no rows yet.
    naCopia(a.Lalur.trimestres[0].copia, "F_Copiar_Parametrizacao_M300", [&](TF_Copiar_Parametrizacao& j) {
        destino(j, QString::number(Nova), "Ano");
        EXPECT_FALSE(j.CMB_PeriodoDestino->isEnabled());
        EXPECT_EQ(j.codigoDestino(), "A");
        j.B_Copiar->click();
    });
    EXPECT_EQ(linhaDe(conteudo("LALUR", Nova, QDate(2024, 1, 1)), "8.60"), "8.60=500/multas/1 2 1");
    EXPECT_EQ(Query::scalar("SELECT CODIGO_CONTA FROM APURACAO_LALUR_CONTAS_PARTEB WHERE ID_APURACAO_CONTABIL = :ID",
                            {{"ID", Nova}})
                  .toString(),
              "PB-2023")
        << "the Part B account comes along";

    // L210 of the same closing: the origin's quarter is not offered; line 99 of the third
    // quarter follows the copied value.
    a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
    naCopia(a.B_CopiaL210, "F_Copiar_Parametrizacao_L210", [&](TF_Copiar_Parametrizacao& j) {
        EXPECT_EQ(j.windowTitle(), t("Copiar parametrização do L210"));
        EXPECT_FALSE(j.CMB_Periodo->isEnabled());
        destino(j, "2", "3o Trimestre");
        EXPECT_EQ(j.CMB_PeriodoDestino->count(), 3);
        EXPECT_EQ(j.CMB_PeriodoDestino->findText("1o Trimestre"), -1);
        j.B_Copiar->click();
    });
    EXPECT_DOUBLE_EQ(valorLinha("L210", Aberta, "2", T3).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(valorLinha("L210", Aberta, "99", T3).toDouble(), 1000);
    EXPECT_EQ(a.TbC_L210->currentIndex(), 0) << "the grid is back on the tab chosen before";
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
}

TEST_P(CopiaParametrizacao, RefusedCopiesChangeNothing)
{
    Query::run("UPDATE APURACAO_LALUR SET VALOR = 7 WHERE ID_APURACAO_LALUR = :L", {{"L", idLinha("LALUR", Aberta, "8.60", T2)}});
    lalur::AbaIRPJCSLL& a = abre(Aberta);
    struct Caso {
        const char* destino;
        const char* periodo;
        const char* mensagem;
        ui::Answer resposta;
    };
    const Caso casos[] = {
        {"", "", "Por favor, informe a apuração de destino!", ui::Answer::None},
        {"999", "", "Apuração não encontrada! Por favor, verifique.", ui::Answer::None},
        {"1", "", "Apuração de Destino esta Fechada! Por favor, verifique.", ui::Answer::None},
        {"2", "1o Trimestre", "Os períodos de apuração não podem ser iguais! Por favor, verifique.", ui::Answer::None},
        // The second quarter has a value: "No" copies nothing.
        {"2", "2o Trimestre", "Já possui valores informados no periodo destino, deseja prosseguir?", ui::Answer::No},
    };
    const QString antes = conteudo("LALUR", Aberta, T2), anual = conteudo("LALUR", demo::ApuracaoFechada2022, QDate(2022, 1, 1));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        dialogo().shown.clear();
        naCopia(a.Lalur.trimestres[0].copia, "F_Copiar_Parametrizacao_M300", [&](TF_Copiar_Parametrizacao& j) {
            if (*c.destino) {
                j.EDT_ApuracaoDestino->setText(c.destino);
                if (*c.periodo) {
                    j.CarregaDestino(true);
                    j.CMB_PeriodoDestino->setCurrentIndex(j.CMB_PeriodoDestino->findText(c.periodo));
                }
            }
            if (c.resposta != ui::Answer::None)
                dialogo().answer(c.resposta);
            j.B_Copiar->click();
        });
        ASSERT_FALSE(dialogo().shown.empty());
        EXPECT_EQ(dialogo().shown.front().text, t(c.mensagem));
        EXPECT_EQ(conteudo("LALUR", Aberta, T2), antes);
    }
    EXPECT_EQ(conteudo("LALUR", demo::ApuracaoFechada2022, QDate(2022, 1, 1)), anual);
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
}

TEST_P(CopiaParametrizacao, AFailedCopyLeavesTheDestinationAsItWas)
{
    // The copy routine fails after it wrote part of the destination, as a database error would.
    Routines::add("PKG_APURACAO_CONTABIL.copiaperiodolalur", [](db::Connection& c, const QVariantList& a) -> QVariant {
        hostdb::lalur::copiaPeriodo(c, hostdb::lalur::Livro::Lalur, a[0].toLongLong(), a[1].toString(), a[2].toLongLong(),
                                    a[3].toString());
        throw db::Error("falha no meio da cópia");
    });
    lalur::AbaIRPJCSLL& a = abre(Aberta);
    const QString antes = conteudo("LALUR", Aberta, T2);
    const int contas = Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS").toInt();
    naCopia(a.Lalur.trimestres[0].copia, "F_Copiar_Parametrizacao_M300", [&](TF_Copiar_Parametrizacao& j) {
        destino(j, "2", "2o Trimestre");
        j.B_Copiar->click();
        EXPECT_TRUE(j.isVisible());
    });
    EXPECT_EQ(erros, QStringList({"falha no meio da cópia"}));
    EXPECT_EQ(conteudo("LALUR", Aberta, T2), antes);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS").toInt(), contas);
    EXPECT_FALSE(conn().inTransaction());
}

APURACAO_DB_TESTS(CopiaParametrizacao);
