#include "RegistroApuracao.h"

#include "ApuracaoContabilSql.h"
#include "ConsultasApuracao.h"
#include "FechamentoApuracao.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/LalurPeriods.h"
#include "platform/hostdb/Schema.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>

namespace closing {

const char* const LegendaPJHabilitada =
    "PJ Habilitada ao Repes, Recap, Padis, Reidi, Recine, Retid, Óleo Bunker, Reporto, RET II, "
    "RET PMCMV/PCVA, RET EEI, EBAS Imune, Repetro-Industrialização, Repetro e Repetro-Sped";

namespace msg {
const char* const EstimativaAnual =
    "Se Forma de Apuração igual \"Anual\" a forma de apuração da estivativa mensal deve ser informada!";
const char* const EstimativaTrimestral =
    "Se Forma de Apuração igual \"Trimestral\" a Forma de Apuração da Estivativa Mensal não deve ser informada!";
const char* const EstimativaForaDoPeriodo =
    "Se Forma de Apuração igual \"Anual\"\rForma de Tributação no Período diferente \"Real\" ou \"Real "
    "Estimativa\"\rForma de Apuração da Estimativa Mensal deve ser \"Fora do Período\"!";
const char* const EstimativaRealOuEstimativa =
    "Se Forma de Apuração igual \"Anual\"\rForma de Tributação no Período igual \"Real\" ou \"Real "
    "Estimativa\"\rForma de Apuração da Estimativa Mensal deve ser \"Fora do Período\" ou \"Receita Bruta\" "
    "ou \"Balanço ou Balancete\"!";
const char* const ResponsavelLegal = "Um dos assinantes deve ser o Responsável Legal pela Apuração";
const char* const CrcContador =
    "O assinante da escrituração que estiver qualificado como Contador deverá ter os dados do CRC preenchidos.";
const char* const QualificacaoTermo = "A qualificação do responsável pelo termo de verificação para fins de "
                                      "substituição da ECD não foi informado.";
const char* const CrcTermo = "O responsável pelo termo de verificação para fins de substituição da ECD deverá "
                             "ter os dados do CRC preenchidos.";
const char* const MotivoSubstituicao = "O Motivo Substituição da ECD deve ser prenchido para os casos de "
                                       "Finalidade Escrituração Substituta e versão 7.00 do Layout.";
const char* const DataSituacaoEspecial =
    "Data Situação Especial precisa ser maior que Data Inicial! Por favor, verifique!";
const char* const InformeDataInicial = "ATENÇÃO! Informe a data inicial.";
const char* const ExclusaoFechada =
    "Não é possível excluir o período de apuração contábil pois o mesmo se encontra fechado!";

QString RegimesEspeciais(const QString& legenda)
{
    return "O campo \"" + legenda + "\"\r" +
           QString::fromUtf8("está valendo 'Sim' e neste caso é necessário que ao menos um dos próximos campos "
                             "da mesma aba esteja valendo 'Sim' também!");
}
} // namespace msg

// ---------------------------------------------------------------------------------------------

bool AmbienteApuracao::contadorResponsavelLegal(db::Dataset& r)
{
    return r.value("ECF_CONTADOR_RESP_LEGAL").toString() == "S";
}

bool AmbienteApuracao::procuradorResponsavelLegal(db::Dataset& r)
{
    return r.value("ECF_PROCURADOR_RESP_LEGAL").toString() == "S";
}

QString AmbienteApuracao::versaoECD(const QDate& dataInicial) { return VersaoECD(dataInicial); }

const char* const Titulo = "Apuração Contábil";

void MostraErro(const QString& texto)
{
    ui::Dialogs::error(texto, ui::Answer::Ok, QString::fromUtf8(Titulo));
}

void MostraInformacao(const QString& texto)
{
    ui::Dialogs::information(texto, ui::Answer::Ok, QString::fromUtf8(Titulo));
}

// ---------------------------------------------------------------------------------------------

namespace {

QString texto(db::Dataset& t, const char* campo) { return t.field(campo).asString(); }
bool nulo(db::Dataset& t, const char* campo) { return t.field(campo).isNull(); }
qlonglong numero(db::Dataset& t, const char* campo) { return t.field(campo).asInteger(); }

// "a text that occurs inside the list": an empty text never does.
bool ocorreEm(const QString& valor, const char* lista)
{
    return !valor.isEmpty() && QString::fromLatin1(lista).contains(valor);
}

void limpa(db::Dataset& t, std::initializer_list<const char*> campos)
{
    for (const char* c : campos)
        t.setValue(c, QVariant());
}

bool algumNulo(db::Dataset& t, std::initializer_list<const char*> campos)
{
    for (const char* c : campos)
        if (t.field(c).isNull())
            return true;
    return false;
}

QString primeiroNulo(db::Dataset& t, std::initializer_list<const char*> campos)
{
    for (const char* c : campos)
        if (t.field(c).isNull())
            return c;
    return QString();
}

// Columns taken over as numbers (a null becomes 0).
const QStringList& copiadasComoNumero()
{
    static const QStringList r = {"ECF_SIT_ESPECIAL", "ECF_IND_SIT_INI_PER", "ECF_PAT_REMAN_CIS",
                                  "ECF_CONTADOR_COD_QUALIF", "ECF_FORMA_TRIBUTACAO", "ECF_IND_QTE_SCP"};
    return r;
}

// Every column taken over from the latest earlier closing, in the order they are set.
QStringList colunasCopiadas()
{
    QStringList c = {"ECF_SIT_ESPECIAL",      "ECF_IND_SIT_INI_PER",       "ECF_PAT_REMAN_CIS",
                     "ECF_OPT_REFIS",         "ECF_OPT_PAES",              "ECF_CONTADOR_COD_QUALIF",
                     "ECF_CONTADOR_CRC",      "ECF_CONTADOR_EMAIL",        "ECF_CONTADOR_FONE",
                     "ECF_PROCURADOR_COD_QUALIF", "ECF_PROCURADOR_CRC",    "ECF_PROCURADOR_EMAIL",
                     "ECF_PROCURADOR_FONE",   "ECF_FORMA_TRIBUTACAO",      "ECF_FORMA_APURACAO",
                     "ECF_COD_QUALIF_PJ",     "ECF_FORMA_TRIB_PER",        "ECF_MES_BAL_RED",
                     "ECF_OPT_EXT_RTT",       "ECF_DIF_FCONT",             "ECF_IND_ALIQ_CSLL",
                     "ECF_IND_QTE_SCP"};
    c += IndicadoresCopiados();
    // ESCRITURACAO_CONSOLIDADA is not taken over: a new closing is consolidated only when the
    // user ticks "Possui Escrituração Consolidada" on its "Consolidação" tab.
    c << "ECF_IND_AVAL_ESTOQ";
    c += RegimesEspeciais();
    return c;
}

} // namespace

RegistroApuracao::RegistroApuracao(db::Dataset& mainTable, AmbienteApuracao& ambiente, double& ultimaApuracao)
    : m_table(mainTable), m_ambiente(&ambiente), m_ultima(ultimaApuracao)
{
    m_afterInsert = m_table.afterInsert.add([this](db::Dataset& t) { MainTableAfterInsert(t); });
    m_beforePost = m_table.beforePost.add([this](db::Dataset& t) { MainTableBeforePost(t); });
    m_beforeDelete = m_table.beforeDelete.add([this](db::Dataset& t) { MainTableBeforeDelete(t); });
}

RegistroApuracao::~RegistroApuracao()
{
    m_table.afterInsert.remove(m_afterInsert);
    m_table.beforePost.remove(m_beforePost);
    m_table.beforeDelete.remove(m_beforeDelete);
}

void RegistroApuracao::recusa(const QString& texto)
{
    MostraErro(texto);
    throw db::Abort();
}

void RegistroApuracao::recusa(const QString& texto, const QString& coluna)
{
    MostraErro(texto);
    m_ambiente->focaCampo(coluna);
    throw db::Abort();
}

// --- a new closing ---------------------------------------------------------------------------

void RegistroApuracao::MainTableAfterInsert(db::Dataset& t)
{
    m_ultima = 0;
    t.setValue("ID_APURACAO_CONTABIL", ProximoSequencial("ORVEX_FIS.SQ_APURACAO_CONTABIL"));
    t.setValue("CODIGO_EMPRESA", m_ambiente->empresaSelecionada());
    t.setValue("DATA_CRIACAO", DataServidor().date());
    t.setValue("USUARIO_CRIACAO", UsuarioBanco());
    valoresIniciais(t);
    copiaUltimaApuracao(t);
}

void RegistroApuracao::valoresIniciais(db::Dataset& t)
{
    for (const QString& c : IndicadoresCopiados())
        t.setValue(c, "N");
    for (const QString& c : RegimesEspeciais())
        t.setValue(c, "N");
    for (const char* c : {"ECF_IND_LUC_EXP", "ECF_RETIFICADORA", "ECF_OPT_REFIS", "ECF_OPT_PAES",
                          "ECF_OPT_EXT_RTT", "ECF_IND_ALIQ_CSLL"})
        t.setValue(c, "N");
    for (const char* c : {"ECF_ECD_TIPO", "ECF_SIT_ESPECIAL", "ECF_IND_SIT_INI_PER", "ECD_FINALIDADE_ESCRITURACAO",
                          "ESCRITURACAO_CONSOLIDADA", "INDICADOR_MUDANCA_PLANO_CONTAS", "INDICADOR_MODALIDADE_ECD"})
        t.setValue(c, 0);
    t.setValue("ECF_CONTADOR_COD_QUALIF", 900);
    t.setValue("ECF_PROCURADOR_COD_QUALIF", 309);
    t.setValue("ECF_FORMA_TRIBUTACAO", 1);
    t.setValue("ECF_IND_AVAL_ESTOQ", 1);
    t.setValue("ECF_IND_REC_RECEITA", 2);
    t.setValue("ECF_FORMA_APURACAO", "A");
    t.setValue("ECF_COD_QUALIF_PJ", "01");
    t.setValue("ECF_FORMA_TRIB_PER", "R");
    t.setValue("ECF_MES_BAL_RED", "E");
    t.setValue("ECF_TIP_ESC_PRE", "L");
}

void RegistroApuracao::copiaUltimaApuracao(db::Dataset& t)
{
    const double ultima = UltimaApuracao(t.value("CODIGO_EMPRESA").toDouble(), t.connection());
    if (ultima <= 0)
        return;
    m_ultima = ultima;
    const QStringList colunas = colunasCopiadas();
    db::Query q("SELECT " + colunas.join(", ") + " FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID",
                t.connection());
    q.bind("ID", ultima);
    if (!q.open())
        return;
    for (const QString& c : colunas) {
        const QVariant v = q.value(c);
        if (c == "ECF_PROCURADOR_COD_QUALIF") {
            if (!v.isNull())
                t.setValue(c, v.toDouble());
        } else if (copiadasComoNumero().contains(c)) {
            t.setValue(c, v.toDouble());
        } else if (RegimesEspeciais().contains(c)) {
            t.setValue(c, v.isNull() ? QVariant("N") : v);
        } else {
            t.setValue(c, db::Dataset::displayText(v, q.fieldType(q.fieldIndex(c))));
        }
    }
}

// --- checks and derivations before storing ---------------------------------------------------

void RegistroApuracao::MainTableBeforePost(db::Dataset& t)
{
    // 1, 2: CRC data only for accountants (900) and their technicians (910).
    const qlonglong contador = numero(t, "ECF_CONTADOR_COD_QUALIF");
    if (contador != 900 && contador != 910)
        limpa(t, {"ECF_CONTADOR_CRC_UF", "ECF_CONTADOR_CRC_DATA", "ECF_CONTADOR_CRC"});
    const qlonglong procurador = numero(t, "ECF_PROCURADOR_COD_QUALIF");
    if (!nulo(t, "ECF_PROCURADOR_COD_QUALIF") && procurador != 900 && procurador != 910)
        limpa(t, {"ECF_PROCURADOR_CRC_UF", "ECF_PROCURADOR_CRC_DATA", "ECF_PROCURADOR_CRC"});

    // 3: the legally responsible signatory, from the detail window's options.
    const bool contadorResp = m_ambiente->contadorResponsavelLegal(t);
    const bool procuradorResp = m_ambiente->procuradorResponsavelLegal(t);
    t.setValue("ECF_CONTADOR_RESP_LEGAL", contadorResp ? "S" : "N");
    t.setValue("ECF_PROCURADOR_RESP_LEGAL", procuradorResp ? "S" : "N");

    // 4: a closed closing (or one being closed) must be complete.
    if (!nulo(t, "DATA_FECHAMENTO"))
        verificaFechada(t);

    // 5: the codes of the chosen qualifications.
    const QVariant codContador = CodigoQualificacao(t.value("ID_ECF_COD_QUALIFICACAO"), false, t.connection());
    if (!codContador.isNull())
        t.setValue("ECF_CONTADOR_COD_QUALIF", codContador);
    const QVariant codProcurador = CodigoQualificacao(t.value("ID_ECF_PROC_COD_QUALIFICACAO"), false, t.connection());
    if (!codProcurador.isNull())
        t.setValue("ECF_PROCURADOR_COD_QUALIF", codProcurador);
    const QVariant codTermo = CodigoQualificacao(t.value("ID_ECD_RESP_TERMO_COD_QUALIF"), true, t.connection());
    if (!codTermo.isNull())
        t.setValue("ECD_RESP_TERMO_COD_QUALIF", codTermo);

    // 6: the reason of a substitute book in layout 7.00.
    if (nulo(t, "CODIGO_MOTIVO_SUBSTITUICAO") && numero(t, "ECD_FINALIDADE_ESCRITURACAO") == 1
        && !nulo(t, "ECD_FINALIDADE_ESCRITURACAO")
        && m_ambiente->versaoECD(t.field("DATA_INICIAL").asDate()) == "7.00")
        recusa(QString::fromUtf8(msg::MotivoSubstituicao), "CODIGO_MOTIVO_SUBSTITUICAO");

    // 7: the end of an open period follows its start (and the special situation).
    const QDate inicio = t.field("DATA_INICIAL").asDate();
    if (!inicio.isValid()) {
        MostraErro(QString::fromUtf8(msg::InformeDataInicial));
        m_ambiente->focaDataInicial();
        throw db::Abort();
    }
    if (nulo(t, "DATA_FECHAMENTO")) {
        const int situacao = int(numero(t, "ECF_SIT_ESPECIAL"));
        const QDate dataSituacao = t.field("ECD_DATA_SIT_ESP").asDate();
        // A date not typed yet is no wrong date: the period ends on 31 December until there is one.
        if (situacao > 0 && dataSituacao.isValid() && dataSituacao < inicio)
            MostraErro(QString::fromUtf8(msg::DataSituacaoEspecial));
        t.setValue("DATA_FINAL", DataFinalPeriodo(inicio, situacao, dataSituacao, true));
    }

    // 8: a company enabled for special regimes names at least one of them.
    if (texto(t, "ECF_IND_PJ_HAB") == "S") {
        bool algum = false;
        for (const QString& c : RegimesEspeciais())
            algum = algum || t.field(c).asString() == "S";
        if (!algum)
            recusa(msg::RegimesEspeciais(m_ambiente->legendaPJHabilitada()), RegimesEspeciais().first());
    }
}

void RegistroApuracao::verificaFechada(db::Dataset& t)
{
    const QString forma = texto(t, "ECF_FORMA_APURACAO");
    const QString estimativa = texto(t, "ECF_MES_BAL_RED");
    const QString tributacao = texto(t, "ECF_FORMA_TRIB_PER");
    auto recusaEstimativa = [&](const char* m) {
        MostraErro(QString::fromUtf8(m));
        m_ambiente->focaEstimativaMensal();
        m_ambiente->focaCampo("ECF_MES_BAL_RED");
        throw db::Abort();
    };
    if (forma == "A" && estimativa.isEmpty())
        recusaEstimativa(msg::EstimativaAnual);
    if (forma == "T" && !estimativa.isEmpty())
        recusaEstimativa(msg::EstimativaTrimestral);
    if (forma == "A" && !ocorreEm(tributacao, "|R|E|") && estimativa != "0")
        recusaEstimativa(msg::EstimativaForaDoPeriodo);
    if (forma == "A" && ocorreEm(tributacao, "|R|E|") && !ocorreEm(estimativa, "|0|E|B|"))
        recusaEstimativa(msg::EstimativaRealOuEstimativa);

    if (texto(t, "ECF_CONTADOR_RESP_LEGAL") == "N" && texto(t, "ECF_PROCURADOR_RESP_LEGAL") == "N")
        recusa(QString::fromUtf8(msg::ResponsavelLegal), "ECF_CONTADOR_RESP_LEGAL");
    if (!nulo(t, "ECF_PROCURADOR_COD_QUALIF") && numero(t, "ECF_PROCURADOR_COD_QUALIF") == 900
        && algumNulo(t, {"ECF_PROCURADOR_CRC", "ECF_PROCURADOR_CRC_UF", "ECF_PROCURADOR_CRC_DATA"}))
        recusa(QString::fromUtf8(msg::CrcContador),
               primeiroNulo(t, {"ECF_PROCURADOR_CRC", "ECF_PROCURADOR_CRC_UF", "ECF_PROCURADOR_CRC_DATA"}));
    if (!nulo(t, "ECF_CONTADOR_COD_QUALIF") && numero(t, "ECF_CONTADOR_COD_QUALIF") == 900
        && algumNulo(t, {"ECF_CONTADOR_CRC", "ECF_CONTADOR_CRC_UF", "ECF_CONTADOR_CRC_DATA"}))
        recusa(QString::fromUtf8(msg::CrcContador),
               primeiroNulo(t, {"ECF_CONTADOR_CRC", "ECF_CONTADOR_CRC_UF", "ECF_CONTADOR_CRC_DATA"}));

    if (!nulo(t, "ECD_FINALIDADE_ESCRITURACAO") && numero(t, "ECD_FINALIDADE_ESCRITURACAO") == 1) {
        if (nulo(t, "ECD_RESP_TERMO_COD_QUALIF"))
            recusa(QString::fromUtf8(msg::QualificacaoTermo), "ID_ECD_RESP_TERMO_COD_QUALIF");
        if (texto(t, "ECD_RESP_TERMO_COD_QUALIF") == "910"
            && algumNulo(t, {"ECD_RESP_TERMO_CRC", "ECD_RESP_TERMO_CRC_UF", "ECD_RESP_TERMO_CRC_DATA"}))
            recusa(QString::fromUtf8(msg::CrcTermo),
                   primeiroNulo(t, {"ECD_RESP_TERMO_CRC", "ECD_RESP_TERMO_CRC_UF", "ECD_RESP_TERMO_CRC_DATA"}));
    }
}

// --- deleting --------------------------------------------------------------------------------

void RegistroApuracao::MainTableBeforeDelete(db::Dataset& t)
{
    // The row as listed, and as stored: another user may have closed it since the list was read.
    const bool fechada =
        !t.field("DATA_FECHAMENTO").isNull()
        || !db::Query::scalar("SELECT DATA_FECHAMENTO FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID",
                              {{"ID", t.value("ID_APURACAO_CONTABIL")}}, t.connection())
                .isNull();
    if (fechada) {
        MostraInformacao(QString::fromUtf8(msg::ExclusaoFechada));
        throw db::Abort();
    }
}

// --- the closing's books and dependent rows ---------------------------------------------------

namespace {

// The e-LALUR / e-LACS / L210 periods are annual exactly when the form is "A".
bool periodoAnual(const QVariant& forma) { return forma.toString() == QLatin1String("A"); }

// The closing's e-LALUR, e-LACS and L210 rows with their accounts, entries and Part B postings (the
// Part B accounts belong to the closing and stay). Returns the demonstration rows removed.
int apagaLivros(db::Connection& c, qlonglong idApuracao)
{
    int apagadas = 0;
    for (hostdb::lalur::Livro livro : {hostdb::lalur::Livro::Lalur, hostdb::lalur::Livro::Lacs,
                                       hostdb::lalur::Livro::L210})
        apagadas += hostdb::lalur::apagaPeriodos(c, livro, idApuracao);
    return apagadas;
}

int linhasDaApuracao(const QString& tabela, double idApuracao, db::Connection& c)
{
    // The table name is the program's own text (the schema's catalogue), never the user's.
    return db::Query::scalar("SELECT COUNT(*) FROM " + tabela + " WHERE ID_APURACAO_CONTABIL = :ID",
                             {{"ID", qlonglong(idApuracao)}}, c)
        .toInt();
}

// Every table of the schema keyed by a closing, in the catalogue's order.
const QStringList& tabelasDaApuracao()
{
    static const QStringList tabelas = [] {
        QStringList out;
        for (const hostdb::Table& t : hostdb::tables()) {
            if (t.name == QLatin1String("APURACAO_CONTABIL"))
                continue;
            for (const hostdb::Column& col : t.columns)
                if (col.name == QLatin1String("ID_APURACAO_CONTABIL")) {
                    out << t.name;
                    break;
                }
        }
        return out;
    }();
    return tabelas;
}

QString descreve(const DependentesApuracao& d)
{
    struct Nome {
        const char* tabela;
        const char* singular;
        const char* plural;
    };
    static const Nome nomes[] = {
        {"ECD_EMPRESA_CONSOLIDADA", "empresa consolidada", "empresas consolidadas"},
        {"ECD_CONTA_CONSOLIDADA", "conta do plano de contas consolidado", "contas do plano de contas consolidado"},
        {"ECD_VALOR_ELIMINADO", "valor eliminado", "valores eliminados"},
        {"LANCAMENTO_EXTEMPORANEO", "lançamento extemporâneo", "lançamentos extemporâneos"},
        {"APURACAO_LALUR", "linha do e-LALUR", "linhas do e-LALUR"},
        {"APURACAO_LACS", "linha do e-LACS", "linhas do e-LACS"},
        {"APURACAO_L210", "linha do L210", "linhas do L210"},
        {"APURACAO_LALUR_CONTAS_PARTEB", "conta da parte B", "contas da parte B"},
        {"APURACAO_CONTABIL_ARQUIVO", "arquivo SPED gerado", "arquivos SPED gerados"},
    };
    for (const Nome& n : nomes)
        if (d.tabela == QLatin1String(n.tabela))
            return QString("%1 %2").arg(d.linhas).arg(QString::fromUtf8(d.linhas == 1 ? n.singular : n.plural));
    return QString("%1 %2 de %3").arg(d.linhas).arg(QString::fromLatin1(d.linhas == 1 ? "registro" : "registros"),
                                                     d.tabela);
}

} // namespace

bool ConfirmaNovaFormaApuracao(db::Dataset& t, const QString& novaForma,
                               const std::function<bool(const QString&)>& confirma)
{
    // A closing not yet stored has no books; a form of the same kind keeps the periods.
    if (t.oldValue("ID_APURACAO_CONTABIL").isNull()
        || periodoAnual(t.oldValue("ECF_FORMA_APURACAO")) == periodoAnual(novaForma))
        return true;
    const double id = t.oldValue("ID_APURACAO_CONTABIL").toDouble();
    for (const LivroPeriodos& livro : LivrosPeriodos()) {
        if (linhasDaApuracao(livro.tabela, id, t.connection()) == 0)
            continue;
        if (!confirma(periodoAnual(novaForma) ? livro.perguntaAnual : livro.perguntaTrimestral))
            return false;
    }
    return true;
}

int ApagaPeriodosDaFormaAnterior(db::Dataset& t)
{
    const QVariant id = t.oldValue("ID_APURACAO_CONTABIL");
    if (id.isNull() || periodoAnual(t.oldValue("ECF_FORMA_APURACAO")) == periodoAnual(t.value("ECF_FORMA_APURACAO")))
        return 0;
    int apagadas = 0;
    db::inTransaction(t.connection(), [&] { apagadas = apagaLivros(t.connection(), id.toLongLong()); });
    return apagadas;
}

QVector<DependentesApuracao> LeDependentesApuracao(double idApuracao, db::Connection& c)
{
    QVector<DependentesApuracao> out;
    for (const QString& tabela : tabelasDaApuracao())
        if (const int n = linhasDaApuracao(tabela, idApuracao, c); n > 0)
            out.append({tabela, n});
    return out;
}

QString PerguntaExclusaoApuracao(const QVector<DependentesApuracao>& dependentes)
{
    // The base windows' question, in the session's language.
    QString texto = QCoreApplication::translate("TF_DetailGrid5", "Deseja excluir registro?");
    if (dependentes.isEmpty())
        return texto;
    QStringList partes;
    for (const DependentesApuracao& d : dependentes)
        partes << descreve(d);
    const QString ultima = partes.takeLast();
    const QString lista = partes.isEmpty() ? ultima : partes.join(", ") + " e " + ultima;
    return texto + QString::fromUtf8("\rSerão excluídos também os dados da apuração: ") + lista + ".";
}

void ApagaDependentesApuracao(double idApuracao, db::Connection& c)
{
    db::inTransaction(c, [&] {
        // The books first, with the rows that hang on their lines; then every table keyed by the
        // closing (the books again, already empty, and the Part B accounts among them).
        apagaLivros(c, qlonglong(idApuracao));
        for (const QString& tabela : tabelasDaApuracao())
            db::Query::run("DELETE FROM " + tabela + " WHERE ID_APURACAO_CONTABIL = :ID",
                           {{"ID", qlonglong(idApuracao)}}, c);
    });
}

} // namespace closing
