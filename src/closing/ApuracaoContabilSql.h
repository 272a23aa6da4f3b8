#pragma once
// The SQL of the closings: the list window's dataset (MainTable) with its update object, the
// company list, and the small reads the closing windows make.
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

namespace closing {

// The stored columns of APURACAO_CONTABIL that the dataset carries: every column of the table but
// the large object ECD_ARQUIVO_RTF (the generated books are kept out of the closing's row:
// sped::storeBook).
QStringList ColunasApuracao();

// The yes/no flags of the special regimes, read with "N" in place of null.
const QStringList& RegimesEspeciais();
// The ECF yes/no answers copied from the latest earlier closing, in their order.
const QStringList& IndicadoresCopiados();

// MainTable: the closings of the company in the parameter EMPRESA, ordered by key; the derived
// read-only texts DT_I and DT_F ("dd/mm" of the dates).
QString SqlMainTable();
db::UpdateSql UpdateMainTable();
// Prepares a dataset as the closings list's MainTable (SQL, update object, cached updates, types).
void PreparaMainTable(db::Dataset& t);

// Q_Empresa: the head offices the session's user may work with, ordered by the displayed name.
// Columns CODIGO_EMPRESA, RAZAO_SOCIAL ("(09) name"), CGC (as stored), TIPO_PESSOA; FormataCgc
// gives the tax number as shown.
QString SqlEmpresas();

} // namespace closing
