// Host tables kept by other parts of the product: session and permissions, companies and
// branches, addresses, chart of accounts and its referential mapping, journal entries and their
// items, daily balances, histories, cost objects, fiscal years and year-end closings.
#include "TablesParts.h"

namespace hostdb::tables_detail {

QVector<Table> hostTables()
{
    return {
        // ---- shared objects (schema orvex) ----
        // Session hand-over written by the host before DBSync (each session also has a TEMP copy).
        {"orvex", "ORVEX_SESSION",
         {colText("NAME", 200), colText("C_VALUE", 2000), colNum("N_VALUE", 18, 0)},
         {}, {"IX_ORVEX_SESSION_NAME:NAME"}, false},
        // One row with the edit masks of company (CNPJ) and person (CPF) tax numbers.
        {"orvex", "CONFIG_ORVEX",
         {colInt("ID", true), colText("MASCARA_CNPJ", 30), colText("MASCARA_CPF", 30)},
         {"ID"}, {}, false},
        // Key lists. Every session works on its own TEMP table of the same name, which shadows
        // this one; the permanent table only completes the catalogue.
        {"orvex", "CLAUSULA_IN",
         {colInt("CHAVE", true), colNum("NUMERO", 30, 10), colDate("DATA"), colText("CARACTER", 4000)},
         {}, {}, false},
        // Permissions of a user (the login, upper-cased). A user without a row may do everything
        // with every company; a row restricts inserting, changing and deleting (1 = refused) and,
        // unless TODAS_EMPRESAS is 1, the companies to those of USUARIO_EMPRESA.
        {"orvex", "USUARIO_PERMISSAO",
         {colText("USUARIO", 60, true), withDefault(colInt("NO_INSERT"), "0"),
          withDefault(colInt("NO_UPDATE"), "0"), withDefault(colInt("NO_DELETE"), "0"),
          withDefault(colInt("TODAS_EMPRESAS"), "1")},
         {"USUARIO"}, {}, false},
        {"orvex", "USUARIO_EMPRESA",
         {colText("USUARIO", 60, true), colInt("CODIGO_EMPRESA", true)},
         {"USUARIO", "CODIGO_EMPRESA"}, {}, false},

        // ---- addresses (orvex_fin, orvex_mat) ----
        {"orvex_fin", "PAIS",
         {colInt("ID_PAIS", true), colText("NOME", 100), colText("SIGLA", 3), colInt("CODIGO_BACEN")},
         {"ID_PAIS"}, {}, true},
        {"orvex_mat", "ESTADO",
         {colText("UF", 2, true), colText("NOME", 60), colInt("CODIGO_IBGE"), colInt("ID_PAIS")},
         {"UF"}, {}, false},
        {"orvex_fin", "CIDADE",
         {colInt("ID_CIDADE", true), colText("NOME", 100), colText("UF", 2), colInt("CODIGO_MUNICIPIO_IBGE"),
          colInt("ID_PAIS")},
         {"ID_CIDADE"}, {"IX_CIDADE_IBGE:CODIGO_MUNICIPIO_IBGE"}, true},
        // Postal codes as written ("01310-100").
        {"orvex_fin", "CEP",
         {colText("CEP", 10, true), colText("LOGRADOURO", 150), colText("BAIRRO", 80), colInt("CODIGO_CIDADE")},
         {"CEP"}, {}, false},

        // ---- companies and branches (orvex_fis) ----
        // TIPO_PESSOA "J" legal person (CGC holds a CNPJ) or "F" (a CPF); CGC as formatted text.
        // FORMA_ESCRITURACAO_SPED: the ECD book kind G, R, A, B or Z. EMPRESA_GRANDE_PORTE 0/1.
        {"orvex_fis", "EMPRESA",
         {colInt("CODIGO_EMPRESA", true), colText("RAZAO_SOCIAL", 150), colText("NOME_FANTASIA", 100),
          withDefault(colText("TIPO_PESSOA", 1), "'J'"), colText("CGC", 20), colText("INSCRICAO_ESTADUAL", 20),
          colText("INSCRICAO_MUNICIPAL", 20), colText("ENDERECO", 150), colText("NUMERO", 20),
          colText("COMPLEMENTO", 60), colText("BAIRRO", 80), colText("CEP", 10), colText("CIDADE", 100),
          colText("UF", 2), colInt("ID_PAIS"), colText("FONE", 20), colText("E_MAIL", 100),
          colText("NUMERO_REGISTRO", 20), colDate("DATA_REGISTRO"),
          withDefault(colInt("EMPRESA_GRANDE_PORTE"), "0"), withDefault(colText("FORMA_ESCRITURACAO_SPED", 1), "'G'"),
          colText("NATUREZA_ESTABELECIMENTO", 10), colText("CNAE", 10), withDefault(colInt("ATIVA"), "1"),
          colBlob("LOGOTIPO")},
         {"CODIGO_EMPRESA"}, {}, true},
        // A branch row links a head office (CODIGO_EMPRESA) to the company that is its branch
        // (CODIGO_EMPRESA_FILIAL). COLIGADA 1: an affiliated company rather than a plain branch.
        // ID_FILIAL starts at 1 (the balance routines take ID_FILIAL + 1, 1 being the head office).
        {"orvex_fis", "FILIAL",
         {colInt("ID_FILIAL", true), colInt("CODIGO_EMPRESA", true), colInt("CODIGO_EMPRESA_FILIAL"),
          colInt("CODIGO_FILIAL"), withDefault(colInt("COLIGADA"), "0"), withDefault(colInt("ATIVO"), "1"),
          withDefault(colInt("PADRAO"), "1")},
         {"ID_FILIAL"},
         {"IX_FILIAL_EMPRESA:CODIGO_EMPRESA", "IX_FILIAL_EMPRESA_FILIAL:CODIGO_EMPRESA_FILIAL"}, true},

        // ---- chart of accounts ----
        // CLASSIFICACAO is the hierarchical code ("1.01.01.01.0001"); SEQUENCIAL_PAI the parent's key.
        // CONTA the reduced code. GRUPO_CONTAS 1 asset, 2 liability, 3 equity, 4 result.
        // BALANCO_PATRIMONIAL 1 for groups 1 to 3. TIPO_CLASSIFICACAO "R" revenue / "D" expense for
        // result accounts. ORIGEM_ANALITICA: subsidiary ledger of an analytic account ("B" banks,
        // "C" customers, "F" suppliers). ID_PLANO_CONTAS_REFERENCIAL: the account's own referential
        // account (older books); the dated mapping is CONTA_CONTABIL_REFERENCIAL.
        {"orvex_fis", "CONTA_CONTABIL",
         {colInt("CODIGO_CONTA_CONTABIL", true), colInt("CODIGO_EMPRESA", true), colInt("CONTA"),
          colText("CLASSIFICACAO", 40, true), colText("DESCRICAO", 150), colInt("SEQUENCIAL_PAI"),
          withDefault(colInt("ATIVA"), "1"), colInt("GRUPO_CONTAS"), withDefault(colInt("BALANCO_PATRIMONIAL"), "0"),
          colText("TIPO_CLASSIFICACAO", 1), colText("NATUREZA", 1), colText("ORIGEM_ANALITICA", 1),
          colInt("ID_PLANO_CONTAS_REFERENCIAL"), colDate("DATA_CRIACAO")},
         {"CODIGO_CONTA_CONTABIL"},
         {"UX_CONTA_CONTABIL_CLASSIF:CODIGO_EMPRESA,CLASSIFICACAO", "IX_CONTA_CONTABIL_CONTA:CODIGO_EMPRESA,CONTA",
          "IX_CONTA_CONTABIL_PAI:SEQUENCIAL_PAI"},
         true},
        // The authority's referential chart (CODIGO_PLANO_REFERENCIAL 1 = PJ em Geral - Lucro Real).
        {"orvex_fis", "PLANO_CONTAS_REFERENCIAL",
         {colInt("ID_PLANO_CONTAS_REFERENCIAL", true), colText("CODIGO", 40, true), colText("DESCRICAO", 400),
          colText("TIPO", 1), colInt("NIVEL"), colText("CODIGO_SUPERIOR", 40), colInt("NATUREZA"),
          colText("COD_INSTITUICAO_RESPONSAVEL", 10), withDefault(colInt("CODIGO_PLANO_REFERENCIAL"), "1"),
          colText("TABELA", 10), colDate("DATA_INICIO_VALIDADE"), colDate("DATA_FIM_VALIDADE")},
         {"ID_PLANO_CONTAS_REFERENCIAL"}, {"IX_PLANO_CONTAS_REF_CODIGO:CODIGO"}, true},
        // Mapping of an account to a referential account; ANO_FIM null = the current mapping,
        // otherwise the last calendar year it applied to (ANO_INICIO the first, null = always).
        {"orvex_fis", "CONTA_CONTABIL_REFERENCIAL",
         {colInt("ID_CONTA_CONTABIL_REFERENCIAL", true), colInt("CODIGO_CONTA_CONTABIL", true),
          colInt("ID_PLANO_CONTAS_REFERENCIAL", true), colInt("ANO_INICIO"), colInt("ANO_FIM")},
         {"ID_CONTA_CONTABIL_REFERENCIAL"},
         {"IX_CONTA_CONTABIL_REF_CONTA:CODIGO_CONTA_CONTABIL", "IX_CONTA_CONTABIL_REF_PLANO:ID_PLANO_CONTAS_REFERENCIAL"},
         true},

        // ---- histories, cost objects ----
        {"orvex_fis", "HISTORICO",
         {colInt("ID_HISTORICO", true), colText("CODIGO_HISTORICO", 20), colText("DESCRICAO", 200),
          withDefault(colInt("ENVIA_NUM_LANC_ECD"), "0")},
         {"ID_HISTORICO"}, {}, true},
        {"orvex_ger", "OBJETO_CUSTO",
         {colInt("CODIGO_OBJETO_CUSTO", true), colText("DESCRICAO", 100), colDate("DATA_CRIACAO")},
         {"CODIGO_OBJETO_CUSTO"}, {}, true},

        // ---- journal ----
        // ORIGEM 9: a year-end closing entry. VALOR: the entry's total (its debits).
        {"orvex_fis", "LANCAMENTO_CONTABIL",
         {colInt("ID_LANCAMENTO_CONTABIL", true), colInt("CODIGO_EMPRESA", true), colDate("DATA", true),
          colInt("SEQUENCIAL_DIA"), withDefault(colInt("ORIGEM"), "0"), colInt("ID_HISTORICO"),
          colText("DOCUMENTO", 30), colText("COMPLEMENTO", 250), colMoney("VALOR")},
         {"ID_LANCAMENTO_CONTABIL"}, {"IX_LANCAMENTO_EMPRESA_DATA:CODIGO_EMPRESA,DATA"}, true},
        // One debit ("D") or credit ("C") line of an entry; ID_FILIAL null = the head office.
        {"orvex_fis", "ITEM_LANCAMENTO_CONTABIL",
         {colInt("ID_ITEM_LANCAMENTO_CONTABIL", true), colInt("ID_LANCAMENTO_CONTABIL", true),
          colInt("CODIGO_CONTA_CONTABIL", true), colInt("ID_FILIAL"), colText("TIPO", 1, true), colMoney("VALOR"),
          colInt("CODIGO_OBJETO_CUSTO"), colText("ORIGEM_ANALITICA", 1), colText("CODIGO_ANALITICO", 20),
          colText("COMPLEMENTO", 250)},
         {"ID_ITEM_LANCAMENTO_CONTABIL"},
         {"IX_ITEM_LANCAMENTO_LANC:ID_LANCAMENTO_CONTABIL", "IX_ITEM_LANCAMENTO_CONTA:CODIGO_CONTA_CONTABIL"}, true},
        // Daily posted totals: one row per account, day and branch (ID_FILIAL null = head office),
        // the sums of the debit and credit items of that day.
        {"orvex_fis", "SALDO_CONTA",
         {colInt("CODIGO_CONTA_CONTABIL", true), colDate("DATA", true), colInt("ID_FILIAL"),
          withDefault(colMoney("TOTAL_DEBITO"), "0"), withDefault(colMoney("TOTAL_CREDITO"), "0")},
         {}, {"IX_SALDO_CONTA_CONTA_DATA:CODIGO_CONTA_CONTABIL,DATA,ID_FILIAL,TOTAL_DEBITO,TOTAL_CREDITO",
              "IX_SALDO_CONTA_DATA:DATA"}, false},

        // ---- fiscal years and year-end closings ----
        {"orvex_fis", "CONFIGURACAO_EXERCICIO",
         {colInt("ID_CONFIGURACAO_EXERCICIO", true), colInt("CODIGO_EMPRESA", true), colDate("DATA_INICIO"),
          colDate("DATA_FINAL"), colText("CONTADOR_NOME", 100), colText("CONTADOR_CPF", 20),
          colText("CONTADOR_CRC", 20), colText("CONTADOR_UF", 2), colText("CONTADOR_ANO_CRC", 4),
          colDate("CONTADOR_DATA_VALID_CRC"), colText("DIRETOR_NOME", 100), colText("DIRETOR_CPF", 20)},
         {"ID_CONFIGURACAO_EXERCICIO"}, {"IX_CONFIG_EXERCICIO_EMPRESA:CODIGO_EMPRESA,DATA_INICIO"}, true},
        // DATA_BASE: the closing day; ID_LANCAMENTO_CONTABIL: the closing entry (ORIGEM 9).
        {"orvex_fis", "ENCERRAMENTO_EXERCICIO",
         {colInt("ID_ENCERRAMENTO_EXERCICIO", true), colInt("ID_CONFIGURACAO_EXERCICIO", true), colDate("DATA_BASE"),
          colDate("DATA_PROCESSO"), colDate("DATA_CANCELAMENTO"), colInt("ID_LANCAMENTO_CONTABIL"),
          colText("USUARIO", 60)},
         {"ID_ENCERRAMENTO_EXERCICIO"}, {"IX_ENCERRAMENTO_CONFIG:ID_CONFIGURACAO_EXERCICIO"}, true},
    };
}

QVector<View> hostViews()
{
    return {
        // One row per journal item with its entry, account and referential mapping (an item of an
        // account with several dated mappings appears once per mapping; filter on ANO_FIM).
        {"orvex_fis", "V_LANCAMENTO_CONTABIL",
         "SELECT L.ID_LANCAMENTO_CONTABIL, I.ID_ITEM_LANCAMENTO_CONTABIL, L.CODIGO_EMPRESA, L.DATA, L.ORIGEM,\n"
         "       L.SEQUENCIAL_DIA, L.DOCUMENTO, L.ID_HISTORICO, I.ID_FILIAL, I.CODIGO_CONTA_CONTABIL,\n"
         "       C.CLASSIFICACAO, C.ATIVA, C.GRUPO_CONTAS, I.TIPO, I.VALOR AS VALOR_ITEM,\n"
         "       CR.ANO_INICIO, CR.ANO_FIM, P.ID_PLANO_CONTAS_REFERENCIAL, P.CODIGO AS CONTA_REFERENCIAL,\n"
         "       P.DATA_INICIO_VALIDADE, P.DATA_FIM_VALIDADE\n"
         "  FROM LANCAMENTO_CONTABIL L\n"
         "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
         "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL\n"
         "  LEFT JOIN CONTA_CONTABIL_REFERENCIAL CR ON CR.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL\n"
         "  LEFT JOIN PLANO_CONTAS_REFERENCIAL P ON P.ID_PLANO_CONTAS_REFERENCIAL = CR.ID_PLANO_CONTAS_REFERENCIAL"},
    };
}

} // namespace hostdb::tables_detail
