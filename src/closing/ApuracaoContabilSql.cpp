#include "ApuracaoContabilSql.h"

#include "platform/hostdb/Schema.h"

namespace closing {

QStringList ColunasApuracao()
{
    static const QStringList colunas = [] {
        QStringList out;
        for (const hostdb::Table& t : hostdb::tables()) {
            if (t.name != "APURACAO_CONTABIL")
                continue;
            for (const hostdb::Column& c : t.columns)
                if (c.type != hostdb::ColType::Blob)
                    out << c.name;
        }
        return out;
    }();
    return colunas;
}

const QStringList& RegimesEspeciais()
{
    static const QStringList r = {"IND_REPES", "IND_RECAP", "IND_PADIS", "IND_REIDI",
                                  "IND_RECINE", "IND_RETID", "IND_OUTROS"};
    return r;
}

const QStringList& IndicadoresCopiados()
{
    static const QStringList r = {
        "ECF_IND_ADM_FUN_CLU", "ECF_IND_PART_CONS", "ECF_IND_OP_EXT",     "ECF_IND_OP_VINC",
        "ECF_IND_PJ_ENQUAD",   "ECF_IND_PART_EXT",  "ECF_IND_ATIV_RURAL", "ECF_IND_RED_ISEN",
        "ECF_IND_FIN",         "ECF_IND_DOA_ELEIT", "ECF_IND_PART_COLIG", "ECF_IND_VEND_EXP",
        "ECF_IND_REC_EXT",     "ECF_IND_ATIV_EXT",  "ECF_IND_COM_EXP",    "ECF_IND_PGTO_EXT",
        "ECF_IND_ECOM_TI",     "ECF_IND_ROY_REC",   "ECF_IND_ROY_PAG",    "ECF_IND_REND_SERV",
        "ECF_IND_PGTO_REM",    "ECF_IND_INOV_TEC",  "ECF_IND_CAP_INF",    "ECF_IND_PJ_HAB",
        "ECF_IND_POLO_AM",     "ECF_IND_ZON_EXP",   "ECF_IND_AREA_COM"};
    return r;
}

namespace {
// "dd/mm" of a date column, the same on both databases (ISO text on SQLite, DATE on PostgreSQL).
QString diaMes(const QString& coluna)
{
    const QString texto = "CAST(A." + coluna + " AS VARCHAR(10))";
    return "SUBSTR(" + texto + ", 9, 2) || '/' || SUBSTR(" + texto + ", 6, 2)";
}
} // namespace

QString SqlMainTable()
{
    QStringList select;
    for (const QString& c : ColunasApuracao())
        select << (RegimesEspeciais().contains(c) ? "COALESCE(A." + c + ", 'N') AS " + c : "A." + c);
    select << diaMes("DATA_INICIAL") + " AS DT_I" << diaMes("DATA_FINAL") + " AS DT_F";
    return "SELECT " + select.join(",\n       ") +
           "\n  FROM APURACAO_CONTABIL A\n"
           " WHERE A.CODIGO_EMPRESA = :EMPRESA\n"
           "/* Clausula WHERE */\n"
           "/* Clausula ORDER BY */\n"
           "ORDER BY A.ID_APURACAO_CONTABIL";
}

db::UpdateSql UpdateMainTable()
{
    const QStringList colunas = ColunasApuracao();
    QStringList valores, atribuicoes;
    for (const QString& c : colunas) {
        valores << ":" + c;
        atribuicoes << c + " = :" + c;
    }
    return {"INSERT INTO APURACAO_CONTABIL (" + colunas.join(", ") + ")\nVALUES (" + valores.join(", ") + ")",
            "UPDATE APURACAO_CONTABIL SET " + atribuicoes.join(",\n       ") +
                "\n WHERE ID_APURACAO_CONTABIL = :OLD_ID_APURACAO_CONTABIL",
            "DELETE FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :OLD_ID_APURACAO_CONTABIL"};
}

void PreparaMainTable(db::Dataset& t)
{
    t.setSql(SqlMainTable());
    t.setUpdateSql(UpdateMainTable());
    t.setCachedUpdates(true);
    // Expressions whose type SQLite cannot tell before the first row.
    for (const QString& c : RegimesEspeciais())
        t.setFieldType(c, db::FieldType::Text);
    t.setFieldType("DT_I", db::FieldType::Text);
    t.setFieldType("DT_F", db::FieldType::Text);
}

QString SqlEmpresas()
{
    // "(09) " + name: the code with at least two digits.
    return "SELECT E.CODIGO_EMPRESA,\n"
           "       '(' || CASE WHEN E.CODIGO_EMPRESA BETWEEN 0 AND 9 THEN '0' ELSE '' END ||\n"
           "       CAST(E.CODIGO_EMPRESA AS VARCHAR(20)) || ') ' || E.RAZAO_SOCIAL AS RAZAO_SOCIAL,\n"
           "       E.CGC, E.TIPO_PESSOA\n"
           "  FROM EMPRESA E\n"
           " WHERE EXISTS (SELECT 1 FROM EMPRESAS_PERMITIDAS P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)\n"
           "   AND NOT EXISTS (SELECT 1 FROM FILIAL F\n"
           "                    WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA\n"
           "                      AND F.CODIGO_EMPRESA <> F.CODIGO_EMPRESA_FILIAL\n"
           "                      AND F.COLIGADA = 0)\n"
           " ORDER BY 2";
}

} // namespace closing
