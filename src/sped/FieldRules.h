#pragma once
// What the layout manuals say about each field and record beyond its name and place, for the
// file checker: the field's type (text, whole number, number with decimals, date), its size, its
// decimals, whether it must be filled, its closed list of values; and for a record, the record it
// hangs under and whether it may occur only once in a file.
//
// The record table itself (which records, which fields, in which order) stays in the layout
// registry (Layouts.h); these facts are keyed by book, layout version, record code and field name.
// A layout without facts of its own for a record or field takes those of the nearest newer layout
// that has them, as the registry writes an earlier layout as its differences from the newer one.
#include "Layouts.h"

#include <QString>
#include <QStringList>

namespace sped {

enum class FieldType {
    Text,     // C: any text of the file's encoding
    Integer,  // N without decimals: digits only
    Number,   // N with decimals: digits, a decimal comma, at most `decimals` decimal digits
    Date,     // N(8) DDMMYYYY
};

struct FieldRule {
    FieldType type = FieldType::Text;
    int size = 0;             // at most this many characters (digits for numbers); 0: no limit
    bool exactSize = false;   // exactly `size` characters when filled
    int decimals = 0;         // Number: at most this many decimal digits
    bool required = false;    // the field must be filled
    bool signedValue = false; // Number: a leading "-" is allowed
    QStringList values;       // a closed list of values; empty: any
};

struct RecordRule {
    QString parent;           // the record it hangs under; empty for 0000 and 9999
    bool oncePerFile = false; // at most one in a file
};

// The facts of a field; null when the manuals' table gives nothing beyond a text field.
const FieldRule* fieldRule(Book book, const QString& version, const QString& record, const QString& field);
// The facts of a record; null for a record this table does not know.
const RecordRule* recordRule(Book book, const QString& version, const QString& record);

} // namespace sped
