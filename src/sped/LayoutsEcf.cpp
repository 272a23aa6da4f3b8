// The ECF layouts of the registry: the record table of layout 0009 as the generator writes it, and
// each earlier layout (0008 back to 0001) as its differences from the next newer one. The
// generator's own differences between the layouts are in src/ecf/LayoutRules.cpp.
#include "LayoutsEcf.h"

namespace sped::detail {

namespace {

// A record type with its fields after REG, given as one text of names separated by blanks.
RecordType ecfRecord(const char* code, const char* fields)
{
    return RecordType{QString::fromLatin1(code), QString::fromLatin1(fields).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

// ECF layout 0009 (calendar year 2022 and the special situations of 2023).
Layout ecf0009()
{
    return Layout(
        Book::ECF, "0009", 2022, 2022,
        {ecfRecord("0000", "LECD COD_VER CNPJ NOME ECF_IND_SIT_INI_PER ECF_SIT_ESPECIAL ECF_PAT_REMAN_CIS "
                           "DATA_SIT_ESP DT_INI DT_FIN ECF_RETIFICADORA ECF_NUM_REC ECF_ECD_TIPO ECF_ECD_COD_SCP"),
         ecfRecord("0001", "IND_DAD"),
         ecfRecord("0010", "HASH_ECF_ANTERIOR ECF_OPT_REFIS ECF_FORMA_TRIBUTACAO ECF_FORMA_APURACAO ECF_COD_QUALIF_PJ "
                           "ECF_FORMA_TRIB_PER ECF_MES_BAL_RED ECF_TIP_ESC_PRE TIP_ENT FORMA_APUR_I APUR_CSLL "
                           "ECF_IND_REC_RECEITA"),
         ecfRecord("0020", "ECF_IND_ALIQ_CSLL ECF_IND_QTE_SCP ECF_IND_ADM_FUN_CLU ECF_IND_PART_CONS ECF_IND_OP_EXT "
                           "ECF_IND_OP_VINC ECF_IND_PJ_ENQUAD ECF_IND_PART_EXT ECF_IND_ATIV_RURAL ECF_IND_LUC_EXP "
                           "ECF_IND_RED_ISEN ECF_IND_FIN ECF_IND_PART_COLIG ECF_IND_REC_EXT ECF_IND_ATIV_EXT "
                           "ECF_IND_PGTO_EXT ECF_IND_ECOM_TI ECF_IND_ROY_REC ECF_IND_ROY_PAG ECF_IND_REND_SERV "
                           "ECF_IND_PGTO_REM ECF_IND_INOV_TEC ECF_IND_CAP_INF ECF_IND_PJ_HAB ECF_IND_POLO_AM "
                           "ECF_IND_ZON_EXP ECF_IND_AREA_COM IND_PAIS_A_PAIS IND_DEREX"),
         ecfRecord("0021", "IND_REPES IND_RECAP IND_PADIS IND_PATVD IND_REIDI IND_REPENEC IND_REICOMP IND_RETAERO "
                           "IND_RECINE IND_RESIDUOS_SOLIDOS IND_RECOPA IND_COPA_DO_MUNDO IND_RETID IND_REPNBL_REDES "
                           "IND_REIF IND_OUTROS"),
         ecfRecord("0030", "NATUREZA_ESTABELECIMENTO CNAE_FISCAL ENDERECO NUMERO COMPLEMENTO BAIRRO UF "
                           "CODIGO_MUNICIPIO_IBGE CEP FONE EMAIL"),
         ecfRecord("0035", "COD_SCP NOME_SCP"),
         ecfRecord("0930", "IDENT_NOM IDENT_CPF_CNPJ IDENT_QUALIF IND_CRC EMAIL FONE"),
         ecfRecord("0990", "QTD_LIN"),
         ecfRecord("J001", "IND_DAD"),
         ecfRecord("J050", "DT_ALT COD_NAT IND_CTA NIVEL COD_CTA COD_CTA_SUP CTA"),
         ecfRecord("J051", "COD_CCUS COD_CTA_REF"),
         ecfRecord("J100", "DT_ALT COD_CCUS CCUS"),
         ecfRecord("J990", "QTD_LIN"),
         ecfRecord("K001", "IND_DAD"),
         ecfRecord("K030", "DT_INI DT_FIN PER_APUR"),
         ecfRecord("K155", "COD_CTA COD_CCUS VL_SLD_INI IND_VL_SLD_INI VL_DEB VL_CRED VL_SLD_FIN IND_VL_SLD_FIN"),
         ecfRecord("K156", "COD_CTA_REF VL_SLD_INI IND_VL_SLD_INI VL_DEB VL_CRED VL_SLD_FIN IND_VL_SLD_FIN"),
         ecfRecord("K355", "COD_CTA COD_CCUS VL_SLD_FIN IND_VL_SLD_FIN"),
         ecfRecord("K356", "COD_CTA_REF VL_SLD_FIN IND_VL_SLD_FIN"),
         ecfRecord("K915", "PER_APUR COD_CTA COD_CCUS REGRA VL_SLD_INI_ECD IND_VL_SLD_INI_ECD VL_DEB_ECD VL_CRED_ECD "
                           "VL_SLD_FIN_ECD IND_VL_SLD_FIN_ECD VL_SLD_INI IND_VL_SLD_INI VL_DEB VL_CRED VL_SLD_FIN "
                           "IND_VL_SLD_FIN JUSTIFICATIVA"),
         ecfRecord("K935", "PER_APUR COD_CTA COD_CCUS REGRA VL_SLD_FIN_ECD IND_VL_SLD_FIN_ECD VL_SLD_FIN "
                           "IND_VL_SLD_FIN JUSTIFICATIVA"),
         ecfRecord("K990", "QTD_LIN"),
         ecfRecord("L001", "IND_DAD"),
         ecfRecord("L030", "DT_INI DT_FIN PER_APUR"),
         ecfRecord("L100", "CODIGO DESCRICAO TIPO NIVEL COD_NAT COD_CTA_SUP VAL_CTA_REF_INI IND_VAL_CTA_REF_INI "
                           "VAL_CTA_REF_DEB VAL_CTA_REF_CRED VAL_CTA_REF_FIN IND_VAL_CTA_REF_FIN"),
         ecfRecord("L200", "IND_AVAL_ESTOQ"),
         ecfRecord("L210", "CODIGO DESCRICAO VALOR"),
         ecfRecord("L300", "CODIGO DESCRICAO TIPO NIVEL COD_NAT COD_CTA_SUP VALOR IND_VALOR"),
         ecfRecord("L990", "QTD_LIN"),
         ecfRecord("M001", "IND_DAD"),
         ecfRecord("M010", "CODIGO_CTA_B DESCRICAO DT_AP_LAL COD_PB_RFB DT_LIM_LAL COD_TRIBUTO VL_SALDO_INI "
                           "IND_VL_SALDO_INI CNPJ_SIT_ESP"),
         ecfRecord("M030", "DT_INI DT_FIN PER_APUR"),
         ecfRecord("M300", "CODIGO DESCRICAO TIPO_LANCAMENTO IND_RELACAO VALOR HISTORICO"),
         ecfRecord("M305", "COD_CTA_B VL_CTA IND_VL_CTA"),
         ecfRecord("M310", "COD_CTA COD_CCUS VL_CTA IND_VL_CTA"),
         ecfRecord("M312", "NUM_LANC"),
         ecfRecord("M350", "CODIGO DESCRICAO TIPO_LANCAMENTO IND_RELACAO VALOR HISTORICO"),
         ecfRecord("M355", "COD_CTA_B VL_CTA IND_VL_CTA"),
         ecfRecord("M360", "COD_CTA COD_CCUS VL_CTA IND_VL_CTA"),
         ecfRecord("M362", "NUM_LANC"),
         ecfRecord("M990", "QTD_LIN"),
         ecfRecord("V001", "IND_DAD"),
         ecfRecord("V990", "QTD_LIN"),
         ecfRecord("W001", "IND_DAD"),
         ecfRecord("W990", "QTD_LIN"),
         ecfRecord("Y001", "IND_DAD"),
         ecfRecord("Y990", "QTD_LIN"),
         ecfRecord("9001", "IND_DAD"),
         ecfRecord("9900", "REG_BLC QTD_REG_BLC VERSAO ID_TAB_DIN"),
         ecfRecord("9990", "QTD_LIN"),
         ecfRecord("9999", "QTD_LIN")});
}

QStringList fieldNames(const char* fields)
{
    return QString::fromLatin1(fields).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

std::vector<Layout> ecfLayouts()
{
    std::vector<Layout> l;
    l.push_back(ecf0009().generatedHere(true));
    // 0008 (2021): no special-regime record 0021 and no cost composition L210 are written.
    l.push_back(l.back().earlier("0008", 2021, 2021).without({"0021", "L210"}));
    // 0007 (2020): the same records.
    l.push_back(l.back().earlier("0007", 2020, 2020));
    // 0006 (2019): 0010 with the PAES option, the older questionnaire of 0020, block M without the
    // e-LACS lines.
    const char* questionario0006 =
        "ECF_IND_ALIQ_CSLL ECF_IND_QTE_SCP ECF_IND_ADM_FUN_CLU ECF_IND_PART_CONS ECF_IND_OP_EXT ECF_IND_OP_VINC "
        "ECF_IND_PJ_ENQUAD ECF_IND_PART_EXT ECF_IND_ATIV_RURAL ECF_IND_LUC_EXP ECF_IND_RED_ISEN ECF_IND_FIN "
        "ECF_IND_DOA_ELEIT ECF_IND_PART_COLIG ECF_IND_VEND_EXP ECF_IND_REC_EXT ECF_IND_ATIV_EXT ECF_IND_COM_EXP "
        "ECF_IND_PGTO_EXT ECF_IND_ECOM_TI ECF_IND_ROY_REC ECF_IND_ROY_PAG ECF_IND_REND_SERV ECF_IND_PGTO_REM "
        "ECF_IND_INOV_TEC ECF_IND_CAP_INF ECF_IND_PJ_HAB ECF_IND_POLO_AM ECF_IND_ZON_EXP ECF_IND_AREA_COM";
    l.push_back(l.back()
                    .earlier("0006", 2019, 2019)
                    .withFields("0010", fieldNames("HASH_ECF_ANTERIOR ECF_OPT_REFIS ECF_OPT_PAES ECF_FORMA_TRIBUTACAO "
                                                   "ECF_FORMA_APURACAO ECF_COD_QUALIF_PJ ECF_FORMA_TRIB_PER "
                                                   "ECF_MES_BAL_RED ECF_TIP_ESC_PRE TIP_ENT FORMA_APUR_I APUR_CSLL "
                                                   "ECF_IND_REC_RECEITA"))
                    .withFields("0020", fieldNames(questionario0006) << "IND_PAIS_A_PAIS" << "IND_DEREX")
                    .without({"M350", "M355", "M360", "M362"}));
    // 0005 (2018): no block M.
    l.push_back(l.back()
                    .earlier("0005", 2018, 2018)
                    .without({"M001", "M010", "M030", "M300", "M305", "M310", "M312", "M990"}));
    // 0004 (2017): K156 and L100 without the movements, no K915 / K935, no block Y.
    l.push_back(l.back()
                    .earlier("0004", 2017, 2017)
                    .withFields("K156", fieldNames("COD_CTA_REF VL_SLD_FIN IND_VL_SLD_FIN"))
                    .withFields("L100", fieldNames("CODIGO DESCRICAO TIPO NIVEL COD_NAT COD_CTA_SUP VAL_CTA_REF_INI "
                                                   "IND_VAL_CTA_REF_INI VAL_CTA_REF_FIN IND_VAL_CTA_REF_FIN"))
                    .without({"K915", "K935", "Y001", "Y990"}));
    // 0003 (2016): no IND_DEREX, no block V.
    l.push_back(l.back()
                    .earlier("0003", 2016, 2016)
                    .withFields("0020", fieldNames(questionario0006) << "IND_PAIS_A_PAIS")
                    .without({"V001", "V990"}));
    // 0002 (2015): 0010 with the RTT and FCONT indicators instead of the revenue criterion, no
    // IND_PAIS_A_PAIS, no block W.
    l.push_back(l.back()
                    .earlier("0002", 2015, 2015)
                    .withFields("0010", fieldNames("HASH_ECF_ANTERIOR ECF_OPT_REFIS ECF_OPT_PAES ECF_FORMA_TRIBUTACAO "
                                                   "ECF_FORMA_APURACAO ECF_COD_QUALIF_PJ ECF_FORMA_TRIB_PER "
                                                   "ECF_MES_BAL_RED ECF_TIP_ESC_PRE TIP_ENT FORMA_APUR_I APURT_CSLL "
                                                   "ECF_OPT_EXT_RTT ECF_DIF_FCONT"))
                    .withFields("0020", fieldNames(questionario0006))
                    .without({"W001", "W990"}));
    // 0001 (2014): the same records.
    l.push_back(l.back().earlier("0001", 2014, 2014));
    for (Layout& x : l)
        x.generatedHere(true);
    return l;
}

} // namespace sped::detail
