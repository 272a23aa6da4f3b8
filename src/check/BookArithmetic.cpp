#include "BookArithmetic.h"

#include <algorithm>

namespace check {

namespace {
constexpr bool is(const Record& r, const char (&code)[5]) { return r.key == codeKey(code); }
} // namespace

BookArithmetic::BookArithmetic(Sink& sink, const sped::Layout& layout) : m_sink(sink), m_layout(layout) {}

int BookArithmetic::fieldIndex(const char* record, const char* field) const
{
    const sped::RecordType* t = m_layout.record(QString::fromLatin1(record));
    return t ? t->fieldIndex(QString::fromLatin1(field)) : -1;
}

int BookArithmetic::accountId(QByteArrayView account, QByteArrayView costCentre)
{
    m_key.truncate(0);  // keeps the buffer (clear() would free it)
    m_key.append(account.data(), account.size());
    m_key.append('\x1f');
    m_key.append(costCentre.data(), costCentre.size());
    const auto it = m_accounts.constFind(m_key);
    if (it != m_accounts.constEnd())
        return *it;
    const int id = int(m_accounts.size());
    m_accounts.insert(m_key, id);
    return id;
}

void BookArithmetic::record(const Record& r)
{
    if (m_entry.open && !is(r, "I250"))
        closeEntry();
    if (!m_statement.empty() && !is(r, "J100"))
        closeStatement();
    if (!m_periods.empty() && !is(r, "I155") && !is(r, "I157"))
        closePeriod();

    if (m_layout.book() == sped::Book::ECD) {
        if (is(r, "I150")) {
            Period p;
            p.first = parseDate(r.field(0));
            p.last = parseDate(r.field(1));
            p.line = r.line;
            m_periods.push_back(p);
        } else if (is(r, "I155")) {
            periodicBalance(r);
        } else if (is(r, "I200")) {
            entryHeader(r);
        } else if (is(r, "I250")) {
            entryItem(r);
        } else if (is(r, "J100")) {
            statementLine(r);
        } else if (is(r, "K300")) {
            consolidated(r);
        }
    } else if (is(r, "K155") || is(r, "K156")) {
        balanceArithmetic(r, "VL_SLD_INI", "IND_VL_SLD_INI", "VL_DEB", "VL_CRED", "VL_SLD_FIN", "IND_VL_SLD_FIN");
    }
}

// Closing balance = opening + debits - credits, each with its indicator.
void BookArithmetic::balanceArithmetic(const Record& r, const char* ini, const char* indIni, const char* deb,
                                       const char* cred, const char* fin, const char* indFin)
{
    const QByteArray code = r.code.toByteArray();
    Cents vIni = 0, vDeb = 0, vCred = 0, vFin = 0;
    if (!parseCents(r.field(fieldIndex(code, ini)), &vIni, false) ||
        !parseCents(r.field(fieldIndex(code, deb)), &vDeb, false) ||
        !parseCents(r.field(fieldIndex(code, cred)), &vCred, false) ||
        !parseCents(r.field(fieldIndex(code, fin)), &vFin, false))
        return;  // the field checks have said so
    const Cents opening = signedBy(vIni, r.field(fieldIndex(code, indIni)));
    const Cents closing = signedBy(vFin, r.field(fieldIndex(code, indFin)));
    const Cents expected = opening + vDeb - vCred;
    if (expected != closing)
        m_sink.add(r.line, r.code,
                   QString("o saldo final (%1) difere do saldo inicial mais os débitos menos os créditos (%2)")
                       .arg(money(closing), money(expected)),
                   "REGRA_SALDO_FINAL");
}

void BookArithmetic::periodicBalance(const Record& r)
{
    balanceArithmetic(r, "VL_SLD_INI", "IND_DC_INI", "VL_DEB", "VL_CRED", "VL_SLD_FIN", "IND_DC_FIN");
    if (m_periods.empty())
        return;
    Cents ini = 0, deb = 0, cred = 0, fin = 0;
    if (!parseCents(r.field(2), &ini, false) || !parseCents(r.field(4), &deb, false) ||
        !parseCents(r.field(5), &cred, false) || !parseCents(r.field(6), &fin, false))
        return;
    const int period = int(m_periods.size()) - 1;
    Period& p = m_periods.back();
    p.debits += deb;
    p.credits += cred;

    const int id = accountId(r.field(0), r.field(1));
    const Cents opening = signedBy(ini, r.field(3));
    const auto last = m_lastClosing.constFind(id);
    const Cents previous = last == m_lastClosing.constEnd() ? 0 : *last;
    if (period > 0 && opening != previous)
        m_sink.add(r.line, r.code,
                   QString("o saldo inicial da conta %1 (%2) difere do saldo final do período anterior (%3)")
                       .arg(QString::fromLatin1(r.field(0)), money(opening), money(previous)),
                   "REGRA_SALDO_INICIAL");
    m_lastClosing.insert(id, signedBy(fin, r.field(7)));

    AccountPeriod& a = m_byPeriod[(quint64(period) << 32) | quint32(id)];
    a.debits = deb;
    a.credits = cred;
    a.line = r.line;
    a.hasBalance = true;
}

void BookArithmetic::closePeriod()
{
    Period& p = m_periods.back();
    if (p.line == 0)
        return;
    if (p.debits != p.credits)
        m_sink.add(p.line, QString("I150"),
                   QString("no período, a soma dos débitos (%1) difere da soma dos créditos (%2) dos saldos periódicos")
                       .arg(money(p.debits), money(p.credits)),
                   "REGRA_DEB_IGUAL_CRED");
    p.line = 0;  // checked
}

void BookArithmetic::entryHeader(const Record& r)
{
    m_hasEntries = true;
    m_entry = Entry();
    m_entry.open = true;
    m_entry.line = r.line;
    parseCents(r.field(2), &m_entry.value, false);
    const int date = parseDate(r.field(1));
    if (date == 0 || m_periods.empty())
        return;
    // The I150 periods are in date order; the entry belongs to the one holding its date.
    const auto it = std::upper_bound(m_periods.begin(), m_periods.end(), date,
                                     [](int d, const Period& p) { return d < p.first; });
    if (it != m_periods.begin() && date <= std::prev(it)->last)
        m_entry.period = int(std::prev(it) - m_periods.begin());
    else
        m_sink.add(r.line, r.code,
                   QString("a data do lançamento %1 não está em nenhum período dos saldos periódicos (I150)")
                       .arg(QString::fromLatin1(r.field(1))),
                   "REGRA_LCTO_FORA_PERIODO");
}

void BookArithmetic::entryItem(const Record& r)
{
    Cents value = 0;
    if (!m_entry.open || !parseCents(r.field(2), &value, false))
        return;
    const bool debit = r.field(3) == "D";
    (debit ? m_entry.debits : m_entry.credits) += value;
    if (m_entry.period < 0)
        return;
    // An item with a cost centre counts in its account's balance without one when the book keeps
    // the account's balances without cost centres.
    const quint64 period = quint64(m_entry.period) << 32;
    int id = accountId(r.field(0), r.field(1));
    if (!r.field(1).isEmpty() && !m_byPeriod.contains(period | quint32(id))) {
        const int whole = accountId(r.field(0), QByteArrayView());
        if (m_byPeriod.contains(period | quint32(whole)))
            id = whole;
    }
    AccountPeriod& a = m_byPeriod[period | quint32(id)];
    (debit ? a.itemDebits : a.itemCredits) += value;
    if (a.line == 0)
        a.line = r.line;
}

void BookArithmetic::closeEntry()
{
    m_entry.open = false;
    if (m_entry.debits != m_entry.value)
        m_sink.add(m_entry.line, QString("I200"),
                   QString("o valor do lançamento (%1) difere da soma das partidas a débito (%2)")
                       .arg(money(m_entry.value), money(m_entry.debits)),
                   "REGRA_VALOR_LCTO_DEB");
    if (m_entry.credits != m_entry.value)
        m_sink.add(m_entry.line, QString("I200"),
                   QString("o valor do lançamento (%1) difere da soma das partidas a crédito (%2)")
                       .arg(money(m_entry.value), money(m_entry.credits)),
                   "REGRA_VALOR_LCTO_CRED");
}

void BookArithmetic::statementLine(const Record& r)
{
    StatementLine s;
    s.line = r.line;
    s.code = r.field(fieldIndex("J100", "COD_AGL")).toByteArray();
    s.level = r.field(fieldIndex("J100", "NIVEL_AGL")).toByteArray().toInt();
    s.parent = r.field(fieldIndex("J100", "COD_AGL_SUP")).toByteArray();
    const QByteArrayView group = r.field(fieldIndex("J100", "IND_GRP_BAL"));
    s.group = group == "A" || group == "1" ? 'A' : 'P';
    const int kind = fieldIndex("J100", "IND_COD_AGL");
    s.detail = kind >= 0 ? r.field(kind) == "D" : true;  // older layouts: a line without children
    int closing = fieldIndex("J100", "VL_CTA_FIN"), indClosing = fieldIndex("J100", "IND_DC_CTA_FIN");
    if (closing < 0) {
        closing = fieldIndex("J100", "VL_CTA");
        indClosing = fieldIndex("J100", "IND_DC_BAL");
    }
    int indOpening = fieldIndex("J100", "IND_DC_CTA_INI");
    if (indOpening < 0)
        indOpening = fieldIndex("J100", "IND_DC_BAL_INI");
    Cents v = 0;
    if (parseCents(r.field(closing), &v, false))
        s.closing = signedBy(v, r.field(indClosing));
    v = 0;
    if (parseCents(r.field(fieldIndex("J100", "VL_CTA_INI")), &v, false))
        s.opening = signedBy(v, r.field(indOpening));
    if (s.parent.isEmpty() && s.level > 1) {
        // Without COD_AGL_SUP: the nearest line above one level up.
        for (auto it = m_statement.rbegin(); it != m_statement.rend(); ++it)
            if (it->level == s.level - 1) {
                s.parent = it->code;
                break;
            }
    }
    m_statement.push_back(std::move(s));
}

void BookArithmetic::closeStatement()
{
    QHash<QByteArray, std::pair<Cents, Cents>> children;  // parent -> sums (opening, closing)
    QHash<QByteArray, bool> hasChildren;
    for (const StatementLine& s : m_statement) {
        if (s.parent.isEmpty())
            continue;
        auto& sums = children[s.parent];
        sums.first += s.opening;
        sums.second += s.closing;
        hasChildren[s.parent] = true;
    }
    Cents assetsOpening = 0, assetsClosing = 0, othersOpening = 0, othersClosing = 0;
    for (const StatementLine& s : m_statement) {
        const auto c = children.constFind(s.code);
        if (c != children.constEnd()) {
            if (c->second != s.closing || c->first != s.opening)
                m_sink.add(s.line, QString("J100"),
                           QString("a linha %1 (saldos %2 e %3) difere da soma das linhas abaixo dela (%4 e %5)")
                               .arg(QString::fromLatin1(s.code), money(s.opening), money(s.closing),
                                    money(c->first), money(c->second)),
                           "REGRA_SOMA_AGLUTINACAO");
        }
        const bool detail = s.detail && !hasChildren.value(s.code);
        if (!detail)
            continue;
        if (s.group == 'A') {
            assetsOpening += s.opening;
            assetsClosing += s.closing;
        } else {
            othersOpening += s.opening;
            othersClosing += s.closing;
        }
    }
    if (assetsClosing + othersClosing != 0 || assetsOpening + othersOpening != 0)
        m_sink.add(m_statement.front().line, QString("J100"),
                   QString("o ativo (saldo inicial %1, final %2) difere do passivo mais o patrimônio líquido "
                           "(saldo inicial %3, final %4)")
                       .arg(money(assetsOpening), money(assetsClosing), money(-othersOpening),
                            money(-othersClosing)),
                   "REGRA_ATIVO_IGUAL_PASSIVO");
    m_statement.clear();
}

void BookArithmetic::consolidated(const Record& r)
{
    Cents ag = 0, el = 0, cs = 0;
    if (!parseCents(r.field(1), &ag, false) || !parseCents(r.field(3), &el, false) ||
        !parseCents(r.field(5), &cs, false))
        return;
    const Cents aggregated = signedBy(ag, r.field(2)), eliminated = signedBy(el, r.field(4)),
                consolidated = signedBy(cs, r.field(6));
    if (consolidated != aggregated - eliminated)
        m_sink.add(r.line, r.code,
                   QString("o valor consolidado (%1) difere do aglutinado (%2) menos o eliminado (%3)")
                       .arg(money(consolidated), money(aggregated), money(eliminated)),
                   "REGRA_VALOR_CONSOLIDADO");
}

void BookArithmetic::finish()
{
    if (m_entry.open)
        closeEntry();
    if (!m_statement.empty())
        closeStatement();
    if (!m_periods.empty())
        closePeriod();
    if (!m_hasEntries)
        return;  // a book without entries (form B) has no items to compare
    std::vector<std::pair<quint64, AccountPeriod>> rows;
    rows.reserve(size_t(m_byPeriod.size()));
    for (auto it = m_byPeriod.cbegin(); it != m_byPeriod.cend(); ++it)
        rows.emplace_back(it.key(), it.value());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.line < b.second.line; });
    QHash<int, QString> names;
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        names.insert(it.value(), QString::fromLatin1(it.key().left(it.key().indexOf('\x1f'))));
    for (const auto& [key, a] : rows) {
        const QString account = names.value(int(key & 0xffffffffu));
        if (!a.hasBalance) {
            m_sink.add(a.line, QString("I250"),
                       QString("a conta %1 tem partidas no período mas nenhum saldo periódico (I155)").arg(account),
                       "REGRA_VALIDACAO_VALOR_DEB");
            continue;
        }
        if (a.debits != a.itemDebits)
            m_sink.add(a.line, QString("I155"),
                       QString("os débitos da conta %1 no período (%2) diferem da soma das partidas a débito (%3)")
                           .arg(account, money(a.debits), money(a.itemDebits)),
                       "REGRA_VALIDACAO_VALOR_DEB");
        if (a.credits != a.itemCredits)
            m_sink.add(a.line, QString("I155"),
                       QString("os créditos da conta %1 no período (%2) diferem da soma das partidas a crédito (%3)")
                           .arg(account, money(a.credits), money(a.itemCredits)),
                       "REGRA_VALIDACAO_VALOR_CRED");
    }
}

} // namespace check
