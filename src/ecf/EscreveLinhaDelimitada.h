#pragma once
// The delimited-row writer of the ECF generators and the text form of a field.
#include "sped/RecordWriter.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace db { class Query; }

namespace ecf {

// One row to write: its values in column order.
using Linha = QVector<QVariant>;

// A column holding this text ends the fields written when the field count is 0 or less; the
// columns behind it are working values of the generator.
inline constexpr const char* FimDeLinha = "#FIM#";

// Text form of a typed value: null -> empty; a date -> DDMMYYYY; a number -> decimal comma,
// no thousands separator, shortest form of at most 15 significant digits (1234.5 -> "1234,5",
// 10.0 -> "10"); a text as stored.
QString textoCampo(const QVariant& valor);
QString numeroSped(double valor);

// Leading and trailing blanks and control characters removed.
QString aparaTexto(const QString& texto);

// Writes one row as a line of the file, counted as a record of the type its first value names.
// `quantidade` >= 1 writes that many leading fields; 0 or less writes the fields up to the first
// one whose text is exactly "#FIM#". Line type 1 starts the line with the separator; line types 1
// and 9 trim every value (when the separator is not blank). The separator follows every value
// except the last one of a counted line of type 0. A "|" or a line break inside a value would
// break the file's layout: it is written as a blank. A record line ("|" and type 1) goes through
// the writer's record checks (the layout's record types and field counts).
void EscreveLinhaDelimitada(const Linha& valores, int quantidade, const QString& separador,
                            sped::RecordWriter& arquivo, int tipoLinha);
// The same for the current row of an open query.
void EscreveLinhaDelimitada(const db::Query& query, int quantidade, const QString& separador,
                            sped::RecordWriter& arquivo, int tipoLinha);

// The current row of a query as a Linha.
Linha linhaDaConsulta(const db::Query& query);

} // namespace ecf
