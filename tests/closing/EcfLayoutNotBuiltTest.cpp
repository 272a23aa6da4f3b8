// The closing window's ECF "Gerar" for a period whose layout this system does not build (from
// 2023 on: 0010, 0011, ...) says so, in the command line's words, and generates and stamps nothing.
// On both databases, with the demonstration's closed closing moved to 2023.
#include "ClosingWindowTest.h"

#include "closing/GrupoECF.h"
#include "ecf/AcaoEcf.h"

#include <QFile>
#include <QTemporaryDir>

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;

class EcfLayoutNotBuiltTest : public ClosingWindowTest {};

TEST_P(EcfLayoutNotBuiltTest, GerarSaysTheLayoutIsNotBuiltAndDoesNothing)
{
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_INICIAL = :I, DATA_FINAL = :F WHERE ID_APURACAO_CONTABIL = :ID",
               {{"I", QDate(2024, 1, 1)}, {"F", QDate(2024, 12, 31)}, {"ID", demo::ApuracaoFechada2022}});
    const QByteArray antes = storedBook(demo::ApuracaoFechada2022, sped::Book::ECF).toByteArray();
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ECF.txt");
    TF_ApuracaoContabil& l = abre();
    ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", demo::ApuracaoFechada2022));
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        auto* grupo = d.findChild<closing::GrupoECF*>("GrupoECF");
        ASSERT_NE(grupo, nullptr);
        EXPECT_EQ(d.txtVersaoECF->text(), "0011");
        d.edtCaminhoECF->setText(caminho);
        grupo->btnGerarECF->click();
        ASSERT_FALSE(dialogo().shown.empty());
        EXPECT_EQ(dialogo().lastText(),
                  t("Nenhum arquivo gerado: a versão do leiaute do SPED ECF do período (\"0011\") não está entre "
                    "0001 e 0009."));
        EXPECT_EQ(dialogo().lastText(), ecf::AcaoEcf::MensagemVersaoForaDaFaixa("0011"));
        EXPECT_EQ(dialogo().shown.back().caption, t("Apuração Contábil"));
        EXPECT_FALSE(d.F_Mensagem->isVisible());
        EXPECT_TRUE(d.Registro().value("USUARIO_ECF").isNull());
        d.B_Sair->click();
    });
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_TRUE(armazenado(demo::ApuracaoFechada2022, "USUARIO_ECF").isNull());
    EXPECT_TRUE(armazenado(demo::ApuracaoFechada2022, "ULTIMA_DATA_GERACAO_ECF").isNull());
    EXPECT_EQ(storedBook(demo::ApuracaoFechada2022, sped::Book::ECF).toByteArray(), antes);
}

APURACAO_DB_TESTS(EcfLayoutNotBuiltTest);
