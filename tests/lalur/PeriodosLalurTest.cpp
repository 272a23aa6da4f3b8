// Creation, deletion and copy of the e-LALUR / e-LACS / L210 periods of a closing, through the
// package routines as the windows call them.
#include "support/LalurBooks.h"
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/LalurPeriods.h"
#include "platform/hostdb/Routines.h"

#include <QDate>

using db::Query;
using hostdb::Routines;
using testsupport::DbTest;

namespace {

void run(const QString& sql, const QMap<QString, QVariant>& p = {}) { Query::run(sql, p); }
int count(const QString& sql, const QMap<QString, QVariant>& p = {}) { return Query::scalar(sql, p).toInt(); }

void closing(int id, QDate ini, QDate fim)
{
    run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) "
        "VALUES (:ID, 1, :I, :F)",
        {{"ID", id}, {"I", ini}, {"F", fim}});
}

// A catalogue line with its validity (null dates: always valid).
void line(const QString& table, int id, const QString& code, QDate from = {}, QDate to = {})
{
    run(QString("INSERT INTO %1 (ID_%1, CODIGO_LANCAMENTO, DESCRICAO_LANCAMENTO, TIPO, DATA_INICIO_VALIDADE, "
                "DATA_FIM_VALIDADE) VALUES (:ID, :C, :D, 'E', :F, :T)").arg(table),
        {{"ID", id}, {"C", code}, {"D", "Linha " + code}, {"F", from.isValid() ? QVariant(from) : QVariant(QMetaType(QMetaType::QDate))},
         {"T", to.isValid() ? QVariant(to) : QVariant(QMetaType(QMetaType::QDate))}});
}

// "0101-3103 2" per period: start, end and number of rows, in date order.
QStringList periods(const QString& table, int closingId) { return testsupport::periodsOf(table, closingId); }

class PeriodosLalur : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        closing(1, QDate(2022, 4, 1), QDate(2022, 12, 31));
        closing(2, QDate(2023, 1, 1), QDate(2023, 12, 31));
        for (const char* t : {"TIPO_LANCAMENTO_LALUR", "TIPO_LANCAMENTO_LACS", "TIPO_LANCAMENTO_L210"}) {
            line(t, 1, "2");
            line(t, 2, "93");
            line(t, 3, "13.10", QDate(2023, 1, 1));                   // new in 2023
            line(t, 4, "77", QDate(2015, 1, 1), QDate(2022, 6, 30));  // ended mid-2022
        }
    }
};

} // namespace

TEST_P(PeriodosLalur, QuarterlyClosingsGetTheFourCalendarQuartersOfTheirStartYear)
{
    // A closing that starts in April still has the first quarter; line 77 ends on 30/06.
    EXPECT_EQ(Routines::call("ORVEX_FIS.PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 1, QDate(2022, 4, 1)}).toInt(), 10);
    EXPECT_EQ(periods("APURACAO_LALUR", 1),
              QStringList({"0101-3103 3", "0104-3006 3", "0107-3009 2", "0110-3112 2"}));
    // Running it again creates nothing and keeps what is there.
    run("UPDATE APURACAO_LALUR SET VALOR = 10 WHERE ID_APURACAO_CONTABIL = 1");
    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 1, QDate(2022, 4, 1)}).toInt(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR WHERE VALOR = 10"), 10);

    // New rows have no value yet and name their catalogue line.
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLacs", {1, 1, QDate(2022, 4, 1)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LACS WHERE VALOR IS NULL AND ID_TIPO_LANCAMENTO_LACS IS NOT NULL"), 10);
}

TEST_P(PeriodosLalur, AnnualClosingsGetOnePeriodFromStartToEnd)
{
    Routines::call("PKG_APURACAO_CONTABIL.INSERE_PERIODOS_L210", {2, 0, QDate(2023, 1, 1)});
    EXPECT_EQ(periods("APURACAO_L210", 2), QStringList({"0101-3112 3"})) << "77 ended in 2022, 13.10 starts in 2023";
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 0, QDate(2022, 4, 1)});
    EXPECT_EQ(periods("APURACAO_LALUR", 1), QStringList({"0104-3112 3"}));
    EXPECT_THROW(Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {99, 0, QDate(2022, 1, 1)}), db::Error);
}

TEST_P(PeriodosLalur, DeletionRemovesTheBookWithItsDependentsAndKeepsPartBAccounts)
{
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 1, QDate(2022, 4, 1)});
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {2, 0, QDate(2023, 1, 1)});
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLacs", {1, 1, QDate(2022, 4, 1)});
    const int linha = count("SELECT MIN(ID_APURACAO_LALUR) FROM APURACAO_LALUR WHERE ID_APURACAO_CONTABIL = 1");
    run("INSERT INTO APURACAO_LALUR_CONTAS (ID_APURACAO_LALUR_CONTAS, ID_APURACAO_LALUR, CODIGO_CONTA_CONTABIL, VALOR, TIPO) "
        "VALUES (500, :L, 7, 10, 'D')", {{"L", linha}});
    run("INSERT INTO APURACAO_LALUR_LANCAMENTOS (ID_APURACAO_LALUR_LANCAMENTOS, ID_APURACAO_LALUR_CONTAS, NUMERO_LANCAMENTO) "
        "VALUES (600, 500, 42)");
    run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA, TIPO_TRIBUTO) "
        "VALUES (700, 1, 'PB1', 'I')");
    run("INSERT INTO APURACAO_LALUR_LANC_PARTEB (ID_APURACAO_LALUR_LANC_PARTEB, ID_APURACAO_LALUR, "
        "ID_APURACAO_LALUR_C_PARTEB, VALOR, TIPO) VALUES (800, :L, 700, 5, 'C')", {{"L", linha}});

    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.apagaperiodoslalur", {1, QDate(2022, 4, 1)}).toInt(), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR WHERE ID_APURACAO_CONTABIL = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_LANCAMENTOS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_LANC_PARTEB"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR WHERE ID_APURACAO_CONTABIL = 2"), 3) << "other closings stay";
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LACS WHERE ID_APURACAO_CONTABIL = 1"), 10) << "the other book stays";
    // The period form changes: the book is created anew in the other form.
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 0, QDate(2022, 4, 1)});
    EXPECT_EQ(periods("APURACAO_LALUR", 1), QStringList({"0104-3112 3"}));
}

TEST_P(PeriodosLalur, CopyBringsValuesAccountsEntriesAndPartBPostings)
{
    Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {1, 1, QDate(2022, 4, 1)});
    // Origin: T1 of closing 1, line "93" with 150, an account with two entries and a Part B posting.
    const int l93 = count("SELECT ID_APURACAO_LALUR FROM APURACAO_LALUR WHERE ID_APURACAO_CONTABIL = 1 "
                          "AND ID_TIPO_LANCAMENTO_LALUR = 2 AND DATA_INICIAL = :D", {{"D", QDate(2022, 1, 1)}});
    run("UPDATE APURACAO_LALUR SET VALOR = 150, HISTORICO = 'multa' WHERE ID_APURACAO_LALUR = :L", {{"L", l93}});
    run("INSERT INTO APURACAO_LALUR_CONTAS (ID_APURACAO_LALUR_CONTAS, ID_APURACAO_LALUR, CODIGO_CONTA_CONTABIL, VALOR, TIPO) "
        "VALUES (500, :L, 7, 100, 'D')", {{"L", l93}});
    run("INSERT INTO APURACAO_LALUR_LANCAMENTOS (ID_APURACAO_LALUR_LANCAMENTOS, ID_APURACAO_LALUR_CONTAS, NUMERO_LANCAMENTO) "
        "VALUES (600, 500, 42)");
    run("INSERT INTO APURACAO_LALUR_LANCAMENTOS (ID_APURACAO_LALUR_LANCAMENTOS, ID_APURACAO_LALUR_CONTAS, NUMERO_LANCAMENTO) "
        "VALUES (601, 500, 43)");
    run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA, "
        "DESCRICAO, TIPO_TRIBUTO) VALUES (700, 1, 'PB1', 'Prejuizos', 'I')");
    run("INSERT INTO APURACAO_LALUR_LANC_PARTEB (ID_APURACAO_LALUR_LANC_PARTEB, ID_APURACAO_LALUR, "
        "ID_APURACAO_LALUR_C_PARTEB, VALOR, TIPO) VALUES (800, :L, 700, 50, 'C')", {{"L", l93}});

    auto destino = [](int closingId, QDate ini) {
        return count("SELECT ID_APURACAO_LALUR FROM APURACAO_LALUR WHERE ID_APURACAO_CONTABIL = :A "
                     "AND ID_TIPO_LANCAMENTO_LALUR = 2 AND DATA_INICIAL = :D", {{"A", closingId}, {"D", ini}});
    };
    auto resumo = [](int linhaId) {
        Query q("SELECT L.VALOR, L.HISTORICO, C.CODIGO_CONTA_CONTABIL, C.VALOR, "
                "(SELECT COUNT(*) FROM APURACAO_LALUR_LANCAMENTOS E WHERE E.ID_APURACAO_LALUR_CONTAS = C.ID_APURACAO_LALUR_CONTAS), "
                "P.VALOR, B.CODIGO_CONTA, B.ID_APURACAO_CONTABIL "
                "FROM APURACAO_LALUR L JOIN APURACAO_LALUR_CONTAS C ON C.ID_APURACAO_LALUR = L.ID_APURACAO_LALUR "
                "JOIN APURACAO_LALUR_LANC_PARTEB P ON P.ID_APURACAO_LALUR = L.ID_APURACAO_LALUR "
                "JOIN APURACAO_LALUR_CONTAS_PARTEB B ON B.ID_LALUR_CONTAS_PARTEB = P.ID_APURACAO_LALUR_C_PARTEB "
                "WHERE L.ID_APURACAO_LALUR = :L");
        q.bind("L", linhaId);
        QStringList out;
        q.exec();
        while (q.next())
            for (int i = 0; i < 8; ++i)
                out << q.value(i).toString();
        return out.join(" ");
    };

    // T1 -> T2 of the same closing: the same Part B account.
    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 1, "T2"}).toInt(), 3);
    EXPECT_EQ(resumo(destino(1, QDate(2022, 4, 1))), "150 multa 7 100 2 50 PB1 1");
    // Copying again replaces instead of doubling.
    Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 1, "T2"});
    EXPECT_EQ(resumo(destino(1, QDate(2022, 4, 1))), "150 multa 7 100 2 50 PB1 1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS"), 2);

    // T1 -> the year of closing 2, which has no rows yet: rows are created, the Part B account is
    // copied into closing 2 once.
    Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 2, "A"});
    EXPECT_EQ(resumo(destino(2, QDate(2023, 1, 1))), "150 multa 7 100 2 50 PB1 2");
    Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 2, "A"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB WHERE ID_APURACAO_CONTABIL = 2"), 1);

    // A period onto itself changes nothing; unknown codes and closings are refused.
    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 1, "T1"}).toInt(), 0);
    EXPECT_EQ(resumo(l93), "150 multa 7 100 2 50 PB1 1");
    EXPECT_THROW(Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T5", 1, "T2"}), db::Error);
    EXPECT_THROW(Routines::call("PKG_APURACAO_CONTABIL.copiaperiodolalur", {1, "T1", 77, "A"}), db::Error);
}

TEST_P(PeriodosLalur, L210CopyCarriesTheValues)
{
    Routines::call("PKG_APURACAO_CONTABIL.INSERE_PERIODOS_L210", {1, 1, QDate(2022, 4, 1)});
    run("UPDATE APURACAO_L210 SET VALOR = ID_TIPO_LANCAMENTO_L210 * 10 WHERE DATA_INICIAL = :D", {{"D", QDate(2022, 4, 1)}});
    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.Copia_Periodos_L210", {1, "T2", 1, "T4"}).toInt(), 3);
    EXPECT_EQ(count("SELECT SUM(VALOR) FROM APURACAO_L210 WHERE DATA_INICIAL = :D", {{"D", QDate(2022, 10, 1)}}), 10 + 20 + 40);
    // Line 77 had no row in the fourth quarter: the copy created it.
    EXPECT_EQ(Routines::call("PKG_APURACAO_CONTABIL.APAGA_PERIODOS_L210", {1, QDate(2022, 4, 1)}).toInt(), 11);
}

APURACAO_DB_TESTS(PeriodosLalur);
