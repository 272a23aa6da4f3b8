// Deleting a closing from the closings list: the question names what goes with it, and the closing
// and every row that depends on it (consolidation, extemporaneous entries, the stored ECD and ECF,
// the e-LALUR, e-LACS and L210 books with their accounts, entries and Part B postings, the Part B
// accounts) go in one transaction; a failure deletes nothing. On both databases, with the demonstration's closings.
#include "BooksFixture.h"
#include "ClosingWindowTest.h"

#include "closing/RegistroApuracao.h"
#include "platform/db/Error.h"
#include "platform/hostdb/Schema.h"
#include "platform/ui/Guard.h"

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;

namespace {

int conta(const QString& sql, const QMap<QString, QVariant>& p = {}) { return Query::scalar(sql, p).toInt(); }

// Rows of a closing in every table keyed by a closing, and the rows of the tables that hang on
// the books' lines, by table.
QMap<QString, int> dependentes(double id)
{
    QMap<QString, int> n = contaLivros(id);
    for (const hostdb::Table& t : hostdb::tables()) {
        if (t.name == "APURACAO_CONTABIL")
            continue;
        for (const hostdb::Column& c : t.columns)
            if (c.name == "ID_APURACAO_CONTABIL")
                n[t.name] = conta("SELECT COUNT(*) FROM " + t.name + " WHERE ID_APURACAO_CONTABIL = :ID", {{"ID", id}});
    }
    return n;
}

// Rows of the tables under the books' lines whose line or account no longer exists.
int orfaos()
{
    int n = 0;
    for (const char* livro : {"LALUR", "LACS"}) {
        n += conta(QString("SELECT COUNT(*) FROM APURACAO_%1_CONTAS C WHERE NOT EXISTS "
                           "(SELECT 1 FROM APURACAO_%1 L WHERE L.ID_APURACAO_%1 = C.ID_APURACAO_%1)")
                       .arg(livro));
        n += conta(QString("SELECT COUNT(*) FROM APURACAO_%1_LANC_PARTEB P WHERE NOT EXISTS "
                           "(SELECT 1 FROM APURACAO_%1 L WHERE L.ID_APURACAO_%1 = P.ID_APURACAO_%1)")
                       .arg(livro));
        n += conta(QString("SELECT COUNT(*) FROM APURACAO_%1_LANCAMENTOS E WHERE NOT EXISTS "
                           "(SELECT 1 FROM APURACAO_%1_CONTAS C WHERE C.ID_APURACAO_%1_CONTAS = E.ID_APURACAO_%1_CONTAS)")
                       .arg(livro));
    }
    return n;
}

// The open 2023 closing gets a row in every dependent table: a consolidation, an extemporaneous
// entry, and its books with what hangs on their lines.
void preencheApuracaoAberta()
{
    const double id = demo::ApuracaoAberta2023;
    const QMap<QString, QVariant> p = {{"ID", id}};
    Query::run("INSERT INTO ECD_EMPRESA_CONSOLIDADA (ID_ECD_EMPRESA_CONSOLIDADA, ID_APURACAO_CONTABIL, CODIGO_EMPRESA,"
               " PARTICIPACAO, PERCENTUAL_CONSOLIDACAO) VALUES (900001, :ID, 2, 100, 100)", p);
    for (int i : {900001, 900002})
        Query::run("INSERT INTO ECD_CONTA_CONSOLIDADA (ID_ECD_CONTA_CONSOLIDADA, ID_APURACAO_CONTABIL,"
                   " CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA_CONSOLIDADA) VALUES (:K, :ID, :K, 2, 1)",
                   {{"K", i}, {"ID", id}});
    Query::run("INSERT INTO ECD_VALOR_ELIMINADO (ID_ECD_VALOR_ELIMINADO, ID_APURACAO_CONTABIL, CODIGO_CONTA_CONTABIL,"
               " EMPRESA_PARTICIPANTE, CONTRA_PARTIDA, VALOR, TIPO) VALUES (900001, :ID, 1, 2, 1, 50, 'C')", p);
    Query::run("INSERT INTO LANCAMENTO_EXTEMPORANEO (ID_LANCAMENTO_EXTEMPORANEO, ID_APURACAO_CONTABIL,"
               " ID_LANCAMENTO_CONTABIL, MOTIVO) VALUES (900001, :ID, 900001, 'Esquecido')", p);
    preencheLivros(id, QDate(2023, 1, 1));
    storeBook(id, sped::Book::ECD, "|0000|LECD|\r\n");
    storeBook(id, sped::Book::ECF, "|0000|LECF|\r\n");
}

// The scripted dialogs, with something done when a message is shown (before it is answered).
class DialogosComAcao : public ui::ScriptedDialogs {
public:
    std::function<void(const ui::Message&)> aoMostrar;
    ui::Answer message(const ui::Message& m) override
    {
        if (aoMostrar)
            aoMostrar(m);
        return ScriptedDialogs::message(m);
    }
};

} // namespace

class ClosingDeletionTest : public ClosingWindowTest {
protected:
    void SetUp() override
    {
        ClosingWindowTest::SetUp();
        if (IsSkipped())
            return;
        preencheApuracaoAberta();
        m_antes = dependentes(demo::ApuracaoAberta2023);
        for (const char* tabela :
             {"ECD_EMPRESA_CONSOLIDADA", "ECD_CONTA_CONSOLIDADA", "ECD_VALOR_ELIMINADO", "LANCAMENTO_EXTEMPORANEO",
              "APURACAO_CONTABIL_ARQUIVO",
              "APURACAO_LALUR", "APURACAO_LACS", "APURACAO_L210", "APURACAO_LALUR_CONTAS_PARTEB",
              "APURACAO_LALUR_CONTAS", "APURACAO_LALUR_LANCAMENTOS", "APURACAO_LALUR_LANC_PARTEB",
              "APURACAO_LACS_CONTAS", "APURACAO_LACS_LANCAMENTOS", "APURACAO_LACS_LANC_PARTEB"})
            ASSERT_GT(m_antes.value(tabela), 0) << tabela << ": a row to lose";
        m_outra = dependentes(demo::ApuracaoFechada2022);
    }
    void clicaExclui(double id)
    {
        ASSERT_TRUE(m_lista->MainTable.locate("ID_APURACAO_CONTABIL", id));
        m_lista->B_Exclui->click();
    }

    QMap<QString, int> m_antes;   // the 2023 closing's dependent rows
    QMap<QString, int> m_outra;   // the 2022 closing's
};

TEST_P(ClosingDeletionTest, TheQuestionNamesWhatGoesAndEverythingGoesTogether)
{
    abre();
    // Declined: everything stays.
    dialogo().answer(ui::Answer::No);
    clicaExclui(demo::ApuracaoAberta2023);
    const auto& n = m_antes;
    EXPECT_EQ(dialogo().lastText(),
              t("Deseja excluir registro?\rSerão excluídos também os dados da apuração: "
                "1 lançamento extemporâneo, 1 empresa consolidada, 2 contas do plano de contas consolidado, "
                "1 valor eliminado, 2 arquivos SPED gerados, %1 linhas do e-LALUR, %2 linhas do e-LACS, %3 linhas do L210 e "
                "1 conta da parte B.")
                  .arg(n.value("APURACAO_LALUR"))
                  .arg(n.value("APURACAO_LACS"))
                  .arg(n.value("APURACAO_L210")));
    EXPECT_EQ(dialogo().shown.back().kind, ui::MsgKind::Confirmation);
    EXPECT_FALSE(armazenado(demo::ApuracaoAberta2023, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(dependentes(demo::ApuracaoAberta2023), m_antes);

    dialogo().answer(ui::Answer::Yes);
    clicaExclui(demo::ApuracaoAberta2023);
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ID_APURACAO_CONTABIL").isNull());
    for (auto it = m_antes.cbegin(); it != m_antes.cend(); ++it)
        EXPECT_EQ(dependentes(demo::ApuracaoAberta2023).value(it.key()), 0) << it.key().toStdString();
    EXPECT_EQ(orfaos(), 0);
    EXPECT_EQ(dependentes(demo::ApuracaoFechada2022), m_outra);
    EXPECT_EQ(m_lista->MainTable.recordCount(), 1);
    EXPECT_FALSE(db::Connection::dataBase().inTransaction());
}

TEST_P(ClosingDeletionTest, AClosingWithoutDependentRowsIsAskedAboutPlainly)
{
    Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) "
               "VALUES (900, 1, :I, :F)", {{"I", QDate(2024, 1, 1)}, {"F", QDate(2024, 12, 31)}});
    abre();
    dialogo().answer(ui::Answer::Yes);
    clicaExclui(900);
    EXPECT_EQ(dialogo().lastText(), t("Deseja excluir registro?"));
    EXPECT_TRUE(armazenado(900, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(dependentes(demo::ApuracaoAberta2023), m_antes);
}

TEST_P(ClosingDeletionTest, AFailureOrARefusalDeletesNothing)
{
    // The Part B accounts, the last rows to go, cannot: everything deleted before is given back.
    auto dialogos = std::make_shared<DialogosComAcao>();
    const auto anterior = ui::Dialogs::install(dialogos);
    dialogos->aoMostrar = [](const ui::Message& m) {
        if (m.kind == ui::MsgKind::Confirmation)
            Query::run("ALTER TABLE APURACAO_LALUR_CONTAS_PARTEB RENAME TO PARTEB_FORA");
    };
    QStringList erros;
    ui::ExceptionHandler::install([&](QObject*, const std::exception& e) { erros << db::exceptionText(e); });
    abre();
    dialogos->answer(ui::Answer::Yes);
    clicaExclui(demo::ApuracaoAberta2023);
    Query::run("ALTER TABLE PARTEB_FORA RENAME TO APURACAO_LALUR_CONTAS_PARTEB");
    ui::ExceptionHandler::install({});
    EXPECT_EQ(erros.size(), 1);
    EXPECT_FALSE(db::Connection::dataBase().inTransaction());
    EXPECT_FALSE(armazenado(demo::ApuracaoAberta2023, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(dependentes(demo::ApuracaoAberta2023), m_antes);
    EXPECT_EQ(m_lista->MainTable.recordCount(), 2);
    EXPECT_FALSE(m_lista->MainTable.updatesPending());

    // A closed closing is refused after the question: nothing goes either.
    dialogos->aoMostrar = nullptr;
    dialogos->answer(ui::Answer::Yes);
    clicaExclui(demo::ApuracaoFechada2022);
    EXPECT_EQ(dialogos->lastText(), t(closing::msg::ExclusaoFechada));
    EXPECT_FALSE(armazenado(demo::ApuracaoFechada2022, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(dependentes(demo::ApuracaoFechada2022), m_outra);
    ui::Dialogs::install(anterior);
}

APURACAO_DB_TESTS(ClosingDeletionTest);
