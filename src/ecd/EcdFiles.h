#pragma once
// The three files of an ECD generation, all in the output's folder:
//  - the working file, written record by record;
//  - the complete file, the working file rewritten with the line counts filled in;
//  - the final file, which the complete file replaces in one rename once the closing stored it.
// The working and complete files have names unique to the run (sped::GenerationRun).
#include <QByteArray>
#include <QString>
#include <vector>

namespace ecd {

struct FileNames {
    QString finalName;
    QString working;
    QString stamped;  // the complete file
};

// The line with the first occurrence of the placeholder replaced by the value; unchanged when the
// placeholder does not occur.
QString SubstituiMarcador(const QString& line, const QString& placeholder, const QString& value);

// A piece of the final file: a byte range of the working file, or bytes of its own.
struct FilePiece {
    qint64 offset = 0;
    qint64 length = 0;
    bool literal = false;
    QByteArray bytes;
    static FilePiece range(qint64 offset, qint64 length) { return {offset, length, false, {}}; }
    static FilePiece text(QByteArray bytes) { return {0, 0, true, std::move(bytes)}; }
};

// Rewrites the working file into the complete file with "QTD_LIN_I030" (at line posI030),
// "QTD_LIN_J900" (at posJ900) and "QTD_LIN_I990" (at posI990) replaced by their values. Positions
// are lines of the complete file, from 1. The complete file is the working file as it stands, or,
// when `pieces` are given, those pieces in their order (the generator puts records written out of
// order in place this way). On failure the complete file is removed, the working file is left in
// its final order, and db::Error gives the cause and then which counts to put in by hand
// (qtd9900: the 9900 lines).
void SubstituiTotalizadores(const FileNames& files, int valorI030, int valorJ900, int posI990, int posJ900,
                            int posI030, int valorI990, int qtd9900, const std::vector<FilePiece>& pieces = {});

} // namespace ecd
