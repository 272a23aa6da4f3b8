// The ECF layouts 0001 to 0008 against 0009: one table over the demonstration's closings of 2014 to
// 2021 (each layout's own year) with the record set and the fields that differ, then the rules
// that need their own data (periods, block M of 0006, justifications, signatories), on both
// databases; and the closing window's table of generator classes.
#include "LinhasEcf.h"
#include "support/TestDb.h"

#include "closing/GrupoECF.h"
#include "ecf/AcaoEcf.h"
#include "ecf/GeradoresEcf.h"
#include "ecf/PeriodosApuracao.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "sped/Layouts.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using testsupport::DbTest;
namespace demo = hostdb::demo;

namespace {

class EarlierLayouts : public DbTest {
protected:
    // Generates the ECF of a closing through the closing's action; its lines (without the last
    // empty one).
    QStringList gera(int idApuracao, QString* versao = nullptr)
    {
        const QString caminho = m_dir.filePath(QString("ECF_%1.txt").arg(idApuracao));
        const ecf::AcaoEcf::Resultado r = ecf::AcaoEcf().gerar(idApuracao, caminho);
        EXPECT_EQ(r.situacao, ecf::AcaoEcf::Situacao::Gerado) << idApuracao;
        if (versao)
            *versao = r.versao;
        QStringList linhas = QString::fromLatin1(le(caminho)).split("\r\n");
        EXPECT_EQ(linhas.takeLast(), QString());
        EXPECT_EQ(r.linhas, linhas.size());
        return linhas;
    }
    QTemporaryDir m_dir;
};

// Fields after REG of the first line of a record type, -1 when there is none.
int campos(const QStringList& linhas, const QString& registro)
{
    const QStringList l = filtra(linhas, registro);
    return l.isEmpty() ? -1 : int(l.first().count('|')) - 2;
}

QSet<QString> registros(const QStringList& linhas)
{
    QSet<QString> s;
    for (const QString& l : linhas)
        s.insert(l.section('|', 1, 1));
    return s;
}

} // namespace

TEST_P(EarlierLayouts, EachYearIsWrittenInItsLayoutWithItsRecordsAndFields)
{
    hostdb::buildDemo(conn());
    struct Caso {
        int ano;
        const char* versao;
        int campos0010, campos0020, camposK156, camposL100;
        bool a00NoK030, blocoV, blocoW, blocoY, blocoM, lacs;
    };
    // Field counts after REG; whether K030 lists the year, and which blocks the file has.
    const Caso casos[] = {
        {2014, "0001", 14, 30, 3, 10, true, false, false, false, false, false},
        {2015, "0002", 14, 30, 3, 10, true, false, false, false, false, false},
        {2016, "0003", 13, 31, 3, 10, true, false, true, false, false, false},
        {2017, "0004", 13, 32, 3, 10, true, true, true, false, false, false},
        {2018, "0005", 13, 32, 7, 12, false, true, true, true, false, false},
        {2019, "0006", 13, 32, 7, 12, false, true, true, true, true, false},
        {2020, "0007", 12, 29, 7, 12, false, true, true, true, true, true},
        {2021, "0008", 12, 29, 7, 12, false, true, true, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        QString versao;
        const QStringList linhas = gera(demo::apuracaoConsultoria(c.ano), &versao);
        ASSERT_EQ(versao, c.versao);
        confereBloco9(linhas);
        confereFechamentos(linhas);
        EXPECT_EQ(linhas.first().section('|', 3, 3), c.versao);
        EXPECT_EQ(linhas.first().section('|', 10, 11), QString("0101%1|3112%1").arg(c.ano));

        // Every record of the file is one of its layout's, with that layout's fields.
        const sped::Layout* leiaute = sped::findLayout(sped::Book::ECF, c.versao);
        ASSERT_NE(leiaute, nullptr);
        for (const QString& reg : registros(linhas)) {
            const sped::RecordType* tipo = leiaute->record(reg);
            ASSERT_NE(tipo, nullptr) << reg.toStdString();
            EXPECT_EQ(campos(linhas, reg), tipo->fields.size()) << reg.toStdString();
        }
        EXPECT_EQ(campos(linhas, "0010"), c.campos0010);
        EXPECT_EQ(campos(linhas, "0020"), c.campos0020);
        EXPECT_EQ(campos(linhas, "K156"), c.camposK156);
        EXPECT_EQ(campos(linhas, "L100"), c.camposL100);

        const QSet<QString> tem = registros(linhas);
        EXPECT_FALSE(tem.contains("0021"));
        EXPECT_FALSE(tem.contains("L210"));
        EXPECT_EQ(tem.contains("V001"), c.blocoV);
        EXPECT_EQ(tem.contains("W001"), c.blocoW);
        EXPECT_EQ(tem.contains("Y001"), c.blocoY);
        EXPECT_EQ(tem.contains("M001"), c.blocoM);
        EXPECT_EQ(tem.contains("M350"), c.lacs);
        const QStringList k030 = filtra(linhas, "K030");
        EXPECT_EQ(k030.size(), c.a00NoK030 ? 13 : 12);
        EXPECT_EQ(k030.first().endsWith("|A00|"), c.a00NoK030);
        EXPECT_EQ(filtra(linhas, "L030").size(), 13);

        // 0010: the PAES option up to 0006; RTT and FCONT ("N", blank) in 0001 / 0002.
        const QString l0010 = filtra(linhas, "0010").first();
        if (c.campos0010 == 14) {
            EXPECT_TRUE(l0010.endsWith(QString(c.versao) == "0001" ? "|N||" : "|N|N|")) << l0010.toStdString();
        }
        EXPECT_EQ(l0010.section('|', 4, 4), c.campos0010 >= 13 ? "N" : "1") << l0010.toStdString();
    }
}

// Quarterly and monthly periods of a closing from 1 April: calendar quarters up to 0003, the
// closing's quarters on calendar bounds in 0004, clipped to the closing from 0005.
TEST(EarlierLayoutPeriods, BoundsFollowTheLayout)
{
    using P = ecf::LayoutRules::Periods;
    struct Caso {
        const char* versao;
        P limites;
        QStringList trimestres;  // PER_APUR:DT_INI-DT_FIN (ddMM)
        QStringList meses;
    };
    const Caso casos[] = {
        {"0003", P::Calendar, {"T01:0101-3103", "T02:0104-3006", "T03:0107-3009", "T04:0110-3112"}, {}},
        {"0004", P::CalendarToEnd, {"T02:0104-3006", "T03:0107-3009", "T04:0110-3011"}, {}},
        {"0005", P::Closing, {"T02:0104-3006", "T03:0107-3009", "T04:0110-3011"}, {}},
    };
    for (const Caso& c : casos) {
        ecf::ParametrosPeriodo p{QDate(2017, 4, 1), QDate(2017, 11, 30), "T", 1, "", " ", "R"};
        p.limites = c.limites;
        QStringList out;
        for (const ecf::PeriodoApuracao& x : ecf::periodosApuracao(ecf::RegistroPeriodo::K030, p))
            out << x.perApur + ":" + x.inicio.toString("ddMM") + "-" + x.fim.toString("ddMM");
        EXPECT_EQ(out, c.trimestres) << c.versao;
        EXPECT_EQ(ecf::layoutRules(c.versao)->periods, c.limites) << c.versao;
    }
    // Annual from 1 April: the months counted from 1 January in 0004, from the closing's start in 0005;
    // K030 lists the year up to 0004.
    for (const auto& [limites, ano, primeiro] :
         {std::tuple{P::CalendarToEnd, true, QString("A00:0104-3112")}, std::tuple{P::Closing, false, QString("A04:0104-3004")}}) {
        ecf::ParametrosPeriodo p{QDate(2017, 4, 1), QDate(2017, 12, 31), "A", 1, "", "B", "R"};
        p.limites = limites;
        p.k030Ano = ano;
        const QVector<ecf::PeriodoApuracao> k030 = ecf::periodosApuracao(ecf::RegistroPeriodo::K030, p);
        ASSERT_FALSE(k030.isEmpty());
        EXPECT_EQ(k030.first().perApur + ":" + k030.first().inicio.toString("ddMM") + "-" +
                      k030.first().fim.toString("ddMM"),
                  primeiro);
        EXPECT_EQ(k030.size(), ano ? 10 : 9);
        if (ano) {
            EXPECT_EQ(k030.at(1).inicio, QDate(2017, 1, 1)) << "A04 from 1 January in 0004";
        }
    }
}

// Block M of 0006 is for real profit only, with the e-LALUR alone and its lines under A00; K915 /
// K935 come with 0005; 0930 pads the qualification from 0008.
TEST_P(EarlierLayouts, BlockMJustificationsAndSignatoriesFollowTheLayout)
{
    hostdb::buildDemo(conn());
    const int a2018 = demo::apuracaoConsultoria(2018), a2019 = demo::apuracaoConsultoria(2019),
              a2017 = demo::apuracaoConsultoria(2017), a2020 = demo::apuracaoConsultoria(2020),
              a2021 = demo::apuracaoConsultoria(2021);

    // 0006 with real profit: M001 with data (Part B accounts), M010 dated at the closing's end with
    // the IRPJ code, the IRPJ lines under A00 only.
    QStringList l = gera(a2019);
    ASSERT_EQ(filtra(l, "M010").size(), 3);
    for (const QString& m010 : filtra(l, "M010")) {
        EXPECT_EQ(m010.section('|', 4, 4), "31122019") << m010.toStdString();
        EXPECT_EQ(m010.section('|', 7, 7), "I") << m010.toStdString();
    }
    EXPECT_EQ(filtra(l, "M001").first(), "|M001|0|");
    int linhaA00 = int(l.indexOf(QRegularExpression("^\\|M030\\|.*\\|A00\\|$")));
    int linhaA01 = int(l.indexOf(QRegularExpression("^\\|M030\\|.*\\|A01\\|$")));
    ASSERT_GE(linhaA00, 0);
    EXPECT_EQ(linhaA01, linhaA00 + 1 + filtra(l, "M300").size() + filtra(l, "M305").size() +
                            filtra(l, "M310").size() + filtra(l, "M312").size());
    // 0007 dates M010 at the closing's end too, but keeps the CSLL code; 0008 keeps the creation date.
    l = gera(a2020);
    EXPECT_EQ(QSet<QString>({filtra(l, "M010").at(0).section('|', 4, 4), filtra(l, "M010").at(2).section('|', 4, 4)}),
              QSet<QString>({"31122020"}));
    EXPECT_EQ(filtra(l, "M010").at(2).section('|', 7, 7), "C");
    EXPECT_EQ(filtra(gera(a2021), "M010").at(0).section('|', 4, 4), "31122017");

    // Presumed-profit periods: no block M at all in 0006, the block without lines in 0007.
    db::Query::run("UPDATE APURACAO_CONTABIL SET ECF_FORMA_TRIB_PER = 'P' WHERE ID_APURACAO_CONTABIL IN (:A, :B)",
                   {{"A", a2019}, {"B", a2020}}, conn());
    EXPECT_TRUE(filtra(gera(a2019), "M001").isEmpty());
    l = gera(a2020);
    EXPECT_EQ(filtra(l, "M001").size(), 1);
    EXPECT_TRUE(filtra(l, "M300").isEmpty());

    // A justification gives K915 / K935 from 0005 on, not in 0004.
    db::Query::run("UPDATE APURACAO_CONTABIL SET ECF_JUSTITICATIVA_DIFERENCA = 'Ajuste' WHERE ID_APURACAO_CONTABIL IN "
                   "(:A, :B)",
                   {{"A", a2017}, {"B", a2018}}, conn());
    EXPECT_TRUE(filtra(gera(a2017), "K915").isEmpty());
    l = gera(a2018);
    EXPECT_FALSE(filtra(l, "K915").isEmpty());
    EXPECT_FALSE(filtra(l, "K935").isEmpty());

    // The accountant's qualification 1: as stored up to 0007, three digits from 0008.
    db::Query::run("UPDATE APURACAO_CONTABIL SET ECF_CONTADOR_COD_QUALIF = 1, ECF_CONTADOR_NOME = 'A' "
                   "WHERE ID_APURACAO_CONTABIL IN (:A, :B)",
                   {{"A", a2020}, {"B", a2021}}, conn());
    const QString contador = filtra(gera(a2020), "0930").first();
    EXPECT_TRUE(contador.startsWith("|0930|A|")) << contador.toStdString();
    EXPECT_EQ(contador.section('|', 4, 4), "1");
    EXPECT_EQ(filtra(gera(a2021), "0930").first().section('|', 4, 4), "001");
}

// The closing window reaches one generator class per layout, each writing its own version.
TEST(EarlierLayoutGenerators, TheWindowTableHasOneClassPerLayout)
{
    QStringList versoes;
    for (const closing::GrupoECF::Gerador& g : closing::GrupoECF::Geradores()) {
        versoes << g.versao;
        EXPECT_EQ(g.classe, g.versao == "0001" ? QString("TF_ExportacaoECF")
                                               : "TF_ExportacaoECF_" + QString::number(g.versao.toInt()));
        EXPECT_EQ(g.cria()->versao(), g.versao);
        EXPECT_EQ(ecf::GeradorEcf(g.versao)->versao(), g.versao);
        EXPECT_NE(sped::generatedLayout(sped::Book::ECF, g.versao), nullptr) << g.versao.toStdString();
    }
    EXPECT_EQ(versoes, QStringList({"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009"}));
    EXPECT_EQ(ecf::GeradorEcf("0010"), nullptr);
}

APURACAO_DB_TESTS(EarlierLayouts);
