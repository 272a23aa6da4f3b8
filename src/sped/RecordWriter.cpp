#include "RecordWriter.h"

#include "Format.h"
#include "platform/db/Error.h"
#include "sped/GenerationRun.h"

#include <algorithm>

namespace ecd {

const char* const RecordTypes90[46] = {
    "0000", "0001", "0007", "0990", "I001", "I010", "I012", "I015", "I030", "I050", "I051", "I052",
    "I075", "I100", "I150", "I155", "I200", "I250", "I300", "I310", "I350", "I355", "I500", "I510",
    "I550", "I555", "I990", "J001", "J005", "J100", "J150", "J801", "J900", "J930", "J932", "J990",
    "K001", "K030", "K100", "K200", "K210", "K300", "K310", "K315", "K990", "9001"};

namespace {
constexpr int BufferSize = 1 << 20;

int blockIndex(char block)
{
    switch (block) {
    case '0': return 0;
    case 'I': return 1;
    case 'J': return 2;
    case 'K': return 3;
    default: return 4;
    }
}

QString documentText(const QString& text)
{
    // Lines joined again with CR LF after every line, the last included.
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n');
    if (t.endsWith('\n'))
        t.chop(1);
    if (t.isEmpty())
        return QString();
    QString out;
    for (const QString& line : t.split('\n'))
        out += line + "\r\n";
    return out;
}
} // namespace

QString historyCode(const QString& code)
{
    return QString(code).replace('|', QStringLiteral("#39#39"));
}

RecordWriter::RecordWriter(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(sped::fileErrorText(path, m_file.errorString()));
    m_buffer.reserve(BufferSize + 4096);
}

RecordWriter::~RecordWriter()
{
    if (m_file.isOpen())
        m_file.close();
}

int RecordWriter::appendRecord(QByteArray& out, const QString& reg, std::initializer_list<QString> fields,
                               int documentField)
{
    const qsizetype start = out.size();
    out.append('|');
    appendEncoded(out, reg, TextKind::Field);
    out.append('|');
    int i = 0;
    for (const QString& f : fields) {
        if (i == documentField)
            appendEncoded(out, documentText(f), TextKind::Document);
        else
            appendEncoded(out, f, TextKind::Field);
        out.append('|');
        ++i;
    }
    out.append("\r\n", 2);
    return documentField >= 0 ? int(std::count(out.cbegin() + start, out.cend(), '\n')) : 1;
}

void RecordWriter::write(const QString& reg, std::initializer_list<QString> fields, int documentField)
{
    m_physicalLines += appendRecord(m_buffer, reg, fields, documentField);
    count(reg, 1);
    if (m_buffer.size() >= BufferSize)
        flush();
}

void RecordWriter::count(const QString& reg, int records)
{
    m_records[reg] += records;
    m_blocks[blockIndex(reg.isEmpty() ? '9' : char(reg.at(0).unicode()))] += records;
}

int RecordWriter::blockCount(char block) const
{
    return m_blocks[blockIndex(block)];
}

int RecordWriter::totalLines() const
{
    return m_blocks[0] + m_blocks[1] + m_blocks[2] + m_blocks[3] + m_blocks[4];
}

void RecordWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        throw db::Error(sped::fileErrorText(m_file.fileName(), m_file.errorString()));
    m_written += m_buffer.size();
    m_buffer.clear();
}

void RecordWriter::close()
{
    if (!m_file.isOpen())
        return;
    flush();
    if (!m_file.flush()) {
        m_file.close();
        throw db::Error(sped::fileErrorText(m_file.fileName(), m_file.errorString()));
    }
    m_file.close();
}

} // namespace ecd
