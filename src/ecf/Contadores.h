#pragma once
// Line counters of an ECF file: the whole file, the current block, each record type and block 9;
// and the lines of block 9 built from them.
#include "ArquivoSped.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace ecf {

class Contadores {
public:
    // Record types of layout 0009 in the order of the 9900 lines.
    static const QStringList& ordemRegistros();

    // One line of record type `registro` was written.
    void conta(const QString& registro);
    // Lines written elsewhere (block M) added to the file's total and to their record types.
    void soma(const QHash<QString, int>& porRegistro);

    // Writes the block's closing record ("|0990|n|") counting itself, then starts a new block.
    void fechaBloco(const QString& registro990, ArquivoSped& arquivo);

    // Block 9: 9001, one 9900 per record type written (then 9900, 9990, 9999), 9990 and 9999.
    void escreveBloco9(ArquivoSped& arquivo);

    int total() const { return m_total; }
    int bloco() const { return m_bloco; }
    int registro(const QString& r) const { return m_porRegistro.value(r); }
    const QHash<QString, int>& porRegistro() const { return m_porRegistro; }

private:
    int m_total = 0;
    int m_bloco = 0;
    int m_bloco9 = 0;
    QHash<QString, int> m_porRegistro;
};

} // namespace ecf
