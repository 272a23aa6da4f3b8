// Routines of PKG_APURACAO_CONTABIL for the e-LALUR, e-LACS and L210 periods of a closing
// (bodies in LalurPeriods.cpp). Arguments as the package takes them:
//   InserePeriodosLalur / InserePeriodosLacs / INSERE_PERIODOS_L210
//       (p_id_apuracao_contabil, p_tipo 1 = quarterly / 0 = annual, p_data_apuracao)
//   apagaperiodoslalur / apagaperiodoslacs / APAGA_PERIODOS_L210
//       (p_id_apuracao_contabil, p_data_apuracao)
//   copiaperiodolalur / copiaperiodolacs / Copia_Periodos_L210
//       (p_id_apuracao_contabil_origem, p_periodo_origem, p_id_apuracao_contabil_destino,
//        p_periodo_destino), periods "A", "T1".."T4"
// Each returns the number of demonstration rows created, removed or copied.
#include "LalurPeriods.h"
#include "Routines.h"

#include "platform/db/Error.h"

namespace hostdb {

namespace {

void exigeArgumentos(const QString& rotina, const QVariantList& a, int n)
{
    if (a.size() < n)
        throw db::Error(QString("A rotina %1 espera %2 argumentos.").arg(rotina).arg(n));
}

void registraLivro(lalur::Livro livro, const QString& insere, const QString& apaga, const QString& copia)
{
    Routines::add("PKG_APURACAO_CONTABIL." + insere, [=](db::Connection& c, const QVariantList& a) -> QVariant {
        exigeArgumentos(insere, a, 3);
        return lalur::inserePeriodos(c, livro, a[0].toLongLong(), a[1].toInt(), a[2].toDate());
    });
    Routines::add("PKG_APURACAO_CONTABIL." + apaga, [=](db::Connection& c, const QVariantList& a) -> QVariant {
        exigeArgumentos(apaga, a, 1);
        return lalur::apagaPeriodos(c, livro, a[0].toLongLong());
    });
    Routines::add("PKG_APURACAO_CONTABIL." + copia, [=](db::Connection& c, const QVariantList& a) -> QVariant {
        exigeArgumentos(copia, a, 4);
        return lalur::copiaPeriodo(c, livro, a[0].toLongLong(), a[1].toString(), a[2].toLongLong(), a[3].toString());
    });
}

} // namespace

void registerLalurRoutines()
{
    registraLivro(lalur::Livro::Lalur, "InserePeriodosLalur", "apagaperiodoslalur", "copiaperiodolalur");
    registraLivro(lalur::Livro::Lacs, "InserePeriodosLacs", "apagaperiodoslacs", "copiaperiodolacs");
    registraLivro(lalur::Livro::L210, "INSERE_PERIODOS_L210", "APAGA_PERIODOS_L210", "Copia_Periodos_L210");
}

} // namespace hostdb
