#include "Checker.h"

#include "BookArithmetic.h"
#include "Context.h"
#include "EcfLines.h"
#include "sped/FieldRules.h"
#include "sped/Layouts.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#ifndef APURACAO_DATA_DIR
#define APURACAO_DATA_DIR "data"
#endif

namespace check {

namespace {

constexpr qint64 ChunkSize = 4 << 20;

// The first line of each kind the file starts with: the book and its layout version.
struct Head {
    QByteArray first;     // line 1
    QByteArray i010;      // the ECD's I010, when among the first lines
};

// The first megabyte of the open file: record 0000 and, for the ECD, I010. The file is left at
// its start.
void readHead(QFile& f, Head* head)
{
    const QByteArray start = f.read(1 << 20);
    f.seek(0);
    const QList<QByteArray> lines = start.split('\n');
    head->first = lines.value(0).trimmed();
    for (const QByteArray& l : lines) {
        if (l.startsWith("|I010|")) {
            head->i010 = l.trimmed();
            break;
        }
        if (l.startsWith("|I0") || l.startsWith("|J") || l.startsWith("|9"))
            break;  // past where I010 stands
    }
}

struct TypeInfo {
    const sped::RecordType* type = nullptr;
    int order = 0;                              // index in the layout's table
    int level = 1;
    int parent = -1;                            // type index of the parent; -1: none (0000, 9999)
    bool once = false;
    std::vector<const sped::FieldRule*> rules;  // per field
    qint64 count = 0;
};

class Run {
public:
    Run(Report& report, const Options& options, const sped::Layout& layout, QString dataDir)
        : m_report(report), m_sink(report, options), m_layout(layout), m_arithmetic(m_sink, layout)
    {
        const std::vector<sped::RecordType>& all = layout.records();
        m_types.resize(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            TypeInfo& t = m_types[i];
            t.type = &all[i];
            t.order = int(i);
            m_index.insert(codeKey(QByteArrayView(all[i].code.toLatin1())), int(i));
            for (const QString& f : all[i].fields)
                t.rules.push_back(sped::fieldRule(layout.book(), layout.version(), all[i].code, f));
        }
        for (size_t i = 0; i < all.size(); ++i) {
            const QString& code = all[i].code;
            const sped::RecordRule* rule = sped::recordRule(layout.book(), layout.version(), code);
            QString parent;
            if (rule) {
                parent = rule->parent;
                m_types[i].once = rule->oncePerFile;
            } else if (code == "0000" || code == "9999") {
                parent.clear();
            } else if (code.endsWith("001")) {
                parent = "0000";
            } else {
                parent = code.left(1) + "001";
            }
            m_types[i].parent = parent.isEmpty() ? -1 : typeOf(QByteArrayView(parent.toLatin1()));
        }
        for (TypeInfo& t : m_types) {
            int level = 0;
            for (int p = t.parent; p >= 0 && level < 16; p = m_types[size_t(p)].parent)
                ++level;
            t.level = level;
        }
        if (layout.book() == sped::Book::ECF)
            m_ecf = std::make_unique<EcfLines>(m_sink, dataDir);
    }

    void physicalLine(QByteArrayView line, qint64 number, bool crlf);
    void finish();

private:
    int typeOf(QByteArrayView code) const { return m_index.value(codeKey(code), -1); }
    int typeOfKey(quint32 key) const { return m_index.value(key, -1); }
    void handle(QByteArrayView text, qint64 line);
    void checkFields(const Record& r, const TypeInfo& t);
    void checkPlace(const Record& r, int type);
    void counters(const Record& r);

    Report& m_report;
    Sink m_sink;
    const sped::Layout& m_layout;
    BookArithmetic m_arithmetic;
    std::unique_ptr<EcfLines> m_ecf;
    std::vector<TypeInfo> m_types;
    QHash<quint32, int> m_index;
    QHash<QByteArray, qint64> m_unknown;
    qint64 m_blocks[128] = {};
    qint64 m_records = 0;
    bool m_ended = false;  // 9999 seen
    // Open records by level (type index), and the highest table position of the children seen
    // under each.
    std::vector<int> m_open;
    std::vector<int> m_childOrder;
    // What the file declares, checked at the end.
    struct Declared {
        qint64 value = 0, line = 0;
        QByteArray record;
    };
    std::vector<Declared> m_blockClosings, m_bookLines;
    QHash<QByteArray, Declared> m_9900;
    Declared m_9999;
    bool m_has9999 = false;
    // A J801 whose document runs over several physical lines.
    QByteArray m_pending;
    qint64 m_pendingLine = 0;
    int m_pendingPipes = 0;
    Record m_record;
};

void Run::physicalLine(QByteArrayView line, qint64 number, bool crlf)
{
    if (!crlf)
        m_sink.add(number, QByteArrayView(), "a linha não termina com CR LF", "REGRA_FIM_DE_LINHA");
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar c = uchar(line[i]);
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            m_sink.add(number, QByteArrayView(),
                       QString("caractere fora do ISO-8859-1 imprimível (byte 0x%1 na coluna %2)%3")
                           .arg(c, 2, 16, QChar('0'))
                           .arg(i + 1)
                           .arg(c >= 0x80 ? ": o arquivo parece estar em UTF-8 ou Windows-1252" : ""),
                       "REGRA_CODIFICACAO");
            break;
        }
    }
    if (!m_pending.isEmpty()) {
        m_pending.append("\r\n");
        m_pending.append(line.data(), line.size());
        if (m_pending.count('|') >= m_pendingPipes) {
            const QByteArray text = std::move(m_pending);
            m_pending.clear();
            handle(text, m_pendingLine);
        }
        return;
    }
    if (line.startsWith("|J801|")) {
        const int t = typeOf("J801");
        const int pipes = t >= 0 ? int(m_types[size_t(t)].type->fields.size()) + 2 : 0;
        if (t >= 0 && line.count('|') < pipes) {
            m_pending = line.toByteArray();
            m_pendingLine = number;
            m_pendingPipes = pipes;
            return;
        }
    }
    handle(line, number);
}

void Run::handle(QByteArrayView text, qint64 line)
{
    Record& r = m_record;
    r.line = line;
    r.fields.clear();
    r.type = nullptr;
    r.fieldsOk = false;
    if (text.size() < 2 || text.front() != '|' || text.back() != '|') {
        m_sink.add(line, QByteArrayView(),
                   text.isEmpty() ? QString("linha vazia") : QString("a linha não começa e termina com \"|\""),
                   "REGRA_FORMATO_LINHA");
        return;
    }
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size() - 1;  // the last "|"
    const char* bar = static_cast<const char*>(std::memchr(p, '|', size_t(end - p + 1)));
    r.code = QByteArrayView(p, bar - p);
    r.key = codeKey(r.code);
    p = bar + 1;
    while (p <= end) {
        bar = static_cast<const char*>(std::memchr(p, '|', size_t(end - p + 1)));
        r.fields.append(QByteArrayView(p, bar - p));
        p = bar + 1;
    }
    ++m_records;
    ++m_blocks[uchar(r.code.isEmpty() ? '?' : r.code[0]) & 0x7f];
    if (m_ended)
        m_sink.add(line, r.code, "registro depois do 9999, que encerra o arquivo", "REGRA_ULTIMO_REGISTRO");
    const int type = r.key ? typeOfKey(r.key) : -1;
    if (type < 0) {
        ++m_unknown[r.code.toByteArray()];
        m_sink.add(line, r.code,
                   QString("o registro não faz parte do leiaute %1 do %2")
                       .arg(m_layout.version(), sped::bookName(m_layout.book())),
                   "REGRA_REGISTRO_DESCONHECIDO");
        return;
    }
    TypeInfo& t = m_types[size_t(type)];
    ++t.count;
    r.type = t.type;
    if (t.once && t.count == 2)
        m_sink.add(line, r.code, "o registro só pode ocorrer uma vez no arquivo", "REGRA_OCORRENCIA_UNITARIA_ARQ");
    checkPlace(r, type);
    if (r.fields.size() != qsizetype(t.type->fields.size())) {
        m_sink.add(line, r.code,
                   QString("o registro tem %1 campos além de REG; o leiaute %2 diz %3")
                       .arg(r.fields.size())
                       .arg(m_layout.version())
                       .arg(t.type->fields.size()),
                   "REGRA_QTD_CAMPOS");
        return;
    }
    r.fieldsOk = true;
    checkFields(r, t);
    counters(r);
    m_arithmetic.record(r);
    if (m_ecf)
        m_ecf->record(r);
}

void Run::checkPlace(const Record& r, int type)
{
    const TypeInfo& t = m_types[size_t(type)];
    if (r.key == codeKey("9999"))
        m_ended = true;
    const size_t level = size_t(t.level);
    if (level == 0) {
        if (r.key == codeKey("0000") && m_records != 1)
            m_sink.add(r.line, r.code, "o registro 0000 deve ser a primeira linha do arquivo", "REGRA_PRIMEIRO_REGISTRO");
        m_open.assign(1, type);
        m_childOrder.assign(1, -1);
        return;
    }
    if (m_open.size() < level || m_open[level - 1] != t.parent) {
        m_sink.add(r.line, r.code,
                   QString("o registro deve estar abaixo de um registro %1").arg(m_types[size_t(t.parent)].type->code),
                   "REGRA_HIERARQUIA");
        return;
    }
    // Records of the upper levels keep the layout's order among themselves.
    if (level <= 3 && t.order < m_childOrder[level - 1])
        m_sink.add(r.line, r.code,
                   QString("fora da ordem do leiaute: o registro vem antes de %1")
                       .arg(m_layout.records()[size_t(m_childOrder[level - 1])].code),
                   "REGRA_ORDEM_REGISTRO");
    m_childOrder[level - 1] = std::max(m_childOrder[level - 1], t.order);
    m_open.resize(level);
    m_childOrder.resize(level);
    m_open.push_back(type);
    m_childOrder.push_back(-1);
}

void Run::checkFields(const Record& r, const TypeInfo& t)
{
    for (qsizetype i = 0; i < r.fields.size(); ++i) {
        const sped::FieldRule* rule = t.rules[size_t(i)];
        if (!rule)
            continue;
        const QByteArrayView v = r.fields[i].trimmed();
        const QString& name = t.type->fields[i];
        auto problem = [&](const QString& message, const char* ruleName) {
            m_sink.add(r.line, r.code, QString("campo %1 (\"%2\"): %3").arg(name, QString::fromLatin1(v), message),
                       ruleName);
        };
        if (v.isEmpty()) {
            if (rule->required)
                m_sink.add(r.line, r.code, QString("o campo %1 é obrigatório").arg(name), "REGRA_CAMPO_OBRIGATORIO");
            continue;
        }
        qsizetype size = v.size();
        switch (rule->type) {
        case sped::FieldType::Text:
            break;
        case sped::FieldType::Integer:
            for (char c : v)
                if (c < '0' || c > '9') {
                    problem("deve ter só algarismos", "REGRA_TIPO_CAMPO");
                    goto next;
                }
            break;
        case sped::FieldType::Number: {
            Cents ignored = 0;
            QByteArrayView digits = v;
            if (rule->signedValue && digits.startsWith('-'))
                digits = digits.sliced(1);
            const qsizetype comma = digits.indexOf(',');
            if (!parseCents(digits, &ignored, false)) {
                problem("não é um número com vírgula decimal", "REGRA_TIPO_CAMPO");
                goto next;
            }
            if (comma >= 0 && digits.size() - comma - 1 > rule->decimals) {
                problem(QString("mais de %1 casas decimais").arg(rule->decimals), "REGRA_CASAS_DECIMAIS");
                goto next;
            }
            size = digits.size() - (comma >= 0 ? 1 : 0);
            break;
        }
        case sped::FieldType::Date:
            if (parseDate(v) == 0) {
                problem("não é uma data válida DDMMAAAA", "REGRA_DATA_INVALIDA");
                goto next;
            }
            break;
        }
        if (rule->size > 0 && (rule->exactSize ? size != rule->size : size > rule->size)) {
            problem(rule->exactSize ? QString("deve ter %1 caracteres").arg(rule->size)
                                    : QString("mais de %1 caracteres").arg(rule->size),
                    "REGRA_TAMANHO_CAMPO");
            continue;
        }
        if (!rule->values.isEmpty() && !rule->values.contains(QString::fromLatin1(v)))
            problem(QString("valores válidos: %1").arg(rule->values.join(", ")), "REGRA_VALORES_VALIDOS");
    next:;
    }
}

void Run::counters(const Record& r)
{
    const QByteArrayView c = r.code;
    if ((r.key & 0xffffff) == (codeKey("0990") & 0xffffff)) {
        qint64 v = r.field(0).toByteArray().toLongLong();
        m_blockClosings.push_back({v, r.line, c.toByteArray()});
    } else if (r.key == codeKey("9900")) {
        const QByteArray reg = r.field(0).toByteArray();
        Declared d{r.field(1).toByteArray().toLongLong(), r.line, reg};
        if (m_9900.contains(reg))
            m_sink.add(r.line, c, QString("o registro %1 já tem a sua linha 9900").arg(QString::fromLatin1(reg)),
                       "REGRA_QTD_REG_BLC");
        else
            m_9900.insert(reg, d);
    } else if (r.key == codeKey("9999")) {
        m_9999 = {r.field(0).toByteArray().toLongLong(), r.line, c.toByteArray()};
        m_has9999 = true;
    } else if (r.key == codeKey("I030") || r.key == codeKey("J900")) {
        const int idx = r.type->fieldIndex("QTD_LIN");
        m_bookLines.push_back({r.field(idx).toByteArray().toLongLong(), r.line, c.toByteArray()});
    }
}

void Run::finish()
{
    if (!m_pending.isEmpty()) {
        const QByteArray text = std::move(m_pending);
        m_pending.clear();
        handle(text, m_pendingLine);
    }
    m_arithmetic.finish();
    if (m_ecf)
        m_ecf->finish();

    for (const Declared& d : m_blockClosings) {
        const qint64 actual = m_blocks[uchar(d.record[0]) & 0x7f];
        if (d.value != actual)
            m_sink.add(d.line, QString::fromLatin1(d.record),
                       QString("o bloco %1 tem %2 linhas; o registro diz %3")
                           .arg(QChar(d.record[0]))
                           .arg(actual)
                           .arg(d.value),
                       "REGRA_QTD_LIN_BLOCO");
    }
    for (const Declared& d : m_bookLines)
        if (d.value != m_records)
            m_sink.add(d.line, QString::fromLatin1(d.record),
                       QString("o livro tem %1 linhas; QTD_LIN diz %2").arg(m_records).arg(d.value),
                       "REGRA_QTD_LIN_LIVRO");
    if (m_has9999 && m_9999.value != m_records)
        m_sink.add(m_9999.line, QString("9999"),
                   QString("o arquivo tem %1 linhas; o registro diz %2").arg(m_records).arg(m_9999.value),
                   "REGRA_QTD_LIN_ARQ");

    // 9900: one line per record type present, with its count.
    QHash<QByteArray, qint64> actual = m_unknown;
    for (const TypeInfo& t : m_types)
        if (t.count > 0)
            actual.insert(t.type->code.toLatin1(), t.count);
    std::vector<Declared> declared;
    for (auto it = m_9900.cbegin(); it != m_9900.cend(); ++it)
        declared.push_back(it.value());
    std::sort(declared.begin(), declared.end(), [](const Declared& a, const Declared& b) { return a.line < b.line; });
    for (const Declared& d : declared) {
        const qint64 n = actual.value(d.record);
        if (n != d.value)
            m_sink.add(d.line, QString("9900"),
                       QString("o arquivo tem %1 registros %2; a linha diz %3")
                           .arg(n)
                           .arg(QString::fromLatin1(d.record))
                           .arg(d.value),
                       "REGRA_QTD_REG_BLC");
    }
    if (!m_9900.isEmpty())
        for (const TypeInfo& t : m_types)
            if (t.count > 0 && !m_9900.contains(t.type->code.toLatin1()))
                m_sink.add(0, t.type->code, QString("o registro %1 não tem a sua linha 9900").arg(t.type->code),
                           "REGRA_REGISTRO_SEM_9900");

    // What every file has, and the closing of every block that was opened.
    QStringList required = {"0000", "0001", "0990", "9001", "9990", "9999"};
    if (m_layout.book() == sped::Book::ECD)
        required << "I001" << "I010" << "I030" << "I990" << "J001" << "J900" << "J990";
    for (const TypeInfo& t : m_types) {
        const QString& code = t.type->code;
        if (t.count > 0 && code.endsWith("001"))
            required << code.left(1) + "990";
    }
    for (const QString& code : required) {
        const int type = typeOf(QByteArrayView(code.toLatin1()));
        if (type >= 0 && m_types[size_t(type)].count == 0)
            m_sink.add(0, code, QString("o registro %1 é obrigatório e não está no arquivo").arg(code),
                       "REGRA_REGISTRO_OBRIGATORIO");
    }
}


// The check of a file opened for reading, from its start.
Report checkOpenFile(QFile& f, const Options& options)
{
    Report report;
    Head head;
    readHead(f, &head);
    const QList<QByteArray> first = head.first.split('|');
    if (first.value(1) != "0000") {
        report.readable = false;
        report.fatal = "a primeira linha não é o registro 0000: não é um arquivo do SPED ECD ou ECF";
        return report;
    }
    sped::Book book = first.value(2) == "LECF" ? sped::Book::ECF : sped::Book::ECD;
    if (options.book)
        book = *options.book;
    else if (first.value(2) != "LECD" && first.value(2) != "LECF") {
        report.readable = false;
        report.fatal = QString("o registro 0000 não diz se o arquivo é ECD (LECD) ou ECF (LECF): \"%1\"; "
                               "informe o tipo").arg(QString::fromLatin1(first.value(2)));
        return report;
    }
    QString version = options.version;
    if (version.isEmpty()) {
        if (book == sped::Book::ECF)
            version = QString::fromLatin1(first.value(3));
        else if (!head.i010.isEmpty())
            version = QString::fromLatin1(head.i010.split('|').value(3));
    }
    if (version.isEmpty() && book == sped::Book::ECD) {
        // No I010 where it should be: the layout of the book's year.
        const int year = QByteArray(first.value(4)).right(4).toInt();
        for (const sped::Layout& l : sped::layouts(book))
            if (l.firstYear() <= year && (l.lastYear() == 0 || year <= l.lastYear()))
                version = l.version();
    }
    const sped::Layout* layout = sped::findLayout(book, version);
    if (!layout) {
        QStringList known;
        for (const sped::Layout& l : sped::layouts(book))
            known << l.version();
        report.readable = false;
        report.fatal = QString("leiaute \"%1\" do %2 desconhecido (conhecidos: %3)")
                           .arg(version, sped::bookName(book), known.join(", "));
        return report;
    }
    report.book = book;
    report.version = layout->version();

    Run run(report, options, *layout,
            options.dataDir.isEmpty() ? QString::fromUtf8(APURACAO_DATA_DIR) : options.dataDir);
    // One buffer read into in place: the unfinished line at its end moves to its start before the
    // next read. (Appending chunks to a buffer cut from its front made it grow to four chunks.)
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    qsizetype filled = 0;
    qint64 line = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);  // a line longer than the buffer
        const qint64 got = f.read(buffer.data() + filled, buffer.size() - filled);
        const bool atEnd = got <= 0;
        if (!atEnd)
            filled += got;
        const char* data = buffer.constData();
        qsizetype pos = 0;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size_t(filled - pos)));
            if (!nl)
                break;
            const qsizetype end = nl - data;
            const bool crlf = end > pos && data[end - 1] == '\r';
            run.physicalLine(QByteArrayView(data + pos, end - pos - (crlf ? 1 : 0)), ++line, crlf);
            pos = end + 1;
        }
        std::memmove(buffer.data(), buffer.constData() + pos, size_t(filled - pos));
        filled -= pos;
        if (atEnd) {
            if (filled > 0) {
                const bool cr = buffer[filled - 1] == '\r';
                run.physicalLine(QByteArrayView(buffer.constData(), filled - (cr ? 1 : 0)), ++line, false);
            }
            break;
        }
    }
    report.lines = line;
    run.finish();
    return report;
}

// The file opened for reading, or the report of why it cannot be.
bool openForCheck(QFile& f, Report* failure)
{
    if (f.open(QIODevice::ReadOnly))
        return true;
    failure->readable = false;
    failure->fatal = QString("não foi possível abrir %1: %2").arg(f.fileName(), f.errorString());
    return false;
}

} // namespace

Report checkFile(const QString& path, const Options& options)
{
    QFile f(path);
    Report report;
    if (!openForCheck(f, &report))
        return report;
    return checkOpenFile(f, options);
}

Report checkFileAlongside(const QString& path, const Options& options, const std::function<void()>& alongside)
{
    // Opened here, before `alongside` may give the file another name.
    QFile f(path);
    Report report;
    if (!openForCheck(f, &report)) {
        alongside();
        return report;
    }
    std::exception_ptr checkFailure;
    std::thread checking([&] {
        try {
            report = checkOpenFile(f, options);
        } catch (...) {
            checkFailure = std::current_exception();
        }
    });
    try {
        alongside();
    } catch (...) {
        checking.join();
        throw;
    }
    checking.join();
    if (checkFailure)
        std::rethrow_exception(checkFailure);
    return report;
}

QString problemLine(const Problem& p)
{
    QString where = p.line > 0 ? QString("linha %1: ").arg(p.line) : QString("arquivo: ");
    if (!p.record.isEmpty())
        where += p.record + ": ";
    return where + (p.severity == Severity::Warning ? "advertência: " : QString()) + p.message + " [" + p.rule + "]";
}

QString summary(const Report& r)
{
    if (!r.readable)
        return QString("Arquivo não verificado: %1.").arg(r.fatal);
    static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    const QString errors = r.errors == 1 ? QString("1 erro") : QString("%1 erros").arg(r.errors);
    const QString warnings = r.warnings == 1 ? QString("1 advertência") : QString("%1 advertências").arg(r.warnings);
    return QString("%1 e %2 em %3 linhas (%4, leiaute %5).")
        .arg(errors, warnings, pt.toString(r.lines), sped::bookName(r.book), r.version);
}

QString afterGenerationMessage(const QString& book, const Report& r)
{
    const int n = r.readable ? r.problemCount() : 1;
    if (n <= 0)
        return QString();
    return QString::fromUtf8("O arquivo do SPED %1 foi gerado e gravado na apuração, mas a verificação do arquivo "
                             "encontrou %2 %3. Confira a lista antes de transmiti-lo.")
        .arg(book)
        .arg(n)
        .arg(n == 1 ? QString::fromUtf8("problema") : QString::fromUtf8("problemas"));
}

QString reportText(const Report& r)
{
    QString out;
    for (const Problem& p : r.problems)
        out += problemLine(p) + "\n";
    for (auto it = r.notKept.cbegin(); it != r.notKept.cend(); ++it)
        out += QString("... e mais %1 problemas da regra %2\n").arg(it.value()).arg(it.key());
    return out + summary(r) + "\n";
}

} // namespace check
