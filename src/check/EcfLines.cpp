#include "EcfLines.h"

#include <QDir>
#include <cmath>

namespace check {

namespace {
constexpr bool is(const Record& r, const char (&code)[5]) { return r.key == codeKey(code); }
} // namespace

EcfLines::EcfLines(Sink& sink, const QString& dataDir) : m_sink(sink)
{
    const QDir dir(dataDir);
    for (auto [book, file] : {std::pair{&m_m300, "m300a.csv"}, {&m_m350, "m350a.csv"}, {&m_l210, "l210a.csv"}}) {
        QString why;
        book->table = DynamicTable::load(dir.filePath(QString::fromLatin1(file)), &why);
        if (book->table.isEmpty()) {
            m_missingTables = true;
            m_missingWhy = dir.filePath(QString::fromLatin1(file)) + ": " + why;
        }
    }
}

void EcfLines::record(const Record& r)
{
    if (is(r, "L030") || is(r, "L990")) {
        closePeriod(m_l210, m_lPeriod, m_lDate);
        m_lPeriod = r.text(2);
        m_lDate = parseDate(r.field(1));
    } else if (is(r, "M030") || is(r, "M990")) {
        closePeriod(m_m300, m_mPeriod, m_mDate);
        closePeriod(m_m350, m_mPeriod, m_mDate);
        m_mPeriod = r.text(2);
        m_mDate = parseDate(r.field(1));
    } else if (is(r, "L300")) {
        Cents v = 0;
        parseCents(r.field(6), &v, false);
        m_l300[m_lPeriod].insert(r.text(0), {signedBy(v, r.field(7)), r.field(2) == "A"});
    } else if (is(r, "L210")) {
        tableLine(m_l210, r, false);
    } else if (is(r, "M300")) {
        tableLine(m_m300, r, true);
    } else if (is(r, "M350")) {
        tableLine(m_m350, r, true);
    }
}

void EcfLines::tableLine(Book& book, const Record& r, bool entryKinds)
{
    const QString code = r.text(0);
    const int valueField = entryKinds ? 4 : 2;
    Cents value = 0;
    parseCents(r.field(valueField), &value, true);
    book.lines.insert(code, {value, r.line});
    if (book.table.isEmpty())
        return;
    const int date = entryKinds ? m_mDate : m_lDate;
    const TableLine* t = book.table.find(code, date);
    if (!t) {
        m_sink.add(r.line, r.code,
                   QString("o código %1 não está na tabela dinâmica do %2 do período").arg(code, QString::fromLatin1(r.code)),
                   "REGRA_CODIGO_TABELA_DINAMICA");
        return;
    }
    if (t->kind == "R") {
        m_sink.add(r.line, r.code,
                   QString("a linha %1 é um rótulo da tabela dinâmica e não pode ser informada").arg(code),
                   "REGRA_LINHA_ROTULO");
        return;
    }
    if (!t->signedValue && value < 0)
        m_sink.add(r.line, r.code, QString("a linha %1 não admite valor negativo (%2)").arg(code, money(value)),
                   "REGRA_VALOR_NEGATIVO");
    if (!entryKinds)
        return;
    const QString kind = r.text(2);
    if (!t->entryKind.isEmpty() && kind != t->entryKind)
        m_sink.add(r.line, r.code,
                   QString("o tipo de lançamento da linha %1 é \"%2\"; a tabela dinâmica diz \"%3\"")
                       .arg(code, kind, t->entryKind),
                   "REGRA_TIPO_LANCAMENTO");
    const QString relation = r.text(3);
    if (!t->relations.isEmpty() && !relation.isEmpty() && relation != "4" && !t->relations.contains(relation))
        m_sink.add(r.line, r.code,
                   QString("a linha %1 não admite o relacionamento %2 (admite %3)")
                       .arg(code, relation, t->relations.join(", ")),
                   "REGRA_IND_RELACAO");
}

double EcfLines::l300(const QString& period, const QString& code) const
{
    const auto p = m_l300.constFind(period);
    if (p == m_l300.constEnd())
        return 0;
    const auto exact = p->constFind(code);
    if (exact != p->constEnd())
        return double(exact->first) / 100.0;
    Cents sum = 0;
    const QString prefix = code + '.';
    for (auto it = p->cbegin(); it != p->cend(); ++it)
        if (it->second && it.key().startsWith(prefix))
            sum += it->first;
    return double(sum) / 100.0;
}

void EcfLines::closePeriod(Book& book, const QString& period, int date)
{
    if (book.lines.isEmpty() || book.table.isEmpty()) {
        book.lines.clear();
        return;
    }
    const QString own = QString::fromLatin1(book.record);
    auto lineOf = [&](const QString& table, const QString& code) -> double {
        if (table == "L300")
            return l300(period, code);
        if (table != own && table != "M")
            return 0;  // another book's lines are not at hand here
        const auto it = book.lines.constFind(code);
        return it == book.lines.constEnd() ? 0 : double(it->value) / 100.0;
    };
    Formula::Env env;
    env.line = lineOf;
    env.sum = [&](const QString& table, const QString& from, const QString& to) {
        double s = 0;
        for (const TableLine* l : book.table.range(from, to, date))
            s += lineOf(table, l->code);
        return s;
    };
    for (const TableLine& t : book.table.lines()) {
        if (!t.formula || (t.kind != "CNA" && t.kind != "CA"))
            continue;
        const auto it = book.lines.constFind(t.code);
        if (it == book.lines.constEnd() || book.table.find(t.code, date) != &t)
            continue;
        const Cents expected = Cents(std::llround(t.formula->evaluate(env) * 100.0));
        if (expected != it->value)
            m_sink.add(it->line, own,
                       QString("a linha calculada %1 vale %2; pela fórmula da tabela dinâmica, %3")
                           .arg(t.code, money(it->value), money(expected)),
                       "REGRA_LINHA_CALCULADA", t.kind == "CA" ? Severity::Warning : Severity::Error);
    }
    book.lines.clear();
}

void EcfLines::finish()
{
    closePeriod(m_l210, m_lPeriod, m_lDate);
    closePeriod(m_m300, m_mPeriod, m_mDate);
    closePeriod(m_m350, m_mPeriod, m_mDate);
    if (m_missingTables)
        m_sink.add(0, QString(),
                   QString("tabelas dinâmicas não encontradas (%1): as linhas do M300, M350 e L210 não foram "
                           "conferidas com elas").arg(m_missingWhy),
                   "REGRA_TABELA_DINAMICA", Severity::Warning);
}

} // namespace check
