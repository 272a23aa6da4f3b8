// The L210 tab of a quarterly closing: a value posted in one quarter recomputes that quarter's
// computed lines only; the demonstration grids draw headings and results in bold and carry the
// periods' day and month.
#include "AbaTeste.h"

#include "platform/hostdb/Routines.h"


using db::Query;
using namespace lalurtest;
namespace demo = hostdb::demo;

namespace {

const QDate T1(2023, 1, 1), T2(2023, 4, 1);

class AbaL210 : public AbaTeste {
protected:
    void SetUp() override
    {
        AbaTeste::SetUp();
        if (IsSkipped())
            return;
        Query::run("UPDATE APURACAO_CONTABIL SET ECF_FORMA_APURACAO = 'T' WHERE ID_APURACAO_CONTABIL = 2");
    }
    static QString computadas(const QDate& inicio)
    {
        QStringList out;
        for (const char* c : {"31", "37", "66", "69", "98", "99"})
            out << QString("%1=%2").arg(c, valorLinha("L210", demo::ApuracaoAberta2023, c, inicio).toString());
        return out.join(" ");
    }
};

} // namespace

TEST_P(AbaL210, APostChangesTheComputedLinesOfItsQuarterOnly)
{
    lalur::AbaIRPJCSLL& a = abre(demo::ApuracaoAberta2023);
    a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
    ASSERT_EQ(a.TbC_L210->count(), 4);
    // The second quarter's computed lines hold values its own lines do not give.
    Query::run("UPDATE APURACAO_L210 SET VALOR = 777 WHERE ID_APURACAO_CONTABIL = 2 AND DATA_INICIAL = :I AND"
               " ID_TIPO_LANCAMENTO_L210 IN (SELECT ID_TIPO_LANCAMENTO_L210 FROM TIPO_LANCAMENTO_L210"
               " WHERE CODIGO_LANCAMENTO IN ('31', '37', '66', '69', '98', '99'))",
               {{"I", T2}});
    const QString segundo = computadas(T2);
    // A line a user types ("E") that lies inside a computed range keeps its value.
    const QVariant linha3 = valorLinha("L210", demo::ApuracaoAberta2023, "3", T1);

    ASSERT_EQ(a.TbC_L210->currentIndex(), 0);
    ASSERT_TRUE(a.Q_Movimentos_L210.locate("CODIGO_LANCAMENTO", "71"));
    const QModelIndex celula = a.grdL210->model()->index(a.Q_Movimentos_L210.currentRow(), a.grdL210->columnOf("VALOR"));
    a.grdL210->setCurrentIndex(celula);
    ASSERT_TRUE(a.grdL210->model()->setData(celula, "250,50"));
    a.Q_Movimentos_L210.post();
    QApplication::processEvents();

    EXPECT_EQ(computadas(T1), "31=0 37=0 66=0 69=0 98=250.5 99=250.5");
    EXPECT_EQ(computadas(T2), segundo);
    EXPECT_EQ(valorLinha("L210", demo::ApuracaoAberta2023, "3", T1), linha3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
}

TEST_P(AbaL210, GridsDrawHeadingsAndResultsInBoldAndKnowTheirPeriods)
{
    lalur::AbaIRPJCSLL& a = abre(demo::ApuracaoAberta2023);
    a.Lalur.paginas->setCurrentWidget(a.Lalur.abaDemonstracao);
    lalur::AbaIRPJCSLL::Trimestre& t2 = a.Lalur.trimestres[1];
    ASSERT_GT(t2.consulta->recordCount(), 100);
    EXPECT_EQ(t2.consulta->value("DT_I").toString(), "01/04");
    EXPECT_EQ(t2.consulta->value("DT_F").toString(), "30/06");
    auto negrito = [&](const QString& codigo) {
        EXPECT_TRUE(t2.consulta->locate("CODIGO_LANCAMENTO", codigo)) << codigo.toStdString();
        QStyleOptionViewItem o;
        o.initFrom(t2.grade);
        auto* d = dynamic_cast<lalur::DestaqueLinhas*>(t2.grade->itemDelegate());
        if (!d) {
            ADD_FAILURE() << "no row marking on the grid";
            return false;
        }
        d->initStyleOption(&o, t2.grade->model()->index(t2.consulta->currentRow(), 1));
        return o.font.bold();
    };
    struct Caso {
        const char* codigo;
        bool negrito;
    };
    // Nature "R" (headings) and "L" (results) in bold; additions and exclusions not.
    for (const Caso& c : {Caso{"1", true}, Caso{"2", true}, Caso{"8.60", false}, Caso{"93", false}})
        EXPECT_EQ(negrito(c.codigo), c.negrito) << c.codigo;
}

APURACAO_DB_TESTS(AbaL210);
