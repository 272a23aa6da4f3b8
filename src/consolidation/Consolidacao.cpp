#include "Consolidacao.h"

#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"

namespace consolidacao {

void GeraEmpresaConsolidada(double idApuracao, double codigoEmpresa, const QDate& dataInicial,
                            const QDate& dataFinal, db::Connection& c)
{
    db::inTransaction(c, [&] {
        hostdb::Routines::call("ORVEX_FIS.PKG_APURACAO_CONTABIL.GERAEMPRESACONSOLIDADA",
                               {idApuracao, codigoEmpresa, dataInicial, dataFinal}, c);
    });
}

void GeraNovoRegistro(double idAnterior, double idNova, const QDate& dataInicial, const QDate& dataFinal,
                      db::Connection& c)
{
    db::inTransaction(c, [&] {
        hostdb::Routines::call("ORVEX_FIS.PKG_APURACAO_CONTABIL.GERANOVOREGISTRO",
                               {idAnterior, idNova, dataInicial, dataFinal}, c);
    });
}

int QuantidadeEmpresasConsolidadas(double idApuracao, db::Connection& c)
{
    return db::Query::scalar("SELECT COUNT(*) FROM ECD_EMPRESA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = :ID",
                             {{"ID", idApuracao}}, c)
        .toInt();
}

} // namespace consolidacao
