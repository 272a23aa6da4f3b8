#include "ConsultasApuracao.h"

#include "ApuracaoContabilSql.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/Session.h"


namespace closing {

bool ApuracaoFechada(double idApuracao, db::Connection& c)
{
    db::Query q("SELECT USUARIO_FECHAMENTO, DATA_FECHAMENTO FROM APURACAO_CONTABIL\n"
                " WHERE ID_APURACAO_CONTABIL = :ID",
                c);
    q.bind("ID", idApuracao);
    return q.open() && !q.value(0).isNull() && !q.value(1).isNull();
}

bool ExisteApuracaoAnterior(double idApuracao, double codigoEmpresa, const QDate& dataInicial, db::Connection& c)
{
    if (!dataInicial.isValid())
        return false;
    return db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL\n"
                             " WHERE CODIGO_EMPRESA = :EMPRESA AND ID_APURACAO_CONTABIL <> :ID\n"
                             "   AND DATA_FINAL < :DATA AND DATA_FECHAMENTO IS NULL",
                             {{"EMPRESA", codigoEmpresa}, {"ID", idApuracao}, {"DATA", dataInicial}}, c)
               .toInt() > 0;
}

bool ExisteApuracaoPosterior(double idApuracao, double codigoEmpresa, const QDate& dataFinal, db::Connection& c)
{
    if (!dataFinal.isValid())
        return false;
    return db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL\n"
                             " WHERE CODIGO_EMPRESA = :EMPRESA AND ID_APURACAO_CONTABIL <> :ID\n"
                             "   AND DATA_INICIAL > :DATA AND DATA_FECHAMENTO IS NOT NULL",
                             {{"EMPRESA", codigoEmpresa}, {"ID", idApuracao}, {"DATA", dataFinal}}, c)
               .toInt() > 0;
}

QDate DataFinalPeriodo(const QDate& dataInicial, int situacaoEspecial, const QDate& dataSituacao, bool inclusive)
{
    if (!dataInicial.isValid())
        return {};
    QDate fim(dataInicial.year(), 12, 31);
    if (situacaoEspecial > 0 && dataSituacao.isValid()
        && (dataSituacao > dataInicial || (inclusive && dataSituacao == dataInicial)))
        fim = situacaoEspecial == 9 ? dataSituacao.addDays(-1) : dataSituacao;
    return fim;
}

namespace {
QString versao(const QString& rotina, const QVariantList& args, db::Connection& c)
{
    const QVariant v = hostdb::Routines::call(rotina, args, c);
    return v.isNull() ? QString() : v.toString();
}
} // namespace

QString VersaoECD(const QDate& dataInicial, db::Connection& c)
{
    if (!dataInicial.isValid())
        return {};
    return versao("ORVEX_FIS.PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", {dataInicial}, c);
}

QString VersaoECF(const QDate& dataInicial, int situacaoEspecial, db::Connection& c)
{
    if (!dataInicial.isValid())
        return {};
    return versao("ORVEX_FIS.PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", {dataInicial, situacaoEspecial}, c);
}

double UltimaApuracao(double codigoEmpresa, db::Connection& c)
{
    // Latest start first; a closing without a start date never counts as the latest.
    db::Query q("SELECT ID_APURACAO_CONTABIL FROM APURACAO_CONTABIL\n"
                " WHERE CODIGO_EMPRESA = :EMPRESA\n"
                " ORDER BY CASE WHEN DATA_INICIAL IS NULL THEN 1 ELSE 0 END, DATA_INICIAL DESC,\n"
                "          ID_APURACAO_CONTABIL DESC",
                c);
    q.bind("EMPRESA", codigoEmpresa);
    return q.open() ? q.value(0).toDouble() : 0.0;
}

QString FormataCgc(const QString& tipoPessoa, const QString& cgc)
{
    return tipoPessoa == "J" ? hostdb::formatCnpj(cgc) : hostdb::formatCpf(cgc);
}

int EmpresaDaSessao(int codigoEmpresa, db::Connection& c)
{
    db::Query q("SELECT CODIGO_EMPRESA, 1 AS ORDEM FROM FILIAL\n"
                " WHERE CODIGO_EMPRESA_FILIAL = :CODIGO AND COLIGADA = 0\n"
                "UNION\n"
                "SELECT CODIGO_EMPRESA, 2 AS ORDEM FROM EMPRESA WHERE CODIGO_EMPRESA = :CODIGO\n"
                "ORDER BY 2, 1",
                c);
    q.bind("CODIGO", codigoEmpresa);
    return q.open() ? q.value(0).toInt() : 0;
}

QStringList CnpjFiliais(double codigoEmpresa, db::Connection& c)
{
    db::Query q("SELECT E.TIPO_PESSOA, E.CGC\n"
                "  FROM FILIAL F\n"
                "  JOIN EMPRESA E ON E.CODIGO_EMPRESA = F.CODIGO_EMPRESA_FILIAL\n"
                " WHERE F.CODIGO_EMPRESA = :EMPRESA\n"
                " GROUP BY E.CODIGO_EMPRESA, E.TIPO_PESSOA, E.CGC\n"
                " ORDER BY E.CGC",
                c);
    q.bind("EMPRESA", codigoEmpresa);
    q.exec();
    QStringList out;
    while (q.next()) {
        const QString texto = FormataCgc(q.value(0).toString(), q.value(1).toString());
        if (!out.contains(texto))
            out << texto;
    }
    return out;
}

Mascaras MascarasCnpjCpf(db::Connection& c)
{
    db::Query q("SELECT MASCARA_CPF, MASCARA_CNPJ FROM CONFIG_ORVEX ORDER BY ID", c);
    Mascaras m;
    if (q.open()) {
        m.cpf = q.value(0).toString();
        m.cnpj = q.value(1).toString();
    }
    return m;
}

QVariant CodigoQualificacao(const QVariant& idQualificacao, bool termo, db::Connection& c)
{
    if (idQualificacao.isNull() || idQualificacao.toDouble() <= 0)
        return {};
    return db::Query::scalar(QString("SELECT CODIGO FROM V_ECF_COD_QUALIFICACAO\n"
                                     " WHERE ID_ECF_COD_QUALIFICACAO = :ID AND CODIGO %1 IN ('910', '920')")
                                 .arg(termo ? "" : "NOT"),
                             {{"ID", idQualificacao}}, c);
}

} // namespace closing
