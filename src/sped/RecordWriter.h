#pragma once
// Writes the records of a SPED file (ECD or ECF): "|REG|field|...|" and CR LF per record, in the
// files' encoding (Format.h), counting the lines per record type and per block, and the physical
// line numbers that the line-count placeholders need. Block closing records and block 9 are built
// from those counters.
//
// A writer bound to a layout (Layouts.h) refuses a record type the layout does not have and a
// record whose number of fields differs from the layout's table, and writes the 9900 lines in the
// layout's order; so no record can reach the file without its 9900 line or with a shifted field.
#include "Layouts.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace sped {

// Field values by name, for a record whose fields differ between layouts: a writer bound to a
// layout takes the fields of the layout's table in its order (names the layout lacks are left out).
class FieldValues {
public:
    FieldValues() = default;
    FieldValues(std::initializer_list<std::pair<const char*, QString>> values);
    // Sets (or replaces) a field's value.
    FieldValues& set(const QString& name, const QString& value);
    // The value of a field, null when none was given.
    const QString* find(QStringView name) const;
    const std::vector<std::pair<QString, QString>>& values() const { return m_values; }

private:
    std::vector<std::pair<QString, QString>> m_values;
};

class RecordWriter {
public:
    // Creates (or truncates) the file; db::Error when it cannot. Without a layout (tests, tools)
    // nothing is checked and block 9 lists the record types in the order they were first written.
    explicit RecordWriter(const QString& path, const Layout* layout = nullptr);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    const Layout* layout() const { return m_layout; }

    // One record. Field texts arrive formatted (Format.h); the writer turns "|" and every control
    // character inside them into spaces. The field at `documentField` keeps its line breaks (the
    // ECD's J801 term of verification), normalised to CR LF; the record still counts as one line.
    void write(const QString& reg, std::initializer_list<QString> fields, int documentField = -1);
    void write(const QString& reg, const QStringList& fields);
    // A record by field names: the layout's fields in its order; db::Error when the layout has a
    // field no value was given for. Without a layout, the values in the order given.
    void write(const QString& reg, const FieldValues& values);
    // Whether the layout has the record type (always, without a layout).
    bool has(const QString& reg) const { return !m_layout || m_layout->record(reg) != nullptr; }
    // A line put together by the caller (its own delimiters), counted as one record of `reg`.
    void writeLine(const QString& reg, const QString& line);

    // The record appended to `out` without counting it; returns its physical lines.
    static int appendRecord(QByteArray& out, const QString& reg, std::initializer_list<QString> fields,
                            int documentField = -1);
    // Counts records of one type that reach the final file by other means (one line each).
    void count(const QString& reg, int records);

    // The closing record of a block ("0990", "I990", ...): the block's lines, itself included.
    void closeBlock(const QString& reg);
    // Block 9: 9001, one 9900 line per record type written (then 9900, 9990 and 9999 themselves),
    // 9990 and 9999.
    void writeBlock9();

    // Physical line number (from 1) that the next record will start on.
    int nextLine() const { return m_physicalLines + 1; }
    // Byte offset in the file at which the next record will start.
    qint64 nextOffset() const { return m_written + m_buffer.size(); }
    int recordCount(const QString& reg) const;
    // Lines of a block: '0', 'I', 'J', 'K', ..., '9'.
    int blockCount(char block) const { return m_blocks[uchar(block) & 0x7f]; }
    int totalLines() const { return m_total; }

    // Flushes and closes; db::Error on a write failure.
    void close();
    QString path() const { return m_file.fileName(); }

private:
    int slotOf(const QString& reg, int fields);
    void counted(int slot, const QString& reg, int records);
    void flushIfFull();
    void flush();

    QFile m_file;
    const Layout* m_layout = nullptr;
    QByteArray m_buffer;
    QHash<QString, int> m_slots;        // record type -> counter
    std::vector<int> m_counts;
    QStringList m_order;                // record types by counter, for a writer without a layout
    int m_blocks[128] = {};
    int m_total = 0;
    int m_physicalLines = 0;
    qint64 m_written = 0;
};

} // namespace sped
