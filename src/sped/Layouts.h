#pragma once
// The SPED layouts the module knows, as data: for each book (ECD, ECF) and layout version, the
// calendar years it serves, whether this module generates it, and its record table: every record
// type the layout may hold, in the order of the 9900 lines of block 9, with its fields by name.
// An earlier layout is written as its differences from the next newer one (records it does not
// have, records whose fields differ), never as a copy.
//
// The generators write through a sped::RecordWriter bound to one layout: a record type the layout
// does not have, or a record with another number of fields than its table says, is refused there,
// so that a record can never be written without its 9900 line or with a shifted field.
// The closing window, the generator windows and the command line ask this registry which layouts
// can be generated.
#include "GenerationRun.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace sped {

struct RecordType {
    QString code;        // "I250"
    QStringList fields;  // the field names after REG, in file order

    // Position of a field after REG (0 for the first), -1 when the record has no such field.
    int fieldIndex(const QString& name) const { return int(fields.indexOf(name)); }
};

class Layout {
public:
    Layout(Book book, QString version, int firstYear, int lastYear, std::vector<RecordType> records);

    Book book() const { return m_book; }
    // As the file carries it: "9.00" (ECD, I010 COD_VER_LC), "0009" (ECF, 0000 COD_VER).
    const QString& version() const { return m_version; }
    int firstYear() const { return m_firstYear; }
    int lastYear() const { return m_lastYear; }  // 0: still in use
    // Whether this module writes books in this layout.
    bool generated() const { return m_generated; }

    // The record type, or null when the layout has none of that code.
    const RecordType* record(QStringView code) const;
    // Every record type, in the order of the 9900 lines.
    const std::vector<RecordType>& records() const { return m_records; }
    // The record's block: its first character ('0', 'I', 'J', ..., '9').
    static char blockOf(QStringView code) { return code.isEmpty() ? '9' : char(code.at(0).unicode()); }

    // An earlier layout: this one with the differences given.
    Layout earlier(QString version, int firstYear, int lastYear) const;
    Layout& without(std::initializer_list<const char*> codes);
    Layout& withFields(const char* code, QStringList fields);
    Layout& generatedHere(bool generated);

private:
    Book m_book;
    QString m_version;
    int m_firstYear = 0;
    int m_lastYear = 0;
    bool m_generated = false;
    std::vector<RecordType> m_records;
};

// Every layout of a book, newest first.
const std::vector<Layout>& layouts(Book book);
// The layout of a version text ("9.00", "0009"); null when the module does not know it.
const Layout* findLayout(Book book, const QString& version);
// The layout a version text names when this module generates it; null otherwise.
const Layout* generatedLayout(Book book, const QString& version);
// The versions this module generates, newest first ("9.00").
QStringList generatedVersions(Book book);

} // namespace sped
