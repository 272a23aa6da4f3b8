#include "RecordWriter.h"

#include "Format.h"
#include "GenerationRun.h"
#include "platform/db/Error.h"

#include <algorithm>

namespace sped {

namespace {
constexpr int BufferSize = 1 << 20;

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

bool isBlock9Own(const QString& reg)
{
    return reg == QLatin1String("9900") || reg == QLatin1String("9990") || reg == QLatin1String("9999");
}
} // namespace

RecordWriter::RecordWriter(const QString& path, const Layout* layout) : m_file(path), m_layout(layout)
{
    if (m_layout) {
        for (const RecordType& r : m_layout->records()) {
            m_slots.insert(r.code, int(m_counts.size()));
            m_counts.push_back(0);
            m_order << r.code;
        }
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(fileErrorText(path, m_file.errorString()));
    m_buffer.reserve(BufferSize + 4096);
}

RecordWriter::~RecordWriter()
{
    if (m_file.isOpen())
        m_file.close();
}

int RecordWriter::slotOf(const QString& reg, int fields)
{
    const auto it = m_slots.constFind(reg);
    if (it != m_slots.constEnd()) {
        if (m_layout && fields >= 0) {
            const RecordType& type = m_layout->records()[size_t(*it)];
            if (fields != type.fields.size())
                throw db::Error(QString("O registro %1 do leiaute %2 tem %3 campos além de REG; foram dados %4.")
                                    .arg(reg, m_layout->version())
                                    .arg(type.fields.size())
                                    .arg(fields));
        }
        return *it;
    }
    if (m_layout)
        throw db::Error(QString("O registro %1 não faz parte do leiaute %2 do %3.")
                            .arg(reg, m_layout->version(), bookName(m_layout->book())));
    const int slot = int(m_counts.size());
    m_slots.insert(reg, slot);
    m_counts.push_back(0);
    m_order << reg;
    return slot;
}

void RecordWriter::counted(int slot, const QString& reg, int records)
{
    m_counts[size_t(slot)] += records;
    m_blocks[uchar(Layout::blockOf(reg)) & 0x7f] += records;
    m_total += records;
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
    const int slot = slotOf(reg, int(fields.size()));
    m_physicalLines += appendRecord(m_buffer, reg, fields, documentField);
    counted(slot, reg, 1);
    flushIfFull();
}

FieldValues::FieldValues(std::initializer_list<std::pair<const char*, QString>> values)
{
    m_values.reserve(values.size());
    for (const auto& [name, value] : values)
        m_values.emplace_back(QString::fromLatin1(name), value);
}

FieldValues& FieldValues::set(const QString& name, const QString& value)
{
    for (auto& [n, v] : m_values)
        if (n == name) {
            v = value;
            return *this;
        }
    m_values.emplace_back(name, value);
    return *this;
}

const QString* FieldValues::find(QStringView name) const
{
    for (const auto& [n, v] : m_values)
        if (n == name)
            return &v;
    return nullptr;
}

void RecordWriter::write(const QString& reg, const FieldValues& values)
{
    QStringList fields;
    const RecordType* type = m_layout ? m_layout->record(reg) : nullptr;
    if (!type) {
        if (m_layout)
            slotOf(reg, -1);  // refuses the record type
        for (const auto& [name, value] : values.values())
            fields << value;
    } else {
        for (const QString& name : type->fields) {
            const QString* v = values.find(name);
            if (!v)
                throw db::Error(QString("O campo %1 do registro %2 do leiaute %3 não tem valor.")
                                    .arg(name, reg, m_layout->version()));
            fields << *v;
        }
    }
    write(reg, fields);
}

void RecordWriter::write(const QString& reg, const QStringList& fields)
{
    const int slot = slotOf(reg, int(fields.size()));
    m_buffer.append('|');
    appendEncoded(m_buffer, reg, TextKind::Field);
    m_buffer.append('|');
    for (const QString& f : fields) {
        appendEncoded(m_buffer, f, TextKind::Field);
        m_buffer.append('|');
    }
    m_buffer.append("\r\n", 2);
    ++m_physicalLines;
    counted(slot, reg, 1);
    flushIfFull();
}

void RecordWriter::writeLine(const QString& reg, const QString& line)
{
    const int slot = slotOf(reg, -1);
    appendEncoded(m_buffer, line, TextKind::Plain);
    m_buffer.append("\r\n", 2);
    ++m_physicalLines;
    counted(slot, reg, 1);
    flushIfFull();
}

void RecordWriter::count(const QString& reg, int records)
{
    counted(slotOf(reg, -1), reg, records);
}

int RecordWriter::recordCount(const QString& reg) const
{
    const auto it = m_slots.constFind(reg);
    return it == m_slots.constEnd() ? 0 : m_counts[size_t(*it)];
}

void RecordWriter::closeBlock(const QString& reg)
{
    write(reg, {QString::number(blockCount(Layout::blockOf(reg)) + 1)});
}

void RecordWriter::writeBlock9()
{
    write("9001", {"0"});
    QStringList present;
    for (const QString& reg : m_order)
        if (!isBlock9Own(reg) && recordCount(reg) > 0)
            present << reg;
    // 9001 is already counted; the 9900 lines count themselves as they are written.
    const RecordType* type9900 = m_layout ? m_layout->record(u"9900") : nullptr;
    const int blanks = type9900 ? int(type9900->fields.size()) - 2 : 0;
    auto line9900 = [&](const QString& reg, int count) {
        QStringList fields = {reg, QString::number(count)};
        for (int i = 0; i < blanks; ++i)
            fields << QString();
        write("9900", fields);
    };
    for (const QString& reg : present)
        line9900(reg, recordCount(reg));
    line9900("9900", int(present.size()) + 3);
    line9900("9990", 1);
    line9900("9999", 1);
    write("9990", {QString::number(blockCount('9') + 2)});
    write("9999", {QString::number(totalLines() + 1)});
}

void RecordWriter::flushIfFull()
{
    if (m_buffer.size() >= BufferSize)
        flush();
}

void RecordWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        throw db::Error(fileErrorText(m_file.fileName(), m_file.errorString()));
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
        throw db::Error(fileErrorText(m_file.fileName(), m_file.errorString()));
    }
    m_file.close();
}

} // namespace sped
