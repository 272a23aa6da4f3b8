#include "FechamentoApuracao.h"

#include "ConsultasApuracao.h"
#include "consolidation/Consolidacao.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/SharedRoutines.h"

namespace closing {

namespace msg {
const char* const AnteriorEmAberto = "Operação não permitida! Existem períodos de apuração anterior ao atual em aberto.";
const char* const PosteriorFechado =
    "Operação não permitida! Existem períodos de apuração posterior ao atual já fechados.";
} // namespace msg

namespace {

void gravaCarimbo(db::Dataset& t, const QVariant& data, const QVariant& usuario, const std::function<void()>& grava)
{
    const QVariant dataAntes = t.value("DATA_FECHAMENTO");
    const QVariant usuarioAntes = t.value("USUARIO_FECHAMENTO");
    t.setValue("DATA_FECHAMENTO", data);
    t.setValue("USUARIO_FECHAMENTO", usuario);
    try {
        grava();
    } catch (...) {
        if (t.isEditing()) {
            t.setValue("DATA_FECHAMENTO", dataAntes);
            t.setValue("USUARIO_FECHAMENTO", usuarioAntes);
        }
        throw;
    }
    t.edit();
}

} // namespace

void FechaOuReabreApuracao(db::Dataset& t, bool fechada, const std::function<void()>& grava)
{
    const double id = t.value("ID_APURACAO_CONTABIL").toDouble();
    const double empresa = t.value("CODIGO_EMPRESA").toDouble();
    if (fechada) {
        if (ExisteApuracaoPosterior(id, empresa, t.field("DATA_FINAL").asDate(), t.connection()))
            throw db::Error(QString::fromUtf8(msg::PosteriorFechado));
        if (t.isEditing())
            gravaCarimbo(t, QVariant(), QVariant(), grava);
        return;
    }
    if (!t.isEditing())
        return;
    if (ExisteApuracaoAnterior(id, empresa, t.field("DATA_INICIAL").asDate(), t.connection()))
        throw db::Error(QString::fromUtf8(msg::AnteriorEmAberto));
    gravaCarimbo(t, DataServidor(t.connection()).date(), UsuarioBanco(t.connection()), grava);
}

const QVector<LivroPeriodos>& LivrosPeriodos()
{
    static const QVector<LivroPeriodos> livros = {
        {"APURACAO_LALUR",
         QString::fromUtf8("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LALUR?"),
         QString::fromUtf8("Já existem apurações Trimestrais, deseja apagá-las para gerar de forma anual para LALUR?"),
         "ORVEX_FIS.PKG_APURACAO_CONTABIL.APAGAPERIODOSLALUR"},
        {"APURACAO_LACS",
         QString::fromUtf8("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LACS??"),
         QString::fromUtf8("Já existem apurações Trimestrais, deseja apagá-las para gerar de forma anual para LACS?"),
         "ORVEX_FIS.PKG_APURACAO_CONTABIL.APAGAPERIODOSLACS"},
        {"APURACAO_L210",
         QString::fromUtf8("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para L210?"),
         QString::fromUtf8("Já existem apurações Trimestrais, deseja apagá-las para gerar de forma anual para L210?"),
         "ORVEX_FIS.PKG_APURACAO_CONTABIL.APAGA_PERIODOS_L210"},
    };
    return livros;
}

bool ApagaPeriodosParaNovaForma(double idApuracao, const QDate& dataInicial, const QString& novaForma,
                                const std::function<bool(const QString&)>& confirma, db::Connection& c)
{
    const bool anual = novaForma == "A";
    for (const LivroPeriodos& livro : LivrosPeriodos()) {
        // The table name is the program's own text, never the user's.
        const int linhas = db::Query::scalar("SELECT COUNT(*) FROM " + livro.tabela +
                                                 " WHERE ID_APURACAO_CONTABIL = :ID",
                                             {{"ID", idApuracao}}, c)
                               .toInt();
        if (linhas == 0)
            continue;
        if (!confirma(anual ? livro.perguntaAnual : livro.perguntaTrimestral))
            return false;
        db::inTransaction(c, [&] { hostdb::Routines::call(livro.rotinaApaga, {idApuracao, dataInicial}, c); });
    }
    return true;
}

OpcoesCSLL OpcoesAliquotaCSLL(int ano)
{
    if (ano >= 2019)
        return {QString::fromUtf8("PJ Sujeita à Alíquota da CSLL de 9% ou 15% ou 20%"),
                {"9%", "15%", "20%"}, {"1", "4", "3"}, 3, 159, "1"};
    if (ano >= 2015)
        return {QString::fromUtf8("PJ Sujeita à Alíquota da CSLL de 9% ou 17% ou 20%"),
                {"9%", "17%", "20%"}, {"1", "2", "3"}, 3, 159, "2"};
    return {QString::fromUtf8("PJ Sujeita à Alíquota da CSLL de 15%"), {"Sim", QString::fromUtf8("Não")},
            {"S", "N"}, 2, 114, "N"};
}

void PreparaConsolidacaoNovaApuracao(db::Dataset& t, double ultimaApuracao, const std::function<void()>& grava)
{
    grava();
    t.edit();
    consolidacao::GeraNovoRegistro(ultimaApuracao, t.value("ID_APURACAO_CONTABIL").toDouble(),
                                   t.field("DATA_INICIAL").asDate(), t.field("DATA_FINAL").asDate(),
                                   t.connection());
}

} // namespace closing
