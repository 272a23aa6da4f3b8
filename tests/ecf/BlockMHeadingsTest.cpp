// ECF block M writes no heading line of the e-LALUR / e-LACS catalogues: M300 and M350 take the
// natures A, E, P and L only, so a line of kind "R" (Rótulo), or one whose nature is "R", is left out
// with whatever hangs on it, and the counts follow; on both databases.
#include "FixtureEcf.h"
#include "LinhasEcf.h"
#include "support/TestDb.h"

#include "ecf/TF_ExportacaoECF_9.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"

#include <QFile>
#include <QTemporaryDir>

using db::Query;

namespace {

struct Linha {
    const char* livro;      // LALUR / LACS
    int id;
    const char* codigo;
    const char* tipo;       // line kind (null: none)
    const char* natureza;   // TIPO_LANCAMENTO (null: none; a CSLL line reads it as "E")
    bool escrita;
};

// Added to the example company's catalogues (FixtureEcf.h), whose own lines are all written.
const Linha linhas[] = {
    {"LALUR", 10, "1", "R", "R", false},      // a heading
    {"LALUR", 11, "5", "E", "R", false},      // written as a heading: the layout refuses "R"
    {"LALUR", 12, "7", nullptr, "A", true},   // no kind: not a heading
    {"LACS", 10, "1", "R", nullptr, false},   // a heading without nature (it would read "E")
    {"LACS", 11, "3", "R", "E", false},       // a heading whatever its nature says
    {"LACS", 12, "4", "CA", "A", true},
};

QVariant texto(const char* s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); }

class BlockMHeadings : public fixture::ExemploTest {
protected:
    void SetUp() override
    {
        ExemploTest::SetUp();
        if (IsSkipped())
            return;
        for (const Linha& l : linhas)
            Query::run(QString("INSERT INTO TIPO_LANCAMENTO_%1 (ID_TIPO_LANCAMENTO_%1, CODIGO_LANCAMENTO,\n"
                               "  DESCRICAO_LANCAMENTO, TIPO, TIPO_LANCAMENTO, DATA_INICIO_VALIDADE)\n"
                               "VALUES (:ID, :C, :D, :T, :N, :I)")
                           .arg(l.livro),
                       {{"ID", l.id}, {"C", l.codigo}, {"D", QString("Linha %1").arg(l.codigo)}, {"T", texto(l.tipo)},
                        {"N", texto(l.natureza)}, {"I", QDate(2015, 1, 1)}});
        // Closing 1 (quarterly) gets the new lines in its four quarters.
        for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs"})
            hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {1, 1, QDate(2022, 1, 1)});
        // The first quarter's heading of each book carries an account with an entry and a Part B
        // posting: they go with it.
        for (const char* livro : {"LALUR", "LACS"}) {
            const qlonglong linha =
                Query::scalar(QString("SELECT ID_APURACAO_%1 FROM APURACAO_%1 WHERE ID_APURACAO_CONTABIL = 1 AND "
                                      "ID_TIPO_LANCAMENTO_%1 = 10 AND DATA_INICIAL = :I")
                                  .arg(livro),
                              {{"I", QDate(2022, 1, 1)}})
                    .toLongLong();
            ASSERT_GT(linha, 0);
            Query::run(QString("UPDATE APURACAO_%1 SET VALOR = 99 WHERE ID_APURACAO_%1 = :L").arg(livro), {{"L", linha}});
            Query::run(QString("INSERT INTO APURACAO_%1_CONTAS (ID_APURACAO_%1_CONTAS, ID_APURACAO_%1,\n"
                               "  CODIGO_CONTA_CONTABIL, VALOR, TIPO) VALUES (9000, :L, 13, 99, 'D')")
                           .arg(livro),
                       {{"L", linha}});
            Query::run(QString("INSERT INTO APURACAO_%1_LANCAMENTOS (ID_APURACAO_%1_LANCAMENTOS, ID_APURACAO_%1_CONTAS,\n"
                               "  NUMERO_LANCAMENTO) VALUES (9000, 9000, 105)")
                           .arg(livro));
            const QString contaParteB = QString(livro) == "LALUR" ? "ID_APURACAO_LALUR_C_PARTEB"
                                                                  : "ID_APURACAO_LACS_CONTAS_PARTEB";
            Query::run(QString("INSERT INTO APURACAO_%1_LANC_PARTEB (ID_APURACAO_%1_LANC_PARTEB, ID_APURACAO_%1, %2,\n"
                               "  VALOR, TIPO) VALUES (9000, :L, 1, 99, 'C')")
                           .arg(livro, contaParteB),
                       {{"L", linha}});
        }
    }

    QStringList gera()
    {
        const QString caminho = m_dir.filePath("ECF.txt");
        ecf::TF_ExportacaoECF_9().GerarArquivoECF(1, 1, caminho);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList out = QString::fromLatin1(f.readAll()).split("\r\n");
        out.removeLast();
        return out;
    }

    QTemporaryDir m_dir;
};

// The lines of record `registro` between the period line `periodo` and the next M030.
QStringList doPeriodo(const QStringList& arquivo, const QString& periodo, const QString& registro)
{
    QStringList out;
    for (int i = int(arquivo.indexOf(periodo)) + 1; i < arquivo.size() && !arquivo[i].startsWith("|M030|"); ++i)
        if (arquivo[i].startsWith("|" + registro + "|"))
            out << arquivo[i];
    return out;
}

} // namespace

TEST_P(BlockMHeadings, HeadingLinesAndWhatHangsOnThemAreLeftOut)
{
    const QStringList arquivo = gera();
    const QStringList periodos = filtra(arquivo, "M030");
    ASSERT_EQ(periodos.size(), 4);
    for (const QString& periodo : periodos) {
        SCOPED_TRACE(periodo.toStdString());
        for (const Linha& l : linhas) {
            const QString reg = QString(l.livro) == "LALUR" ? "M300" : "M350";
            const QString inicio = QString("|%1|%2|Linha %2|").arg(reg, l.codigo);
            int achadas = 0;
            for (const QString& m : doPeriodo(arquivo, periodo, reg))
                achadas += m.startsWith(inicio);
            EXPECT_EQ(achadas, l.escrita ? 1 : 0) << l.livro << " " << l.codigo;
        }
        for (const char* reg : {"M300", "M350"})
            for (const QString& m : doPeriodo(arquivo, periodo, reg))
                EXPECT_NE(m.section('|', 4, 4), "R") << m.toStdString();
    }
    // The fixture's own children of the first quarter, and nothing of the headings' (account 13,
    // entry 105, a posting of 99).
    EXPECT_EQ(filtra(arquivo, "M310").size(), 2);
    EXPECT_EQ(filtra(arquivo, "M360").size(), 1);
    EXPECT_EQ(filtra(arquivo, "M305").size(), 2);
    EXPECT_EQ(filtra(arquivo, "M355").size(), 1);
    for (const char* reg : {"M310", "M360"})
        for (const QString& m : filtra(arquivo, reg))
            EXPECT_NE(m.section('|', 2, 2), "1.1.02") << m.toStdString();
    for (const char* reg : {"M312", "M362"})
        EXPECT_FALSE(filtra(arquivo, reg).contains(QString("|%1|105|").arg(reg)));
    confereBloco9(arquivo);
    confereFechamentos(arquivo);
}

APURACAO_DB_TESTS(BlockMHeadings);
