#pragma once
// Writes the records of an ECD file: "|REG|field|...|" and CR LF per record, in the file's
// encoding (Format.h), counting the lines per record type and per block, and the physical line
// numbers that the closing placeholders need.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <initializer_list>

namespace ecd {

// A standard history code as I075 (COD_HIST) and I250 (COD_HIST_PAD) both write it, so that
// an item points to its history line: every "|" becomes the six characters "#39#39".
QString historyCode(const QString& code);

// The record types of a layout 9.00 file in the order of the 9900 lines.
extern const char* const RecordTypes90[46];

class RecordWriter {
public:
    // Creates (or truncates) the file; db::Error when it cannot.
    explicit RecordWriter(const QString& path);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // One record. Field texts arrive formatted (Format.h); the writer turns "|" and line breaks
    // inside them into spaces. The field at `documentField` keeps its line breaks (the J801 term of
    // verification), normalised to CR LF; the record still counts as one line.
    void write(const QString& reg, std::initializer_list<QString> fields, int documentField = -1);

    // The same record appended to `out`; returns its physical lines.
    static int appendRecord(QByteArray& out, const QString& reg, std::initializer_list<QString> fields,
                            int documentField = -1);
    // Counts records of one type that are put into the final file by other means (one line each).
    void count(const QString& reg, int records);

    // Physical line number (from 1) that the next record will start on.
    int nextLine() const { return m_physicalLines + 1; }
    // Byte offset in the file at which the next record will start.
    qint64 nextOffset() const { return m_written + m_buffer.size(); }
    int recordCount(const QString& reg) const { return m_records.value(reg); }
    // Block counters: '0', 'I', 'J', 'K' or '9'.
    int blockCount(char block) const;
    int totalLines() const;

    // Flushes and closes; db::Error on a write failure.
    void close();
    QString path() const { return m_file.fileName(); }

private:
    void flush();

    QFile m_file;
    QByteArray m_buffer;
    QHash<QString, int> m_records;
    int m_blocks[5] = {0, 0, 0, 0, 0};
    int m_physicalLines = 0;
    qint64 m_written = 0;
};

} // namespace ecd
