// Consolidated books (ECD block K): the procedures of PKG_APURACAO_CONTABIL that prepare the
// consolidation rows of a closing.
//
//  GERAEMPRESACONSOLIDADA(p_id_apuracao_contabil, p_codigo_empresa, p_data_inicial, p_data_final)
//    registers the consolidating company itself among the consolidated companies of the closing
//    (over the closing's whole period, 100% participation) and drops any account mapping to that
//    company: its own accounts map to themselves implicitly.
//  GERANOVOREGISTRO(p_id_apuracao_contabil, p_id_nova_apuracao, p_data_inicial, p_data_final)
//    copies the consolidated companies (over the new period) and the account mapping of the last
//    closing into a new one, skipping what the new closing already holds, then registers the new
//    closing's own company. Eliminated values are amounts of a period and are not copied.
//
// Both run in the caller's transaction, or in one of their own.
#include "Routines.h"
#include "SharedRoutines.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDate>

namespace hostdb {

namespace {

QVariant arg(const QVariantList& args, int i, const char* routine)
{
    if (i >= args.size() || args[i].isNull())
        throw db::Error(QString("%1: o parâmetro %2 não foi informado.").arg(routine).arg(i + 1));
    return args[i];
}

QDate dateArg(const QVariantList& args, int i, const char* routine)
{
    const QVariant v = arg(args, i, routine);
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    if (!d.isValid())
        throw db::Error(QString("%1: o parâmetro %2 não é uma data.").arg(routine).arg(i + 1));
    return d;
}

void registraEmpresaPropria(db::Connection& c, double idApuracao, double empresa, const QDate& inicio,
                            const QDate& fim)
{
    const QMap<QString, QVariant> chave{{"ID", idApuracao}, {"EMPRESA", empresa}};
    const QVariant existente = db::Query::scalar(
        "SELECT ID_ECD_EMPRESA_CONSOLIDADA FROM ECD_EMPRESA_CONSOLIDADA\n"
        " WHERE ID_APURACAO_CONTABIL = :ID AND CODIGO_EMPRESA = :EMPRESA",
        chave, c);
    if (existente.isNull()) {
        db::Query::run("INSERT INTO ECD_EMPRESA_CONSOLIDADA (ID_ECD_EMPRESA_CONSOLIDADA, ID_APURACAO_CONTABIL,\n"
                       "       CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, PARTICIPACAO, PERCENTUAL_CONSOLIDACAO)\n"
                       "VALUES (:CHAVE, :ID, :EMPRESA, :INICIO, :FIM, 100, 100)",
                       {{"CHAVE", ProximoSequencial("ORVEX_FIS.SQ_ECD_EMPRESA_CONSOLIDADA", c)},
                        {"ID", idApuracao}, {"EMPRESA", empresa}, {"INICIO", inicio}, {"FIM", fim}},
                       c);
    } else {
        db::Query::run("UPDATE ECD_EMPRESA_CONSOLIDADA SET DATA_INICIAL = :INICIO, DATA_FINAL = :FIM\n"
                       " WHERE ID_ECD_EMPRESA_CONSOLIDADA = :CHAVE",
                       {{"INICIO", inicio}, {"FIM", fim}, {"CHAVE", existente}}, c);
    }
    db::Query::run("DELETE FROM ECD_CONTA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = :ID AND CODIGO_EMPRESA = :EMPRESA",
                   chave, c);
}

QVariant geraEmpresaConsolidada(db::Connection& c, const QVariantList& args)
{
    const char* nome = "GERAEMPRESACONSOLIDADA";
    const double id = arg(args, 0, nome).toDouble();
    const double empresa = arg(args, 1, nome).toDouble();
    const QDate inicio = dateArg(args, 2, nome);
    const QDate fim = dateArg(args, 3, nome);
    db::inTransaction(c, [&] { registraEmpresaPropria(c, id, empresa, inicio, fim); });
    return {};
}

void copiaEmpresas(db::Connection& c, double anterior, double nova, const QDate& inicio, const QDate& fim)
{
    const QList<QVariantList> linhas = db::Query::rows(
        "SELECT A.CODIGO_EMPRESA, A.PARTICIPACAO, A.PERCENTUAL_CONSOLIDACAO\n"
        "  FROM ECD_EMPRESA_CONSOLIDADA A\n"
        " WHERE A.ID_APURACAO_CONTABIL = :ANTERIOR\n"
        "   AND NOT EXISTS (SELECT 1 FROM ECD_EMPRESA_CONSOLIDADA N\n"
        "                    WHERE N.ID_APURACAO_CONTABIL = :NOVA AND N.CODIGO_EMPRESA = A.CODIGO_EMPRESA)\n"
        " ORDER BY A.ID_ECD_EMPRESA_CONSOLIDADA",
        {{"ANTERIOR", anterior}, {"NOVA", nova}}, c);
    for (const QVariantList& l : linhas)
        db::Query::run("INSERT INTO ECD_EMPRESA_CONSOLIDADA (ID_ECD_EMPRESA_CONSOLIDADA, ID_APURACAO_CONTABIL,\n"
                       "       CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, PARTICIPACAO, PERCENTUAL_CONSOLIDACAO)\n"
                       "VALUES (:CHAVE, :NOVA, :EMPRESA, :INICIO, :FIM, :PARTICIPACAO, :PERCENTUAL)",
                       {{"CHAVE", ProximoSequencial("ORVEX_FIS.SQ_ECD_EMPRESA_CONSOLIDADA", c)},
                        {"NOVA", nova}, {"EMPRESA", l[0]}, {"INICIO", inicio}, {"FIM", fim},
                        {"PARTICIPACAO", l[1]}, {"PERCENTUAL", l[2]}},
                       c);
}

void copiaMapeamento(db::Connection& c, double anterior, double nova)
{
    const QList<QVariantList> linhas = db::Query::rows(
        "SELECT A.CODIGO_CONTA_CONTABIL, A.CODIGO_EMPRESA, A.CONTA_CONSOLIDADA\n"
        "  FROM ECD_CONTA_CONSOLIDADA A\n"
        " WHERE A.ID_APURACAO_CONTABIL = :ANTERIOR\n"
        "   AND NOT EXISTS (SELECT 1 FROM ECD_CONTA_CONSOLIDADA N\n"
        "                    WHERE N.ID_APURACAO_CONTABIL = :NOVA\n"
        "                      AND N.CODIGO_CONTA_CONTABIL = A.CODIGO_CONTA_CONTABIL\n"
        "                      AND N.CODIGO_EMPRESA = A.CODIGO_EMPRESA)\n"
        " ORDER BY A.ID_ECD_CONTA_CONSOLIDADA",
        {{"ANTERIOR", anterior}, {"NOVA", nova}}, c);
    for (const QVariantList& l : linhas)
        db::Query::run("INSERT INTO ECD_CONTA_CONSOLIDADA (ID_ECD_CONTA_CONSOLIDADA, ID_APURACAO_CONTABIL,\n"
                       "       CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA_CONSOLIDADA)\n"
                       "VALUES (:CHAVE, :NOVA, :CONTA, :EMPRESA, :CONSOLIDADA)",
                       {{"CHAVE", ProximoSequencial("ORVEX_FIS.SQ_ECD_CONTA_CONSOLIDADA", c)},
                        {"NOVA", nova}, {"CONTA", l[0]}, {"EMPRESA", l[1]}, {"CONSOLIDADA", l[2]}},
                       c);
}

QVariant geraNovoRegistro(db::Connection& c, const QVariantList& args)
{
    const char* nome = "GERANOVOREGISTRO";
    // No earlier closing (0 or null): only the new closing's own company is registered.
    const double anterior = args.value(0).isNull() ? 0.0 : args.value(0).toDouble();
    const double nova = arg(args, 1, nome).toDouble();
    const QDate inicio = dateArg(args, 2, nome);
    const QDate fim = dateArg(args, 3, nome);
    db::inTransaction(c, [&] {
        if (anterior > 0 && anterior != nova) {
            copiaEmpresas(c, anterior, nova, inicio, fim);
            copiaMapeamento(c, anterior, nova);
        }
        const QVariant empresa = db::Query::scalar(
            "SELECT CODIGO_EMPRESA FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID", {{"ID", nova}}, c);
        if (!empresa.isNull())
            registraEmpresaPropria(c, nova, empresa.toDouble(), inicio, fim);
    });
    return {};
}

} // namespace

void registerConsolidationRoutines()
{
    Routines::add("ORVEX_FIS.PKG_APURACAO_CONTABIL.GERAEMPRESACONSOLIDADA", geraEmpresaConsolidada);
    Routines::add("ORVEX_FIS.PKG_APURACAO_CONTABIL.GERANOVOREGISTRO", geraNovoRegistro);
}

} // namespace hostdb
