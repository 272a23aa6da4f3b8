// The closing record on both databases: a new closing's values and what it takes over from the
// company's latest closing, the checks and derivations before storing, the delete rule, and what a
// refused or failed save leaves behind.
#include "Fixture.h"

#include "closing/ConsultasApuracao.h"
#include "platform/db/Error.h"
#include "platform/hostdb/SharedRoutines.h"

using closingtest::ClosingTest;
using closingtest::completaParaFechar;
using closingtest::grava;
using closingtest::insereApuracao;
using db::Query;
namespace msg = closing::msg;

using testsupport::t;

// Runs the closing's dataset through append, edit, save and delete, then checks both the record in
// memory and the row in the database. A test usually inserts rows with insereApuracao, opens one
// company with abre, enters edit with altera or append, fills fields with preenche and saves with
// grava. Order matters: rows go in before abre reads them, and a field is set only while the
// record is being edited. Refusals are seen in three places: the exception type, the dialog's list
// of shown messages, and the focus counters in ambiente. Those lists and counters grow during a
// test, so checks compare them with a value taken beforehand.
class RegistroApuracaoTest : public ClosingTest {
protected:
    // Saves expecting a silent refusal; returns the message shown.
    QString gravaRecusada()
    {
        const size_t antes = dialogo().shown.size();
        // db::Abort is the refusal made by the record's own rules; a failure reported by the
        // database is expected as db::Error elsewhere. After a refusal the record must still be in
        // edit, which lets callers correct a field and save again without a new altera.
        EXPECT_THROW(grava(*mainTable), db::Abort);
        EXPECT_TRUE(mainTable->isEditing());
        // The text is returned only if this save added a message. Otherwise the result is empty,
        // so a message left from an earlier step cannot pass for this one.
        return dialogo().shown.size() > antes ? dialogo().lastText() : QString();
    }
    int quantidade()
    {
        // Counts the closings of all companies, not just the opened one.
        return Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL").toInt();
    }
};

TEST_P(RegistroApuracaoTest, FirstClosingOfACompanyKeepsTheValuesOfANewClosing)
{
    abre(2);
    mainTable->append();
    // Zero means no earlier closing was found for the company, so nothing is taken over and the
    // defaults below stay as they are.
    EXPECT_EQ(ultimaApuracao, 0);
    EXPECT_GT(mainTable->value("ID_APURACAO_CONTABIL").toDouble(), 0);
    EXPECT_EQ(mainTable->value("CODIGO_EMPRESA").toInt(), 2);
    EXPECT_EQ(mainTable->field("DATA_CRIACAO").asDate(), DataServidor().date());
    EXPECT_EQ(mainTable->value("USUARIO_CRIACAO").toString(), UsuarioBanco());
    // Values are compared as text, so numeric fields are listed as strings and an empty string
    // stands for a field without a value.
    const QVector<std::pair<const char*, const char*>> novos = {
        {"ECF_RETIFICADORA", "N"},     {"ECF_ECD_TIPO", "0"},           {"ECF_SIT_ESPECIAL", "0"},
        {"ECF_IND_SIT_INI_PER", "0"},  {"ECF_OPT_REFIS", "N"},          {"ECF_OPT_PAES", "N"},
        {"ECF_FORMA_TRIBUTACAO", "1"}, {"ECF_FORMA_APURACAO", "A"},     {"ECF_COD_QUALIF_PJ", "01"},
        {"ECF_FORMA_TRIB_PER", "R"},   {"ECF_MES_BAL_RED", "E"},        {"ECF_TIP_ESC_PRE", "L"},
        {"ECF_OPT_EXT_RTT", "N"},      {"ECF_DIF_FCONT", ""},           {"ECF_IND_ALIQ_CSLL", "N"},
        {"ECF_IND_REC_RECEITA", "2"},  {"ECF_IND_AVAL_ESTOQ", "1"},     {"ECF_CONTADOR_COD_QUALIF", "900"},
        {"ECF_PROCURADOR_COD_QUALIF", "309"}, {"ECD_FINALIDADE_ESCRITURACAO", "0"},
        {"ESCRITURACAO_CONSOLIDADA", "0"}, {"INDICADOR_MUDANCA_PLANO_CONTAS", "0"},
        {"INDICADOR_MODALIDADE_ECD", "0"}, {"ECF_IND_LUC_EXP", "N"},   {"ECF_IND_PJ_HAB", "N"},
        {"ECF_IND_AREA_COM", "N"},     {"IND_REPES", "N"},              {"IND_OUTROS", "N"},
        {"ECF_IND_QTE_SCP", ""},       {"ECF_PAT_REMAN_CIS", ""},       {"DATA_FECHAMENTO", ""},
        {"ECD_NUM_REC", ""},           {"ECF_CONTADOR_NOME", ""}};
    for (const auto& [campo, valor] : novos)
        EXPECT_EQ(mainTable->field(campo).asString(), t(valor)) << campo;

    // Only the start date is given; the save itself derives the end of that year, 31/12/2021, as
    // the end date.
    mainTable->setValue("DATA_INICIAL", QDate(2021, 1, 1));
    grava(*mainTable);
    const double id = mainTable->value("ID_APURACAO_CONTABIL").toDouble();
    EXPECT_EQ(armazenado(id, "ECF_TIP_ESC_PRE").toString(), "L");
    EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), QDate(2021, 12, 31));
    EXPECT_EQ(armazenado(id, "CODIGO_EMPRESA").toInt(), 2);
}

TEST_P(RegistroApuracaoTest, ANewClosingTakesOverFromTheLatestStartDateNotTheHighestKey)
{
    // Key 50 starts earlier than key 10.
    insereApuracao(50, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), true,
                   {{"ECF_CONTADOR_CRC", "OLD"}, {"ECF_FORMA_APURACAO", "A"}, {"ECF_PROCURADOR_COD_QUALIF", 203}});
    // The later start wins although this key is lower and this closing is still open, while key 50
    // is closed.
    insereApuracao(10, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), false,
                   {{"ECF_CONTADOR_CRC", "SP-1"}, {"ECF_CONTADOR_NOME", "FULANO"}, {"ECF_CONTADOR_CRC_UF", "SP"},
                    {"ECF_FORMA_APURACAO", "T"}, {"IND_RECAP", "S"},
                    {"ECF_IND_PJ_HAB", "S"}, {"ECF_IND_LUC_EXP", "S"}, {"ECF_IND_ALIQ_CSLL", "4"},
                    {"ESCRITURACAO_CONSOLIDADA", 1}, {"ECF_IND_AVAL_ESTOQ", 3}, {"ECF_TIP_ESC_PRE", "P"},
                    {"ECF_COD_QUALIF_PJ", "02"}, {"ECD_FINALIDADE_ESCRITURACAO", 1},
                    {"ECF_CONTADOR_COD_QUALIF", 910}});
    abre(1);
    mainTable->append();
    EXPECT_EQ(ultimaApuracao, 10);
    // The source row holds values that differ from a new closing's defaults, so a field that was
    // copied can be told from one that was not. ECF_FORMA_TRIBUTACAO shows that a null source also
    // overwrites: it reads 0, not the default 1. The attorney's qualification stays 309 because
    // key 10 has none; the 203 of key 50 must not be picked up instead.
    const QVector<std::pair<const char*, const char*>> esperados = {
        // taken over
        {"ECF_CONTADOR_CRC", "SP-1"}, {"ECF_FORMA_APURACAO", "T"}, {"IND_RECAP", "S"}, {"ECF_IND_PJ_HAB", "S"},
        {"ECF_IND_ALIQ_CSLL", "4"}, {"ECF_IND_AVAL_ESTOQ", "3"},
        {"ECF_COD_QUALIF_PJ", "02"}, {"ECF_CONTADOR_COD_QUALIF", "910"},
        // numbers: null becomes 0
        {"ECF_SIT_ESPECIAL", "0"}, {"ECF_PAT_REMAN_CIS", "0"}, {"ECF_IND_QTE_SCP", "0"}, {"ECF_FORMA_TRIBUTACAO", "0"},
        // texts: null stays null, the special regimes read "N"
        {"ECF_MES_BAL_RED", ""}, {"ECF_DIF_FCONT", ""}, {"IND_REPES", "N"},
        // the attorney's qualification only when the earlier one has it
        {"ECF_PROCURADOR_COD_QUALIF", "309"},
        // not taken over
        {"ECF_CONTADOR_NOME", ""}, {"ECF_CONTADOR_CRC_UF", ""}, {"ECF_IND_LUC_EXP", "N"}, {"ECF_TIP_ESC_PRE", "L"},
        {"ECD_FINALIDADE_ESCRITURACAO", "0"}, {"DATA_INICIAL", ""},
        // a consolidated book is the user's choice on the new closing's "Consolidação" tab
        {"ESCRITURACAO_CONSOLIDADA", "0"}};
    for (const auto& [campo, valor] : esperados)
        EXPECT_EQ(mainTable->field(campo).asString(), t(valor)) << campo;
}

TEST_P(RegistroApuracaoTest, TheEndOfAnOpenPeriodFollowsItsStartAndSpecialSituation)
{
    struct Caso {
        QDate inicio;
        int situacao;
        QDate dataSituacao;
        QDate fim;
        bool avisa;
    };
    const QDate abr(2020, 4, 1);
    // Starting on 01/04/2020, situation 9 dated 15/06 ends the period the day before, 14/06, while
    // situation 3 ends it on the 15th itself. A date equal to the start is accepted and gives a
    // one-day period. 31/03 lies before the start, so the end falls back to 31/12 and the user is
    // warned.
    const QVector<Caso> casos = {
        {abr, 0, {}, QDate(2020, 12, 31), false},
        {abr, 9, QDate(2020, 6, 15), QDate(2020, 6, 14), false},
        {abr, 3, QDate(2020, 6, 15), QDate(2020, 6, 15), false},
        {abr, 3, abr, abr, false},
        {abr, 3, QDate(2020, 3, 31), QDate(2020, 12, 31), true},
        // A situation whose date is still to be typed (taken over from the last closing) is no
        // wrong date: the year's end, without the warning.
        {abr, 2, {}, QDate(2020, 12, 31), false},
    };
    abre(2);
    for (const Caso& c : casos) {
        const size_t mensagens = dialogo().shown.size();
        mainTable->append();
        // The typed end date of 2030 must be replaced in each case, which proves the end is
        // derived and not merely filled in when empty. The situation and its date are set
        // explicitly because, from the second case on, append takes values over from the closing
        // stored just before.
        preenche({{"DATA_INICIAL", c.inicio}, {"DATA_FINAL", QDate(2030, 1, 1)}, {"ECF_SIT_ESPECIAL", c.situacao},
                  {"ECD_DATA_SIT_ESP", c.dataSituacao}});
        // The warning does not stop the save: the case with the wrong date is stored too, with the
        // year's end.
        grava(*mainTable);
        const double id = mainTable->value("ID_APURACAO_CONTABIL").toDouble();
        EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), c.fim) << c.situacao << " " << c.dataSituacao.toString().toStdString();
        EXPECT_EQ(dialogo().shown.size() > mensagens, c.avisa);
        if (c.avisa) {
            EXPECT_EQ(dialogo().lastText(), t(msg::DataSituacaoEspecial));
            EXPECT_EQ(dialogo().shown.back().kind, ui::MsgKind::Error);
            EXPECT_EQ(dialogo().shown.back().caption, t("Apuração Contábil"));
        }
    }
}

TEST_P(RegistroApuracaoTest, AClosedClosingKeepsItsEndDate)
{
    // A closed closing has to pass the completeness checks on each save, so it starts from a
    // complete set of values.
    QVariantMap v = completaParaFechar();
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 6, 30), true, v);
    abre(1);
    altera(7);
    // An open closing with this start would get 31/12/2020 as its end; the closed one keeps 30/06.
    mainTable->setValue("DATA_INICIAL", QDate(2020, 2, 1));
    grava(*mainTable);
    EXPECT_EQ(armazenado(7, "DATA_FINAL").toDate(), QDate(2020, 6, 30));
}

TEST_P(RegistroApuracaoTest, AClosedClosingMustBeComplete)
{
    struct Caso {
        QVariantMap valores;
        const char* mensagem;   // nullptr: stored
        bool focoEstimativa;
    };
    // Each case changes a complete closing just enough to reach one rule. The annual form needs
    // ECF_MES_BAL_RED and the quarterly form must not have it, so "T" is refused with the value
    // left in place and stored once it is null. With ECF_FORMA_TRIB_PER "P" the value "0" is
    // accepted; with "R" the value "B" is. For the closing term, qualification 910 also requires
    // the CRC data, while 920 does not.
    const QVector<Caso> casos = {
        {{{"ECF_MES_BAL_RED", QVariant()}}, msg::EstimativaAnual, true},
        {{{"ECF_FORMA_APURACAO", "T"}}, msg::EstimativaTrimestral, true},
        {{{"ECF_FORMA_APURACAO", "T"}, {"ECF_MES_BAL_RED", QVariant()}}, nullptr, false},
        {{{"ECF_FORMA_TRIB_PER", "P"}}, msg::EstimativaForaDoPeriodo, true},
        {{{"ECF_FORMA_TRIB_PER", QVariant()}}, msg::EstimativaForaDoPeriodo, true},
        {{{"ECF_FORMA_TRIB_PER", "P"}, {"ECF_MES_BAL_RED", "0"}}, nullptr, false},
        {{{"ECF_FORMA_TRIB_PER", "R"}, {"ECF_MES_BAL_RED", "B"}}, nullptr, false},
        {{{"ECF_FORMA_TRIB_PER", "E"}, {"ECF_MES_BAL_RED", "X"}}, msg::EstimativaRealOuEstimativa, true},
        {{{"ECF_CONTADOR_RESP_LEGAL", "N"}}, msg::ResponsavelLegal, false},
        {{{"ECF_CONTADOR_CRC", QVariant()}}, msg::CrcContador, false},
        {{{"ECF_PROCURADOR_COD_QUALIF", 900}, {"ECF_PROCURADOR_CRC", "X"}, {"ECF_PROCURADOR_CRC_UF", "SP"}},
         msg::CrcContador, false},
        {{{"ECD_FINALIDADE_ESCRITURACAO", 1}}, msg::QualificacaoTermo, false},
        {{{"ECD_FINALIDADE_ESCRITURACAO", 1}, {"ECD_RESP_TERMO_COD_QUALIF", "910"}}, msg::CrcTermo, false},
        {{{"ECD_FINALIDADE_ESCRITURACAO", 1}, {"ECD_RESP_TERMO_COD_QUALIF", "920"}}, nullptr, false},
    };
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), true, completaParaFechar());
    abre(1);
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n++);
        altera(7);
        preenche(c.valores);
        // The counter only grows, so the focus request of this case shows as an increase over the
        // value noted here.
        const int foco = ambiente.focoEstimativa;
        if (c.mensagem) {
            EXPECT_EQ(gravaRecusada(), t(c.mensagem));
            EXPECT_EQ(ambiente.focoEstimativa > foco, c.focoEstimativa);
            // Drops the refused values, so the next case starts again from the complete row in the
            // database.
            mainTable->cancel();
        } else {
            grava(*mainTable);
            // back to a complete closing for the next case
            altera(7);
            // This puts back only the fields that completaParaFechar holds. A stored case that
            // changes some other field would carry it into the cases after it.
            preenche(completaParaFechar());
            grava(*mainTable);
        }
    }
    // An open closing is not checked.
    insereApuracao(8, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), false);
    // Opened again because key 8 was inserted after the company's closings were read.
    abre(1);
    altera(8);
    // On a closed closing either of these two values is refused, as the cases above show.
    preenche({{"ECF_MES_BAL_RED", QVariant()}, {"ECF_CONTADOR_RESP_LEGAL", "N"}});
    EXPECT_NO_THROW(grava(*mainTable));
}

TEST_P(RegistroApuracaoTest, CrcDataStayOnlyWithAccountantsAndTechnicians)
{
    // 900 and 910 keep the CRC data; 203 and 0 clear it. Code 0 is thus treated as a qualification
    // without CRC, unlike a null one, which is tested for the attorney after the loop.
    const QVector<std::pair<int, bool>> casos = {{900, true}, {910, true}, {203, false}, {0, false}};
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false);
    abre(1);
    for (const auto& [codigo, mantem] : casos) {
        altera(7);
        // The CRC fields are filled again in each case, since an earlier case may have cleared
        // them.
        preenche({{"ECF_CONTADOR_COD_QUALIF", codigo}, {"ECF_CONTADOR_CRC", "C1"}, {"ECF_CONTADOR_CRC_UF", "SP"},
                  {"ECF_CONTADOR_CRC_DATA", QDate(2030, 1, 1)},
                  {"ECF_PROCURADOR_COD_QUALIF", codigo}, {"ECF_PROCURADOR_CRC", "P1"}});
        grava(*mainTable);
        EXPECT_EQ(armazenado(7, "ECF_CONTADOR_CRC").isNull(), !mantem) << codigo;
        EXPECT_EQ(armazenado(7, "ECF_CONTADOR_CRC_DATA").isNull(), !mantem) << codigo;
        EXPECT_EQ(armazenado(7, "ECF_PROCURADOR_CRC").isNull(), !mantem) << codigo;
    }
    // An attorney without qualification keeps what was typed.
    altera(7);
    preenche({{"ECF_PROCURADOR_COD_QUALIF", QVariant()}, {"ECF_PROCURADOR_CRC", "P2"}});
    grava(*mainTable);
    EXPECT_EQ(armazenado(7, "ECF_PROCURADOR_CRC").toString(), "P2");
}

TEST_P(RegistroApuracaoTest, QualificationCodesFollowTheChosenEntries)
{
    auto idDe = [](const char* codigo) {
        return Query::scalar("SELECT ID_ECF_COD_QUALIFICACAO FROM V_ECF_COD_QUALIFICACAO WHERE CODIGO = :C",
                             {{"C", codigo}});
    };
    // If a code were not found, its null id would count as "no entry" and the later check that
    // nothing changes would pass without testing anything.
    ASSERT_FALSE(idDe("203").isNull());
    ASSERT_FALSE(idDe("910").isNull());
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false);
    abre(1);
    altera(7);
    preenche({{"ID_ECF_COD_QUALIFICACAO", idDe("203")}, {"ID_ECF_PROC_COD_QUALIFICACAO", idDe("900")},
              {"ID_ECD_RESP_TERMO_COD_QUALIF", idDe("910")}});
    grava(*mainTable);
    EXPECT_EQ(armazenado(7, "ECF_CONTADOR_COD_QUALIF").toInt(), 203);
    EXPECT_EQ(armazenado(7, "ECF_PROCURADOR_COD_QUALIF").toInt(), 900);
    EXPECT_EQ(armazenado(7, "ECD_RESP_TERMO_COD_QUALIF").toString(), "910");
    // An entry outside the signatory's list, or no entry, changes nothing.
    altera(7);
    // 910 was accepted for the closing term above but is not in the list for this signatory, so
    // the 203 stored by the previous save must remain. The null entry must likewise leave the
    // attorney's 900.
    preenche({{"ID_ECF_COD_QUALIFICACAO", idDe("910")}, {"ID_ECF_PROC_COD_QUALIFICACAO", QVariant()}});
    grava(*mainTable);
    EXPECT_EQ(armazenado(7, "ECF_CONTADOR_COD_QUALIF").toInt(), 203);
    EXPECT_EQ(armazenado(7, "ECF_PROCURADOR_COD_QUALIF").toInt(), 900);
}

TEST_P(RegistroApuracaoTest, ASubstituteBookOfLayout700NamesItsReason)
{
    // The two closings differ only in their year, which decides the layout: 2018 needs the reason
    // for a substitute book, 2019 does not.
    insereApuracao(7, 1, QDate(2018, 1, 1), QDate(2018, 12, 31), false);
    insereApuracao(8, 1, QDate(2019, 1, 1), QDate(2019, 12, 31), false);
    abre(1);
    altera(7);
    mainTable->setValue("ECD_FINALIDADE_ESCRITURACAO", 1);
    EXPECT_EQ(gravaRecusada(), t(msg::MotivoSubstituicao));
    // The refused record is still in edit, so adding the reason is enough for the same change to
    // be saved.
    mainTable->setValue("CODIGO_MOTIVO_SUBSTITUICAO", "002");
    EXPECT_NO_THROW(grava(*mainTable));
    altera(8);   // layout 8.00
    mainTable->setValue("ECD_FINALIDADE_ESCRITURACAO", 1);
    EXPECT_NO_THROW(grava(*mainTable));
}

TEST_P(RegistroApuracaoTest, ACompanyEnabledForSpecialRegimesNamesOne)
{
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false);
    abre(1);
    altera(7);
    // The name and the start date have nothing to do with the rule. They are changed along with it
    // to show that a refusal keeps what was typed and stores none of it.
    preenche({{"ECF_IND_PJ_HAB", "S"}, {"ECF_CONTADOR_NOME", "BELTRANO"}, {"DATA_INICIAL", QDate(2020, 3, 1)}});
    const QString esperado = "O campo \"" + t(closing::LegendaPJHabilitada) + "\"\r" +
                             t("está valendo 'Sim' e neste caso é necessário que ao menos um dos próximos campos "
                               "da mesma aba esteja valendo 'Sim' também!");
    EXPECT_EQ(gravaRecusada(), esperado);
    EXPECT_EQ(dialogo().shown.back().caption, t("Apuração Contábil"));
    // The record stays as typed and nothing reached the database.
    EXPECT_EQ(mainTable->value("ECF_CONTADOR_NOME").toString(), "BELTRANO");
    EXPECT_EQ(mainTable->field("DATA_INICIAL").asDate(), QDate(2020, 3, 1));
    EXPECT_TRUE(armazenado(7, "ECF_CONTADOR_NOME").isNull());
    EXPECT_FALSE(conn().inTransaction());
    // One regime set to "S" satisfies the rule, and the values typed before the refusal are then
    // stored with it.
    mainTable->setValue("IND_OUTROS", "S");
    grava(*mainTable);
    EXPECT_EQ(armazenado(7, "ECF_CONTADOR_NOME").toString(), "BELTRANO");
}

TEST_P(RegistroApuracaoTest, AClosingWithoutStartDateIsNotStored)
{
    abre(2);
    mainTable->append();
    EXPECT_EQ(gravaRecusada(), t(msg::InformeDataInicial));
    // Besides the message, the refusal asks once for the focus to go to the start date.
    EXPECT_EQ(ambiente.focoDataInicial, 1);
    EXPECT_EQ(quantidade(), 0);
}

TEST_P(RegistroApuracaoTest, ADatabaseErrorRollsBackAndLeavesTheRecordInEdit)
{
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false);
    abre(1);
    mainTable->append();
    // Key 7 is already taken, so the record passes its own checks and the insert fails in the
    // database on the duplicate key.
    preenche({{"ID_APURACAO_CONTABIL", 7}, {"DATA_INICIAL", QDate(2021, 1, 1)}, {"ECF_CONTADOR_NOME", "X"}});
    EXPECT_THROW(grava(*mainTable), db::Error);
    // The record was begun with append, yet after the failed save it returns in Edit, with the
    // typed values kept.
    EXPECT_EQ(mainTable->state(), db::DataState::Edit);
    EXPECT_EQ(mainTable->value("ECF_CONTADOR_NOME").toString(), "X");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(quantidade(), 1);
    // Mended and saved again, it is stored once.
    mainTable->setValue("ID_APURACAO_CONTABIL", 8);
    grava(*mainTable);
    // Key 7 plus the mended key 8; a leftover from the failed attempt would make it three.
    EXPECT_EQ(quantidade(), 2);
    EXPECT_EQ(armazenado(8, "ECF_CONTADOR_NOME").toString(), "X");
}

TEST_P(RegistroApuracaoTest, AClosedClosingCannotBeDeleted)
{
    insereApuracao(7, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), true);
    insereApuracao(8, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), false);
    insereApuracao(9, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), false);
    abre(1);
    ASSERT_TRUE(mainTable->locate("ID_APURACAO_CONTABIL", 7));
    EXPECT_THROW(mainTable->remove(), db::Abort);
    EXPECT_EQ(dialogo().lastText(), t(msg::ExclusaoFechada));
    EXPECT_EQ(dialogo().shown.back().kind, ui::MsgKind::Information);
    // Closed by someone else after the list was read.
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_FECHAMENTO = :D, USUARIO_FECHAMENTO = 'OUTRO' "
               "WHERE ID_APURACAO_CONTABIL = 9", {{"D", QDate(2023, 1, 5)}});
    // The list still shows key 9 as open, because the update went straight to the database. The
    // refusal therefore depends on the delete rule reading the stored state and not the loaded
    // record.
    ASSERT_TRUE(mainTable->locate("ID_APURACAO_CONTABIL", 9));
    EXPECT_THROW(mainTable->remove(), db::Abort);
    // An open one goes.
    ASSERT_TRUE(mainTable->locate("ID_APURACAO_CONTABIL", 8));
    mainTable->remove();
    // The removal is held in the dataset until applyUpdates sends it to the database;
    // commitUpdates then clears the pending change.
    mainTable->applyUpdates();
    mainTable->commitUpdates();
    EXPECT_EQ(quantidade(), 2);
    EXPECT_TRUE(armazenado(8, "ID_APURACAO_CONTABIL").isNull());
}

// Parameterized tests run only when instantiated, so without this line none of the cases above
// would be executed.
APURACAO_DB_TESTS(RegistroApuracaoTest);
