// The catalogue of the host database's tables and views.
#include "Schema.h"

namespace hostdb {

const QVector<Table>& tables()
{
    static const QVector<Table> list = {
        // Session hand-over written by the host before DBSync.
        {"orvex", "ORVEX_SESSION",
         {colText("NAME", 200), colText("C_VALUE", 2000), colNum("N_VALUE", 18, 0)},
         {}, {"IX_ORVEX_SESSION_NAME:NAME"}, false},
        // Configuration row with the tax-number masks.
        {"orvex", "CONFIG_ORVEX",
         {colInt("ID", true), colText("MASCARA_CNPJ", 30), colText("MASCARA_CPF", 30)},
         {"ID"}, {}, false},
        {"orvex_fis", "EMPRESA",
         {colInt("CODIGO_EMPRESA", true), colText("RAZAO_SOCIAL", 150), colBlob("LOGOTIPO")},
         {"CODIGO_EMPRESA"}, {}, true},
        {"orvex_fis", "FILIAL",
         {colInt("ID_FILIAL", true), colInt("CODIGO_EMPRESA", true), colInt("CODIGO_EMPRESA_FILIAL")},
         {"ID_FILIAL"}, {"IX_FILIAL_EMPRESA:CODIGO_EMPRESA"}, true},
    };
    return list;
}

const QVector<View>& views()
{
    static const QVector<View> list = {};
    return list;
}

QStringList extraSequences() { return {}; }

} // namespace hostdb
