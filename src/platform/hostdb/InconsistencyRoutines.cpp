// Inconsistencies of the online accounting posting. A posting records what it found for the
// session's user in INCONSISTENCIA_PENDENTE (hostdb::recordInconsistency); GRAVA_INCONSISTENCIA
// hands them to the list INCONSISTENCIA_CONTABILIZACAO that the error window shows, and
// ZERA_INCONSISTENCIA forgets what is still pending. The caller empties the list itself.
#include "Routines.h"

#include "platform/db/Query.h"

namespace hostdb {

void registerInconsistencyRoutines()
{
    Routines::add("PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", [](db::Connection& c, const QVariantList&) {
        const QString user = c.dialect().userExpr();
        db::inTransaction(c, [&] {
            c.exec("INSERT INTO INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA_CONTABILIZACAO, CODIGO_EMPRESA, DATA, "
                   "CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) SELECT ID_INCONSISTENCIA_PENDENTE, CODIGO_EMPRESA, DATA, "
                   "CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO FROM INCONSISTENCIA_PENDENTE WHERE USUARIO = " + user);
            c.exec("DELETE FROM INCONSISTENCIA_PENDENTE WHERE USUARIO = " + user);
        });
        return QVariant();
    });
    Routines::add("PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", [](db::Connection& c, const QVariantList&) {
        c.exec("DELETE FROM INCONSISTENCIA_PENDENTE WHERE USUARIO = " + c.dialect().userExpr());
        return QVariant();
    });
}

} // namespace hostdb
