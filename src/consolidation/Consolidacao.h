#pragma once
// The consolidation rows of a closing (ECD_EMPRESA_CONSOLIDADA, ECD_CONTA_CONSOLIDADA,
// ECD_VALOR_ELIMINADO): the calls of the host procedures that prepare them, each committed at once.
#include "platform/db/Connection.h"

#include <QDate>

namespace consolidacao {

// PKG_APURACAO_CONTABIL.GERAEMPRESACONSOLIDADA for a closing: its own company is registered among
// the consolidated companies. The caller rereads the consolidation lists afterwards.
void GeraEmpresaConsolidada(double idApuracao, double codigoEmpresa, const QDate& dataInicial,
                            const QDate& dataFinal, db::Connection& c = db::Connection::dataBase());

// PKG_APURACAO_CONTABIL.GERANOVOREGISTRO: the consolidation rows of a closing being created, taken
// from the company's last closing (`idAnterior`, 0 when there is none).
void GeraNovoRegistro(double idAnterior, double idNova, const QDate& dataInicial, const QDate& dataFinal,
                      db::Connection& c = db::Connection::dataBase());

// Number of consolidated companies of a closing (its own company included once registered).
int QuantidadeEmpresasConsolidadas(double idApuracao, db::Connection& c = db::Connection::dataBase());

} // namespace consolidacao
