// The ECF's K155/K156 follow the ECD's I155 for the closing's extemporaneous entries: the items
// count on the closing's last day, so the quarters before it leave them out and the last quarter
// moves them in its debits and credits; the year-end balances stay those of the posted totals.
//
// Entry 100 of the example company (30/12/2021: Bancos 5000 D in branch 1 / Capital Social 5000 C)
// is registered here as extemporaneous in closing 1 (2022, quarterly).
#include "FixtureEcf.h"
#include "LinhasEcf.h"
#include "support/TestDb.h"

#include "ecf/TF_ExportacaoECF_9.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QTemporaryDir>

using testsupport::DbTest;

namespace {

class EcfExtemporaneousBalances : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        fixture::criaEmpresaExemplo();
    }
    QStringList balances()
    {
        const QString caminho = m_dir.filePath("ECF.txt");
        ecf::TF_ExportacaoECF_9 gerador;
        gerador.GerarArquivoECF(1, 1, caminho);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList out;
        for (const QString& l : QString::fromLatin1(f.readAll()).split("\r\n"))
            if (l.startsWith("|K030|") || l.startsWith("|K155|") || l.startsWith("|K156|"))
                out << l;
        return out;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_P(EcfExtemporaneousBalances, QuartersCountTheEntryOnTheClosingsLastDay)
{
    db::Query::run("INSERT INTO LANCAMENTO_EXTEMPORANEO (ID_LANCAMENTO_EXTEMPORANEO, ID_APURACAO_CONTABIL,\n"
                   "  ID_LANCAMENTO_CONTABIL, MOTIVO) VALUES (1, 1, 100, 'Aporte lançado depois')");
    const QStringList expected = {
        "|K030|01012022|31032022|T01|",
        "|K155|1.1.01||0|D|1000|0|1000|D|",
        "|K156|1.01.01.01.01|0|D|1000|0|1000|D|",
        "|K030|01042022|30062022|T02|",
        "|K155|1.1.01||1000|D|0|0|1000|D|",
        "|K155|1.1.02||0|D|0|300|300|C|",
        "|K156|1.01.01.02.01|0|D|0|300|300|C|",
        "|K030|01072022|30092022|T03|",
        "|K155|1.1.01||1000|D|0|0|1000|D|",
        "|K155|1.1.02||300|C|0|0|300|C|",
        "|K030|01102022|31122022|T04|",
        "|K155|1.1.01||1000|D|330,5|80|1250,5|D|",
        "|K156|1.01.01.01.01|1000|D|330,5|80|1250,5|D|",
        "|K155|1.1.02||300|C|5000|0|4700|D|",
        "|K156|1.01.01.02.01|300|C|5000|0|4700|D|",
        "|K155|2.1.01||0|D|0|5000|5000|C|",
        "|K156|2.03.01.01.01|0|D|0|5000|5000|C|",
        "|K155|2.1.02||0|D|0|950,5|950,5|C|",
        "|K156|2.03.04.01.01|0|D|0|950,5|950,5|C|",
    };
    EXPECT_EQ(balances(), expected);
}

TEST_P(EcfExtemporaneousBalances, EntriesOfOtherClosingsStayOnTheirOwnDate)
{
    const QStringList unregistered = balances();
    EXPECT_TRUE(unregistered.contains("|K155|1.1.02||5000|D|0|0|5000|D|"));
    // Registered in another closing, the entry is no business of closing 1's figures.
    db::Query::run("INSERT INTO LANCAMENTO_EXTEMPORANEO (ID_LANCAMENTO_EXTEMPORANEO, ID_APURACAO_CONTABIL,\n"
                   "  ID_LANCAMENTO_CONTABIL, MOTIVO) VALUES (1, 2, 100, 'Em outra apuração')");
    EXPECT_EQ(balances(), unregistered);
}

APURACAO_DB_TESTS(EcfExtemporaneousBalances);
