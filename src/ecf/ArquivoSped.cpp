#include "ArquivoSped.h"

#include "ecd/Format.h"
#include "platform/db/Error.h"
#include "sped/GenerationRun.h"

#include <QFileInfo>

namespace ecf {

namespace {
constexpr qsizetype TamanhoBuffer = 1 << 16;
}

ArquivoSped::ArquivoSped(const QString& caminho)
    : m_caminho(caminho), m_arquivo(std::make_unique<QSaveFile>(caminho))
{
    // The temporary file is a sibling of the target, so the final rename stays on one file system.
    m_arquivo->setDirectWriteFallback(false);
    if (!m_arquivo->open(QIODevice::WriteOnly))
        falha();
    m_buffer.reserve(TamanhoBuffer + 1024);
}

ArquivoSped::~ArquivoSped()
{
    if (m_arquivo && m_arquivo->isOpen())
        m_arquivo->cancelWriting();
}

QByteArray ArquivoSped::codifica(const QString& texto)
{
    return ecd::encodeLatin1(texto);
}

void ArquivoSped::escreve(const QString& texto)
{
    m_buffer += codifica(texto);
}

void ArquivoSped::terminaLinha()
{
    m_buffer += "\r\n";
    if (m_buffer.size() >= TamanhoBuffer) {
        grava(m_buffer);
        m_buffer.clear();
    }
}

void ArquivoSped::grava(const QByteArray& bytes)
{
    if (m_arquivo->write(bytes) != bytes.size())
        falha();
}

void ArquivoSped::confirma()
{
    if (!m_buffer.isEmpty()) {
        grava(m_buffer);
        m_buffer.clear();
    }
    if (!m_arquivo->commit())
        falha();
}

void ArquivoSped::falha()
{
    const QString motivo = m_arquivo->errorString();
    if (m_arquivo->isOpen())
        m_arquivo->cancelWriting();
    throw db::Error(sped::fileErrorText(QFileInfo(m_caminho).absoluteFilePath(), motivo));
}

} // namespace ecf
