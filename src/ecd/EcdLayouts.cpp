// The ECD layouts 8.00 down to 1.00, each as its differences from the next newer layout.
#include "EcdLayouts.h"

#include "EcdGenerator90Impl.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <tuple>

namespace ecd {

using namespace detail;

// ---- 8.00 ----

void EcdGenerator80::records0007()
{
    const Company& e = *m_company;
    int lines = 0;
    if (e.exists) {
        const QString ownIe = e.ie.trimmed() == "ISENTO" ? e.ie : digits(e.ie);
        m_w->write("0007", {e.uf, ownIe});
        ++lines;
        // The companies of the active, not affiliated branches in the branch list, each as often
        // as it is listed.
        db::Query q("SELECT EF.UF, EF.INSCRICAO_ESTADUAL FROM FILIAL F\n"
                    "  JOIN EMPRESA EF ON EF.CODIGO_EMPRESA = F.CODIGO_EMPRESA_FILIAL\n"
                    " WHERE F.CODIGO_EMPRESA = :EMPRESA AND F.ATIVO = 1 AND F.COLIGADA = 0\n"
                    "   AND " + inBranches("F.ID_FILIAL") + "\n"
                    " ORDER BY EF.UF, EF.INSCRICAO_ESTADUAL",
                    m_conn);
        q.bind("EMPRESA", m_in.company);
        bindBranches(q);
        q.exec();
        while (q.next()) {
            m_w->write("0007", {str(q.value("UF")), digits(str(q.value("INSCRICAO_ESTADUAL")))});
            ++lines;
        }
    }
    if (lines == 0 && writes0007Replacement())
        m_w->writeLine("0007", QString("|0007|%1||\r\n").arg(m_in.instituicao));
}

QString EcdGenerator80::i250History(const QString& reason, const QString&, bool) const
{
    return reason;
}

// ---- 7.00 ----

void EcdGenerator70::recordI051(int i, const QHash<qint64, std::pair<QString, QString>>& referentials)
{
    const qint64 ref = m_chart.referentialAt(i, m_in.first);
    auto it = referentials.constFind(ref);
    if (ref && it != referentials.constEnd())
        m_w->write("I051", sped::FieldValues{{"COD_ENT_REF", it->second.left(1)}, {"COD_CCUS", QString()},
                                             {"COD_CTA_REF", it->first}});
}

void EcdGenerator70::statements()
{
    // The company's uncancelled year-end closings within the period, by their dates as DDMMYYYY.
    db::Query q("SELECT C.DATA_INICIO, C.DATA_FINAL, E.DATA_BASE\n"
                "  FROM ENCERRAMENTO_EXERCICIO E\n"
                "  JOIN CONFIGURACAO_EXERCICIO C ON C.ID_CONFIGURACAO_EXERCICIO = E.ID_CONFIGURACAO_EXERCICIO\n"
                " WHERE C.CODIGO_EMPRESA = :EMPRESA AND E.DATA_CANCELAMENTO IS NULL\n"
                "   AND E.DATA_BASE >= :DATA_INICIAL AND E.DATA_BASE <= :DATA_FINAL\n"
                " ORDER BY E.DATA_BASE",
                m_conn);
    q.bind("EMPRESA", m_in.company).bind("DATA_INICIAL", m_in.first).bind("DATA_FINAL", m_in.last);
    q.exec();
    std::vector<J005Row> rows;
    while (q.next())
        rows.push_back({q.value("DATA_INICIO").toDate(), q.value("DATA_FINAL").toDate(), q.value("DATA_BASE").toDate(),
                        false});
    q.close();
    std::stable_sort(rows.begin(), rows.end(), [](const J005Row& a, const J005Row& b) {
        return std::make_tuple(formatDate(a.first), formatDate(a.last)) <
               std::make_tuple(formatDate(b.first), formatDate(b.last));
    });
    for (const J005Row& row : rows) {
        m_w->write("J005", {formatDate(row.first), formatDate(row.last), "1", " "});
        recordsJ100(row.first, row.last);
        recordsJ150(row.first, row.last, row.closingDate);
    }
}

void EcdGenerator70::recordsJ100(const QDate& first, const QDate& last)
{
    std::vector<Balance> totals = totalsFor(first, last);
    if (extemporaneousEntries()) {
        const ExtemporaneousItems late(m_conn, m_chart, m_in.closingId, m_in.first, m_in.last, m_branches);
        late.apply(totals, m_chart, first, last, descendants());
    }
    std::vector<int> accounts;
    for (int i = 0; i < m_chart.size(); ++i)
        if (allowed(m_chart[i]))
            accounts.push_back(i);
    for (int i : byCode(accounts)) {
        const Balance& b = totals[size_t(i)];
        if (!m_chart[i].hasChildren && b.opening() == 0 && b.closing() == 0)
            continue;
        recordJ100(i, b);
    }
}

void EcdGenerator70::recordsJ150(const QDate&, const QDate&, const QDate& closingDay)
{
    // The result of the closing day as the superior-account pre-pass left it in key 20.
    QHash<QString, Cents> saldo;
    db::Query keys("SELECT CARACTER, SUM(NUMERO) AS NUMERO FROM CLAUSULA_IN\n"
                   " WHERE CHAVE = 20 AND DATA = :DATA_ENCERRAMENTO\n"
                   " GROUP BY CARACTER",
                   m_conn);
    keys.bind("DATA_ENCERRAMENTO", closingDay);
    keys.exec();
    while (keys.next())
        saldo[str(keys.value("CARACTER"))] += toCents(keys.value("NUMERO").toDouble());
    keys.close();
    std::vector<int> results;
    for (int i = 0; i < m_chart.size(); ++i)
        if (m_chart[i].group == 4 && m_chart[i].active && m_chart[i].passesLevelRule())
            results.push_back(i);
    for (int i : byCode(results)) {
        const Account& a = m_chart[i];
        const Cents value = saldo.value(a.code);
        m_w->write("J150", sped::FieldValues{{"COD_AGL", a.code},
                                             {"IND_COD_AGL", a.hasChildren ? "T" : "D"},
                                             {"NIVEL_AGL", QString::number(a.level)},
                                             {"COD_AGL_SUP", m_chart.parentCode(i)},
                                             {"DESCR_COD_AGL", a.description},
                                             {"VL_CTA", formatCents(std::llabs(value))},
                                             {"IND_DC_CTA", indicator(value)},
                                             {"IND_GRP_DRE", a.classificationType == "R" ? "R" : "D"},
                                             {"NOTA_EXP_REF", " "}});
        tick("Bloco J");
    }
}

// ---- 6.00 ----

sped::FieldValues EcdGenerator60::fields0000() const
{
    sped::FieldValues f = EcdGenerator70::fields0000();
    // The end of the special situation when the closing has one; a closing without the date of its
    // special situation ends on its final date, so that DT_FIM is never empty.
    const Closing& ac = *m_closing;
    const bool regular = !ac.sitEspecial.isNull() && ac.sitEspecial.toInt() == 0;
    f.set("DT_FIM", formatDate(regular || !ac.dataSitEsp.isValid() ? ac.last : ac.dataSitEsp));
    return f;
}

const std::map<int, Cents>& EcdGenerator60::closingItems(const QDate& day)
{
    auto it = m_closingItems.find(day);
    if (it == m_closingItems.end())
        it = m_closingItems.emplace(day, closingEntries(m_conn, m_chart, day, m_branches)).first;
    return it->second;
}

// I052: the active analytic result accounts closed on the day of a year-end closing, and the
// active analytic balance-sheet accounts with figures and a closing balance in its configuration
// period; the first closing that names the account writes it.
bool EcdGenerator60::writesI052(int i)
{
    const Account& a = m_chart[i];
    if (!a.active || a.hasChildren || !a.passesLevelRule())
        return false;
    for (const auto& [cfgFirst, cfgLast, closingDate] : m_encerramentos) {
        if (a.group == 4 && closingItems(closingDate).count(i))
            return true;
        if (a.group >= 1 && a.group <= 3) {
            const Balance& b = totalsFor(cfgFirst, cfgLast)[size_t(i)];
            if (b.moved() && b.closing() != 0)
                return true;
        }
    }
    return false;
}

// I100: every cost object, as many times as it is registered.
void EcdGenerator60::recordsI100()
{
    db::Query q("SELECT CODIGO_OBJETO_CUSTO, DESCRICAO FROM OBJETO_CUSTO ORDER BY 1, 2", m_conn);
    q.exec();
    while (q.next())
        m_w->write("I100", {formatDate(m_in.first), num(q.value("CODIGO_OBJETO_CUSTO")), str(q.value("DESCRICAO"))});
}

QString EcdGenerator60::i250History(const QString&, const QString&, bool) const
{
    return QStringLiteral(" ");
}

// J100: the active balance-sheet accounts with figures and a closing balance in the closing's
// configuration period.
void EcdGenerator60::recordsJ100(const QDate& first, const QDate& last)
{
    const std::vector<Balance>& totals = totalsFor(first, last);
    std::vector<int> accounts;
    for (int i = 0; i < m_chart.size(); ++i)
        if (m_chart[i].group >= 1 && m_chart[i].group <= 3 && m_chart[i].active)
            accounts.push_back(i);
    for (int i : byCode(accounts)) {
        const Account& a = m_chart[i];
        const Balance& b = totals[size_t(i)];
        if (!b.moved() || b.closing() == 0)
            continue;
        m_w->write("J100", sped::FieldValues{{"COD_AGL", a.code},
                                             {"NIVEL_AGL", QString::number(a.level)},
                                             {"IND_GRP_BAL", a.code.startsWith('1') ? "1" : "2"},
                                             {"DESCR_COD_AGL", a.description.trimmed()},
                                             {"VL_CTA", formatCents(std::llabs(b.closing()))},
                                             {"IND_DC_BAL", indicator(b.closing())},
                                             {"VL_CTA_INI", formatCents(std::llabs(b.opening()))},
                                             {"IND_DC_BAL_INI", indicator(b.opening())},
                                             {"NOTA_EXP_REF", " "}});
        tick("Bloco J");
    }
}

// J150: the active result accounts closed on the closing day, each with its balance before the
// closing entries: the balance before the configuration's last day over the book's branches (the
// account and its active descendants) and the account's own postings of the closing day that are
// not closing entries.
void EcdGenerator60::recordsJ150(const QDate&, const QDate& last, const QDate& closingDay)
{
    std::vector<int> accounts;
    for (const auto& [i, movement] : closingItems(closingDay)) {
        Q_UNUSED(movement);
        const Account& a = m_chart[i];
        if (a.group == 4 && a.active && a.passesLevelRule())
            accounts.push_back(i);
    }
    if (accounts.empty())
        return;
    const std::vector<Balance> before = aggregateFor(last, last).totals(AccountAggregate::Whole, descendants());
    std::map<int, Cents> ofDay;
    db::Query q("SELECT I.CODIGO_CONTA_CONTABIL,\n"
                "       SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END) AS DEBITO,\n"
                "       SUM(CASE WHEN I.TIPO = 'C' THEN I.VALOR ELSE 0 END) AS CREDITO\n"
                "  FROM LANCAMENTO_CONTABIL L\n"
                "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                " WHERE L.CODIGO_EMPRESA = :EMPRESA AND L.DATA >= :DIA AND L.DATA < :DEPOIS\n"
                "   AND COALESCE(L.ORIGEM, 0) <> 9 AND " + inBranches("COALESCE(I.ID_FILIAL, 0)") + "\n"
                " GROUP BY I.CODIGO_CONTA_CONTABIL",
                m_conn);
    q.bind("EMPRESA", m_in.company).bind("DIA", closingDay).bind("DEPOIS", closingDay.addDays(1));
    bindBranches(q);
    q.exec();
    while (q.next()) {
        const int i = m_chart.indexOfId(q.value("CODIGO_CONTA_CONTABIL").toLongLong());
        if (i >= 0)
            ofDay[i] += toCents(q.value("DEBITO").toDouble()) - toCents(q.value("CREDITO").toDouble());
    }
    q.close();
    for (int i : byCode(accounts)) {
        const Account& a = m_chart[i];
        const Cents value = before[size_t(i)].opening() + (ofDay.count(i) ? ofDay[i] : 0);
        const QString kind = a.hasChildren ? (value < 0 ? "P" : "N") : (value < 0 ? "R" : "D");
        m_w->write("J150", sped::FieldValues{{"COD_AGL", a.code},
                                             {"NIVEL_AGL", QString::number(a.level)},
                                             {"DESCR_COD_AGL", a.description},
                                             {"VL_CTA", formatCents(std::llabs(value))},
                                             {"IND_VL", kind},
                                             {"VL_CTA_ULT_DRE", " "},
                                             {"IND_VL_ULT_DRE", " "},
                                             {"NOTA_EXP_REF", " "}});
        tick("Bloco J");
    }
}

// ---- 5.00 ----

void EcdGenerator50::checkBookInputs()
{
    checkBookData(m_conn, m_in.closingId, m_in.company, false);
}

sped::FieldValues EcdGenerator50::fields0000() const
{
    sped::FieldValues f = EcdGenerator60::fields0000();
    f.set("DT_FIM", formatDate(m_closing->last));
    f.set("IND_SIT_ESP", " ");
    f.set("IND_SIT_INI_PER", "0");
    f.set("IND_ESC_CONS", "N");
    return f;
}

void EcdGenerator50::superiorKeyLists()
{
    m_i050 = byCode([&] {
        const std::set<int> rows = accountsI050();
        return std::vector<int>(rows.begin(), rows.end());
    }());
    readEncerramentos();
}

std::set<int> EcdGenerator50::accountsI050()
{
    const std::vector<Balance>& totals = totalsFor(m_in.first, m_in.last);
    std::set<int> out;
    for (int i = 0; i < m_chart.size(); ++i)
        if (m_chart[i].active && totals[size_t(i)].moved() && m_chart[i].passesLevelRule())
            out.insert(i);
    return out;
}

// ---- 4.00 ----

QString EcdGenerator40::accountantMessage() const
{
    return QString::fromUtf8("É necessário informar o nome do Contador no Cadastro de Configuração do Exercício Contábil "
                             "ou o período de configuração do exercício não é mesmo da geração do arquivo, para a Empresa");
}

void EcdGenerator40::checkBookInputs()
{
    if (requiresAccountant()) {
        readAccountant();
        if (m_contadorNome.trimmed().isEmpty())
            throw db::Error(accountantMessage() + QString::number(m_in.company) + "!");
    }
    checkCompanyData(m_conn, m_in.company, m_in.closingId);
}

void EcdGenerator40::record0000()
{
    if (m_company->exists)
        m_w->write("0000", fields0000());
}

sped::FieldValues EcdGenerator40::fields0000() const
{
    const Company& e = *m_company;
    // The hash of the replaced book goes with a substitute book only.
    const bool substitute = m_in.finalidade > 0;
    return sped::FieldValues{
        {"LECD", "LECD"},
        {"DT_INI", formatDate(m_in.first)},
        {"DT_FIM", formatDate(m_in.last)},
        {"NOME", e.razao.left(100)},
        {"CNPJ", withoutPunctuation(e.cgc)},
        {"UF", e.uf},
        {"IE", withoutPunctuation(e.ie)},
        {"COD_MUN", municipio()},
        {"IM", e.im},
        {"IND_SIT_ESP", " "},
        {"IND_SIT_INI_PER", "0"},
        {"IND_NIRE", e.numeroRegistro.isNull() ? "0" : "1"},
        {"IND_FIN_ESC", QString::number(m_in.finalidade)},
        {"COD_HASH_SUB", substitute ? m_in.hash.trimmed() : QString()},
        {"NIRE_SUBST", m_in.finalidade == 3 ? e.numeroRegistro : QString()},
        {"IND_EMP_GRD_PRT", num(e.grandePorte)},
        {"TIP_ECD", QString::number(m_in.tipoEcd)},
        {"COD_SCP", m_in.codScp},
        {"IDENT_MF", "N"},
    };
}

void EcdGenerator40::recordI051(int i, const QHash<qint64, std::pair<QString, QString>>& referentials)
{
    EcdGenerator90::recordI051(i, referentials);
}

// J930: the accountant and the director of each fiscal-year configuration lying within the
// period; equal lines once.
void EcdGenerator40::recordsJ930()
{
    db::Query q("SELECT CONTADOR_NOME, CONTADOR_CPF, CONTADOR_CRC, CONTADOR_UF, CONTADOR_ANO_CRC,\n"
                "       CONTADOR_DATA_VALID_CRC, DIRETOR_NOME, DIRETOR_CPF\n"
                "  FROM CONFIGURACAO_EXERCICIO\n"
                " WHERE CODIGO_EMPRESA = :EMPRESA\n"
                "   AND DATA_INICIO >= :DATA_INICIAL AND DATA_INICIO <= :DATA_FINAL\n"
                "   AND DATA_FINAL >= :DATA_INICIAL AND DATA_FINAL <= :DATA_FINAL",
                m_conn);
    q.bind("EMPRESA", m_in.company).bind("DATA_INICIAL", m_in.first).bind("DATA_FINAL", m_in.last);
    q.exec();
    // IDENT_NOM, IDENT_CPF, IDENT_QUALIF, COD_ASSIN, IND_CRC (null: none), EMAIL, FONE, UF_CRC,
    // NUM_SEQ_CRC, DT_CRC.
    using Line = std::tuple<QString, QString, QString, QString, std::optional<QString>, QString, QString, QString,
                            QString, QDate>;
    std::vector<Line> lines;
    while (q.next()) {
        const QString uf = str(q.value("CONTADOR_UF")), ano = str(q.value("CONTADOR_ANO_CRC")),
                      crc = str(q.value("CONTADOR_CRC"));
        const QString seq = !uf.isEmpty() && !ano.isEmpty() && !crc.isEmpty() ? uf + "/" + ano + "/" + crc : " ";
        lines.emplace_back(str(q.value("CONTADOR_NOME")).trimmed(), digits(str(q.value("CONTADOR_CPF"))), "Contabilista",
                           "900",
                           q.value("CONTADOR_CRC").isNull() ? std::nullopt : std::optional<QString>(crc), " ", " ", uf,
                           seq, q.value("CONTADOR_DATA_VALID_CRC").toDate());
        lines.emplace_back(str(q.value("DIRETOR_NOME")).trimmed(), digits(str(q.value("DIRETOR_CPF"))), "Diretor", "203",
                           std::nullopt, QString(), QString(), QString(), " ", QDate());
    }
    q.close();
    // Ordered by name, CPF, qualification, code and CRC (a missing CRC last).
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        auto key = [](const Line& l) {
            const auto& crc = std::get<4>(l);
            return std::make_tuple(std::get<0>(l), std::get<1>(l), std::get<2>(l), std::get<3>(l), !crc.has_value(),
                                   crc.value_or(QString()), std::get<5>(l), std::get<6>(l), std::get<7>(l),
                                   std::get<8>(l), std::get<9>(l));
        };
        return key(a) < key(b);
    });
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const Line& l : lines)
        m_w->write("J930", sped::FieldValues{{"IDENT_NOM", std::get<0>(l)},
                                             {"IDENT_CPF", std::get<1>(l)},
                                             {"IDENT_QUALIF", std::get<2>(l)},
                                             {"COD_ASSIN", std::get<3>(l)},
                                             {"IND_CRC", std::get<4>(l).value_or(QString())},
                                             {"EMAIL", std::get<5>(l)},
                                             {"FONE", std::get<6>(l)},
                                             {"UF_CRC", std::get<7>(l)},
                                             {"NUM_SEQ_CRC", std::get<8>(l)},
                                             {"DT_CRC", formatDate(std::get<9>(l))}});
}

// ---- 1.00 ----

sped::FieldValues EcdGenerator10::fields0000() const
{
    sped::FieldValues f = EcdGenerator30::fields0000();
    f.set("IND_SIT_ESP", "0");
    return f;
}

bool EcdGenerator10::requiresAccountant() const
{
    const QString form = db::Query::scalar("SELECT FORMA_ESCRITURACAO_SPED FROM EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA",
                                           {{"EMPRESA", m_in.company}}, m_conn)
                             .toString();
    return form == "R" || form == "B";
}

QString EcdGenerator10::accountantMessage() const
{
    return QString::fromUtf8("É necessário informar o nome do Contador no Cadastro de Configuração do Exercício Contábil, "
                             "para a Empresa");
}

void EcdGenerator10::recordI051(int i, const QHash<qint64, std::pair<QString, QString>>&)
{
    if (!m_referentials) {
        m_referentials.emplace();
        db::Query q("SELECT ID_PLANO_CONTAS_REFERENCIAL, CODIGO, COD_INSTITUICAO_RESPONSAVEL FROM PLANO_CONTAS_REFERENCIAL\n"
                    " WHERE TIPO = 'A'",
                    m_conn);
        q.exec();
        while (q.next())
            m_referentials->insert(q.value("ID_PLANO_CONTAS_REFERENCIAL").toLongLong(),
                                   {str(q.value("CODIGO")), str(q.value("COD_INSTITUICAO_RESPONSAVEL"))});
    }
    const qint64 ref = m_chart[i].ownReferential;
    auto it = m_referentials->constFind(ref);
    if (ref && it != m_referentials->constEnd())
        m_w->write("I051", sped::FieldValues{{"COD_ENT_REF", it->second}, {"COD_CCUS", QString()},
                                             {"COD_CTA_REF", it->first}});
}

// I100: DT_ALT is the cost object's creation date, or the period's start when it has none.
void EcdGenerator10::recordsI100()
{
    db::Query q("SELECT CODIGO_OBJETO_CUSTO, DESCRICAO, DATA_CRIACAO FROM OBJETO_CUSTO ORDER BY 1, 2", m_conn);
    q.exec();
    while (q.next()) {
        const QDate created = q.value("DATA_CRIACAO").toDate();
        m_w->write("I100", {formatDate(created.isValid() ? created : m_in.first), num(q.value("CODIGO_OBJETO_CUSTO")),
                            str(q.value("DESCRICAO"))});
    }
}

// ---- the generators by layout ----

std::unique_ptr<EcdGenerator90> makeEcdGenerator(const QString& version, db::Connection& c, EcdInput in,
                                                 EcdProgress progress)
{
    if (version == "9.00")
        return std::make_unique<EcdGenerator90>(c, std::move(in), std::move(progress));
    if (version == "8.00")
        return std::make_unique<EcdGenerator80>(c, std::move(in), std::move(progress));
    if (version == "7.00")
        return std::make_unique<EcdGenerator70>(c, std::move(in), std::move(progress));
    if (version == "6.00")
        return std::make_unique<EcdGenerator60>(c, std::move(in), std::move(progress));
    if (version == "5.00")
        return std::make_unique<EcdGenerator50>(c, std::move(in), std::move(progress));
    if (version == "4.00")
        return std::make_unique<EcdGenerator40>(c, std::move(in), std::move(progress));
    if (version == "3.00")
        return std::make_unique<EcdGenerator30>(c, std::move(in), std::move(progress));
    if (version == "1.00")
        return std::make_unique<EcdGenerator10>(c, std::move(in), std::move(progress));
    return nullptr;
}

} // namespace ecd
