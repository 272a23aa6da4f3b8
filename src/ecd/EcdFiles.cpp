#include "EcdFiles.h"

#include "platform/db/Error.h"
#include "sped/GenerationRun.h"

#include <QFile>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace ecd {

QString SubstituiMarcador(const QString& line, const QString& placeholder, const QString& value)
{
    const int at = line.indexOf(placeholder);
    if (at < 0)
        return line;
    return line.left(at) + value + line.mid(at + placeholder.size());
}

namespace {

// Writes the final file's bytes, counting lines, and puts the count into the placeholder of each
// target line as that line goes by.
class LineFiller {
public:
    LineFiller(QFile& out, std::map<int, std::pair<const char*, int>> targets) : m_out(out), m_targets(std::move(targets)) {}

    void put(const char* data, qint64 n)
    {
        while (n > 0) {
            if (m_targets.count(m_line)) {
                const char* nl = static_cast<const char*>(std::memchr(data, '\n', size_t(n)));
                const qint64 take = nl ? nl - data + 1 : n;
                m_pending.append(data, take);
                data += take;
                n -= take;
                if (nl)
                    endTargetLine();
                continue;
            }
            // Plain lines up to the next target line, written as they are.
            const char* p = data;
            qint64 left = n;
            while (left > 0 && !m_targets.count(m_line)) {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(left)));
                if (!nl) {
                    p += left;
                    left = 0;
                    break;
                }
                left -= nl + 1 - p;
                p = nl + 1;
                ++m_line;
            }
            write(data, p - data);
            n -= p - data;
            data = p;
        }
    }

    void finish()
    {
        if (!m_pending.isEmpty())
            endTargetLine();
        if (!m_out.flush())
            throw db::Error(sped::fileErrorText(m_out.fileName(), m_out.errorString()));
    }

private:
    void endTargetLine()
    {
        const auto& [placeholder, value] = m_targets.at(m_line);
        // Placeholders and values are ASCII, so the file's bytes can be worked on directly.
        const qsizetype at = m_pending.indexOf(placeholder);
        if (at >= 0)
            m_pending.replace(at, qsizetype(qstrlen(placeholder)), QByteArray::number(value));
        write(m_pending.constData(), m_pending.size());
        m_pending.clear();
        ++m_line;
    }
    void write(const char* data, qint64 n)
    {
        if (n > 0 && m_out.write(data, n) != n)
            throw db::Error(sped::fileErrorText(m_out.fileName(), m_out.errorString()));
    }

    QFile& m_out;
    std::map<int, std::pair<const char*, int>> m_targets;
    QByteArray m_pending;
    int m_line = 1;
};

using Targets = std::map<int, std::pair<const char*, int>>;

// Writes `to` from the pieces of `from` (the whole of it when there are none), filling the target
// lines' placeholders.
void assemble(const QString& from, const QString& to, const Targets& targets, const std::vector<FilePiece>& pieces)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw db::Error(QString::fromUtf8("Não foi possível ler o arquivo \"%1\": %2").arg(from, in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(sped::fileErrorText(to, out.errorString()));
    LineFiller filler(out, targets);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    auto copy = [&](qint64 offset, qint64 length) {
        if (!in.seek(offset))
            throw db::Error(QString::fromUtf8("Não foi possível ler o arquivo \"%1\": %2").arg(from, in.errorString()));
        while (length != 0) {
            const qint64 want = length < 0 ? buffer.size() : std::min<qint64>(length, buffer.size());
            const qint64 got = in.read(buffer.data(), want);
            if (got < 0)
                throw db::Error(QString::fromUtf8("Não foi possível ler o arquivo \"%1\": %2").arg(from, in.errorString()));
            if (got == 0) {
                if (length > 0)
                    throw db::Error(QString("Fim inesperado do arquivo \"%1\".").arg(from));
                break;
            }
            filler.put(buffer.constData(), got);
            if (length > 0)
                length -= got;
        }
    };
    if (pieces.empty())
        copy(0, -1);
    for (const FilePiece& p : pieces) {
        if (p.literal)
            filler.put(p.bytes.constData(), p.bytes.size());
        else
            copy(p.offset, p.length);
    }
    filler.finish();
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw db::Error(sped::fileErrorText(to, out.errorString()));
}

// One rename replaces a file: it is either the old one or the complete new one.
void replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    if (ec)
        throw db::Error(QString::fromLocal8Bit(ec.message().c_str()));
}

} // namespace

void SubstituiTotalizadores(const FileNames& files, int valorI030, int valorJ900, int posI990, int posJ900,
                            int posI030, int valorI990, int qtd9900, const std::vector<FilePiece>& pieces)
{
    try {
        const Targets targets = {{posI030, {"QTD_LIN_I030", valorI030}},
                                 {posJ900, {"QTD_LIN_J900", valorJ900}},
                                 {posI990, {"QTD_LIN_I990", valorI990}}};
        assemble(files.working, files.stamped, targets, pieces);
    } catch (const db::Error& e) {
        QFile::remove(files.stamped);
        // The working file is kept for the counts to be put in by hand: its records go in their
        // final order first, so that only the counts are missing.
        if (!pieces.empty()) {
            const QString ordered = files.working + ".ordem";
            try {
                assemble(files.working, ordered, {}, pieces);
                replaceFile(ordered, files.working);
            } catch (const db::Error&) {
                QFile::remove(ordered);
            }
        }
        // The cause first, then what the user can do about it.
        throw db::Error(e.message() + "\r"
                        + QString("Erro ao Substituir totalizadores do arquivo, devido ao tamanho do mesmo. \r"
                                  "Substitua manualmente as palavras \"QTD_LIN_I030\"  por %1\r"
                                  ", \"QTD_LIN_J900\" por %2\r"
                                  ", \"QTD_LIN_I990\" por %3\r"
                                  ", \"QTD_LIN_9900\" por %4")
                              .arg(valorI030)
                              .arg(valorJ900)
                              .arg(valorI990)
                              .arg(qtd9900));
    }
}

} // namespace ecd
