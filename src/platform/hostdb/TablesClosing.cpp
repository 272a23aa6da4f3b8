// The module's own tables: accounting closings, extemporaneous entries, consolidation, the
// inconsistencies of the online posting, and the ECF code lists with their views.
#include "TablesParts.h"

namespace hostdb::tables_detail {

namespace {

// The ECF yes/no answers ("S"/"N") of a closing, the questionnaire and the special regimes.
const QStringList EcfIndicators = {
    "ECF_IND_ADM_FUN_CLU", "ECF_IND_PART_CONS", "ECF_IND_OP_EXT", "ECF_IND_OP_VINC", "ECF_IND_PJ_ENQUAD",
    "ECF_IND_PART_EXT", "ECF_IND_ATIV_RURAL", "ECF_IND_RED_ISEN", "ECF_IND_FIN", "ECF_IND_DOA_ELEIT",
    "ECF_IND_PART_COLIG", "ECF_IND_VEND_EXP", "ECF_IND_REC_EXT", "ECF_IND_ATIV_EXT", "ECF_IND_COM_EXP",
    "ECF_IND_PGTO_EXT", "ECF_IND_ECOM_TI", "ECF_IND_ROY_REC", "ECF_IND_ROY_PAG", "ECF_IND_REND_SERV",
    "ECF_IND_PGTO_REM", "ECF_IND_INOV_TEC", "ECF_IND_CAP_INF", "ECF_IND_PJ_HAB", "ECF_IND_POLO_AM",
    "ECF_IND_ZON_EXP", "ECF_IND_AREA_COM", "ECF_IND_LUC_EXP",
    "IND_REPES", "IND_RECAP", "IND_PADIS", "IND_REIDI", "IND_RECINE", "IND_RETID", "IND_OUTROS"};

// A signatory's columns: PREFIX_NOME, _CNPJ_CPF, _CRC, _CRC_UF, _CRC_DATA, _EMAIL, _FONE.
QVector<Column> signatory(const QString& prefix)
{
    return {colText(prefix + "_NOME", 100), colText(prefix + "_CNPJ_CPF", 20), colText(prefix + "_CRC", 20),
            colText(prefix + "_CRC_UF", 2), colDate(prefix + "_CRC_DATA"), colText(prefix + "_EMAIL", 100),
            colText(prefix + "_FONE", 20)};
}

Table closingTable()
{
    QVector<Column> c = {
        // identity and period
        colInt("ID_APURACAO_CONTABIL", true), colInt("CODIGO_EMPRESA", true), colDate("DATA_INICIAL"),
        colDate("DATA_FINAL"),
        // stamps
        colText("USUARIO_CRIACAO", 60), colDate("DATA_CRIACAO"), colDate("DATA_FECHAMENTO"),
        colText("USUARIO_FECHAMENTO", 60), colText("USUARIO_ECD", 60), colDate("ULTIMA_DATA_GERACAO_ECD"),
        colText("USUARIO_ECF", 60), colDate("ULTIMA_DATA_GERACAO_ECF"),
        // ECD settings
        colInt("ECD_FINALIDADE_ESCRITURACAO"), colText("ECD_NUM_REC", 60), colText("FCONT_NUM_REC", 60),
        colText("ECD_HASH_ESCRITU_SUBSTITUIDA", 60), colText("CODIGO_MOTIVO_SUBSTITUICAO", 3),
        colText("ECD_NOME_ARQUIVO_RTF", 255)};
    c += signatory("ECD_RESP_TERMO");
    c += {colInt("ID_ECD_RESP_TERMO_COD_QUALIF"), colText("ECD_RESP_TERMO_COD_QUALIF", 3), colDate("ECD_DATA_SIT_ESP"),
          colInt("INDICADOR_MODALIDADE_ECD"), colInt("INDICADOR_MUDANCA_PLANO_CONTAS"),
          colInt("CODIGO_PLANO_REFERENCIAL"), colInt("ESCRITURACAO_CONSOLIDADA"),
          // ECF identification and tax regime
          colFlag("ECF_RETIFICADORA"), colText("ECF_NUM_REC", 60), colInt("ECF_ECD_TIPO"),
          colText("ECF_ECD_COD_SCP", 14), colInt("ECF_IND_QTE_SCP"), colText("ECF_NOME_SOCIO", 150),
          colText("ECF_CNPJ_SOCIO", 20), colInt("ECF_SIT_ESPECIAL"), colInt("ECF_IND_SIT_INI_PER"),
          colNum("ECF_PAT_REMAN_CIS", 18, 4), colFlag("ECF_OPT_REFIS"), colFlag("ECF_OPT_PAES"),
          colInt("ECF_FORMA_TRIBUTACAO"), colText("ECF_FORMA_APURACAO", 1), colText("ECF_COD_QUALIF_PJ", 2),
          colText("ECF_FORMA_TRIB_PER", 1), colText("ECF_MES_BAL_RED", 1), colText("ECF_TIP_ESC_PRE", 1),
          colFlag("ECF_OPT_EXT_RTT"), colFlag("ECF_DIF_FCONT"), colText("ECF_JUSTITICATIVA_DIFERENCA", 4000),
          colText("ECF_IND_ALIQ_CSLL", 1), colInt("ECF_IND_REC_RECEITA"), colInt("ECF_IND_AVAL_ESTOQ")};
    for (const QString& name : EcfIndicators)
        c << colFlag(name);
    // signatories of the ECF (and of the ECD books): accountant and attorney/director
    c += signatory("ECF_CONTADOR");
    c += {colInt("ECF_CONTADOR_COD_QUALIF"), colInt("ID_ECF_COD_QUALIFICACAO"), colFlag("ECF_CONTADOR_RESP_LEGAL")};
    c += signatory("ECF_PROCURADOR");
    c += {colInt("ECF_PROCURADOR_COD_QUALIF"), colInt("ID_ECF_PROC_COD_QUALIFICACAO"),
          colFlag("ECF_PROCURADOR_RESP_LEGAL"), colText("ECF_ASSINANTE_COD_QUALIF", 3),
          // the term's document, written and read by its own statements (the generated books are
          // kept in APURACAO_CONTABIL_ARQUIVO)
          colBlob("ECD_ARQUIVO_RTF")};
    return {"orvex_fis", "APURACAO_CONTABIL", c, {"ID_APURACAO_CONTABIL"},
            {"IX_APURACAO_CONTABIL_EMPRESA:CODIGO_EMPRESA,DATA_INICIAL"}, true};
}

// An ECF code list as a view over ECF_TABELA_CODIGO.
View codeList(const QString& view, const QString& list, bool withVersion0007 = false)
{
    QString cols = "CODIGO, DESCRICAO";
    if (withVersion0007)
        cols += ", DESCRICAO_VERSAO_0007";
    return {"orvex_fis", view,
            "SELECT " + cols + " FROM ECF_TABELA_CODIGO WHERE TABELA = '" + list + "'"};
}

} // namespace

QVector<Table> closingTables()
{
    return {
        closingTable(),
        // An earlier journal entry registered in a closing, with its reason (one closing per entry).
        {"orvex_fis", "LANCAMENTO_EXTEMPORANEO",
         {colInt("ID_LANCAMENTO_EXTEMPORANEO", true), colInt("ID_APURACAO_CONTABIL", true),
          colInt("ID_LANCAMENTO_CONTABIL", true), colClob("MOTIVO")},
         {"ID_LANCAMENTO_EXTEMPORANEO"},
         {"IX_LANC_EXTEMPORANEO_APURACAO:ID_APURACAO_CONTABIL", "UX_LANC_EXTEMPORANEO_LANC:ID_LANCAMENTO_CONTABIL"},
         true},

        // ---- consolidated books ----
        {"orvex_fis", "ECD_EMPRESA_CONSOLIDADA",
         {colInt("ID_ECD_EMPRESA_CONSOLIDADA", true), colInt("ID_APURACAO_CONTABIL", true), colInt("CODIGO_EMPRESA"),
          colDate("DATA_INICIAL"), colDate("DATA_FINAL"), colNum("PARTICIPACAO", 18, 4),
          colNum("PERCENTUAL_CONSOLIDACAO", 18, 4)},
         {"ID_ECD_EMPRESA_CONSOLIDADA"}, {"IX_ECD_EMPRESA_CONS_APURACAO:ID_APURACAO_CONTABIL"}, true},
        {"orvex_fis", "ECD_CONTA_CONSOLIDADA",
         {colInt("ID_ECD_CONTA_CONSOLIDADA", true), colInt("ID_APURACAO_CONTABIL", true),
          colInt("CODIGO_CONTA_CONTABIL"), colInt("CODIGO_EMPRESA"), colInt("CONTA_CONSOLIDADA")},
         {"ID_ECD_CONTA_CONSOLIDADA"}, {"IX_ECD_CONTA_CONS_APURACAO:ID_APURACAO_CONTABIL,CODIGO_CONTA_CONTABIL"}, true},
        {"orvex_fis", "ECD_VALOR_ELIMINADO",
         {colInt("ID_ECD_VALOR_ELIMINADO", true), colInt("ID_APURACAO_CONTABIL", true), colInt("CODIGO_CONTA_CONTABIL"),
          colInt("EMPRESA_PARTICIPANTE"), colInt("CONTRA_PARTIDA"), colMoney("VALOR"), colText("TIPO", 1)},
         {"ID_ECD_VALOR_ELIMINADO"}, {"IX_ECD_VALOR_ELIM_APURACAO:ID_APURACAO_CONTABIL,CODIGO_CONTA_CONTABIL"}, true},

        // ---- the books generated for a closing ----
        // One row per book ("ECD", "ECF"): the last complete file of each, read and written only
        // through sped::storeBook and its siblings (sped/GenerationRun.h). ARQUIVO ends the row
        // (SQLite then writes a large value chunk by chunk and replaces it without reading the old one).
        {"orvex_fis", "APURACAO_CONTABIL_ARQUIVO",
         {colInt("ID_APURACAO_CONTABIL", true), colText("LIVRO", 3, true), colBlob("ARQUIVO")},
         {"ID_APURACAO_CONTABIL", "LIVRO"}, {}, false},

        // ---- inconsistencies of the online posting ----
        // The list the error window shows; filled by GRAVA_INCONSISTENCIA from the pending store.
        {"orvex_fis", "INCONSISTENCIA_CONTABILIZACAO",
         {colInt("ID_INCONSISTENCIA_CONTABILIZACAO", true), colInt("CODIGO_EMPRESA"), colDate("DATA"),
          colText("CHAVE", 60), colText("ESPECIE", 60), colText("DOCUMENTO", 60), colClob("DESCRICAO_ERRO")},
         {"ID_INCONSISTENCIA_CONTABILIZACAO"}, {}, true},
        // Inconsistencies found by a posting and not yet handed to the list, per user.
        {"orvex_fis", "INCONSISTENCIA_PENDENTE",
         {colInt("ID_INCONSISTENCIA_PENDENTE", true), colText("USUARIO", 60, true), colInt("CODIGO_EMPRESA"),
          colDate("DATA"), colText("CHAVE", 60), colText("ESPECIE", 60), colText("DOCUMENTO", 60),
          colClob("DESCRICAO_ERRO")},
         {"ID_INCONSISTENCIA_PENDENTE"}, {"IX_INCONSISTENCIA_PEND_USUARIO:USUARIO"}, true},

        // ---- ECF code lists (one table, one view per list) ----
        // TABELA names the list; DESCRICAO_VERSAO_0007 is the wording from ECF layout 0007 on
        // (equal to DESCRICAO where the wording never changed). CODIGO is text ("01", "R", "7").
        {"orvex_fis", "ECF_TABELA_CODIGO",
         {colInt("ID_ECF_TABELA_CODIGO", true), colText("TABELA", 40, true), colText("CODIGO", 10, true),
          colText("DESCRICAO", 500), colText("DESCRICAO_VERSAO_0007", 500), colText("LEIAUTE_DESDE", 10)},
         {"ID_ECF_TABELA_CODIGO"}, {"UX_ECF_TABELA_CODIGO:TABELA,CODIGO"}, true},
    };
}

QVector<View> closingViews()
{
    return {
        codeList("V_ECF_IND_SITUACAO_ESPECIAL", "IND_SIT_ESP", true),
        codeList("V_ECF_IND_INICIO_PERIODO", "IND_SIT_INI_PER", true),
        codeList("V_ECF_IND_TIPO_ECF", "TIPO_ECF"),
        codeList("V_ECF_FORMA_TRIBUTACAO", "FORMA_TRIB"),
        codeList("V_ECF_FORMA_TRIBUTACAO_PERIODO", "FORMA_TRIB_PER"),
        codeList("V_ECF_QUALIFICACAO_PJ", "QUALIF_PJ"),
        codeList("V_ECF_FORMA_APUR_ESTIMA_MENSAL", "MES_BAL_RED"),
        codeList("V_ECF_ESCRITURACAO", "TIP_ESC_PRE"),
        codeList("V_ECF_AVALIACAO_ESTOQUE", "AVAL_ESTOQ"),
        codeList("V_ECF_IND_REC_RECEITA", "REC_RECEITA"),
        // Signatory qualifications (ECD J930/J932, ECF 0930), keyed by ID_ECF_COD_QUALIFICACAO.
        {"orvex_fis", "V_ECF_COD_QUALIFICACAO",
         "SELECT ID_ECF_TABELA_CODIGO AS ID_ECF_COD_QUALIFICACAO, CODIGO, DESCRICAO FROM ECF_TABELA_CODIGO "
         "WHERE TABELA = 'QUALIF_ASSINANTE'"},
    };
}

} // namespace hostdb::tables_detail
