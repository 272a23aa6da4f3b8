#pragma once
// The output text file of a SPED generator: ISO-8859-1, every line ended by CR LF, in the one
// encoding of the ECD files (ecd::encodeLatin1: dashes, curly quotes, the ellipsis and no-break
// spaces by their equivalents, any other character outside it as "?"). The file is written under
// a temporary name in the target's folder and takes the target's name only on confirma(); a run
// that stops before that leaves an earlier file of the same name untouched.
#include <QSaveFile>
#include <QString>
#include <memory>

namespace ecf {

class ArquivoSped {
public:
    // Opens the temporary file beside `caminho`; throws db::Error when it cannot be created.
    explicit ArquivoSped(const QString& caminho);
    ~ArquivoSped();
    ArquivoSped(const ArquivoSped&) = delete;
    ArquivoSped& operator=(const ArquivoSped&) = delete;

    // Appends text to the current line / ends the current line with CR LF.
    void escreve(const QString& texto);
    void terminaLinha();
    void escreveLinha(const QString& linha) { escreve(linha); terminaLinha(); }

    // Replaces the target by the complete file. Throws db::Error when that fails.
    void confirma();

    const QString& caminho() const { return m_caminho; }

    // The file's bytes of a text (ecd::encodeLatin1).
    static QByteArray codifica(const QString& texto);

private:
    void grava(const QByteArray& bytes);
    [[noreturn]] void falha();

    QString m_caminho;
    std::unique_ptr<QSaveFile> m_arquivo;
    QByteArray m_buffer;
};

} // namespace ecf
