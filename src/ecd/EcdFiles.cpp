#include "EcdFiles.h"

#include "platform/db/Error.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace ecd {

FileNames FileNames::forFile(const QString& finalName, const QDateTime& now)
{
    FileNames f;
    f.finalName = finalName;
    const int txt = finalName.indexOf(".txt");
    f.working = txt >= 0 ? QString(finalName).replace(txt, 4, "_BKP.txt") : finalName + "_BKP.txt";
    const int bkp = f.working.lastIndexOf("_BKP.txt", -1, Qt::CaseInsensitive);
    f.stamped = QString(f.working).replace(bkp, 8, now.toString("ddMMyyyyHHmm") + ".txt");
    return f;
}

QString SubstituiMarcador(const QString& line, const QString& placeholder, const QString& value)
{
    const int at = line.indexOf(placeholder);
    if (at < 0)
        return line;
    return line.left(at) + value + line.mid(at + placeholder.size());
}

namespace {

QByteArray replaceIn(const QByteArray& line, const char* placeholder, int value)
{
    // Placeholders and values are ASCII, so the file's bytes can be worked on directly.
    const int at = line.indexOf(placeholder);
    if (at < 0)
        return line;
    return line.left(at) + QByteArray::number(value) + line.mid(at + int(qstrlen(placeholder)));
}

void rewrite(const FileNames& files, int valorI030, int valorJ900, int posI990, int posJ900, int posI030,
             int valorI990)
{
    QFile in(files.working);
    if (!in.open(QIODevice::ReadOnly))
        throw db::Error(in.errorString());
    QFile out(files.stamped);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(out.errorString());
    int pos = 0;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.isEmpty() && in.error() != QFileDevice::NoError)
            throw db::Error(in.errorString());
        ++pos;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (pos == posI030)
            line = replaceIn(line, "QTD_LIN_I030", valorI030);
        if (pos == posJ900)
            line = replaceIn(line, "QTD_LIN_J900", valorJ900);
        if (pos == posI990)
            line = replaceIn(line, "QTD_LIN_I990", valorI990);
        line.append("\r\n", 2);
        if (out.write(line) != line.size())
            throw db::Error(out.errorString());
    }
    if (!out.flush())
        throw db::Error(out.errorString());
    out.close();
    in.close();
    std::error_code ec;
    // One rename replaces the final file: it is either the old one or the complete new one.
    std::filesystem::rename(files.stamped.toStdString(), files.finalName.toStdString(), ec);
    if (ec)
        throw db::Error(QString::fromLocal8Bit(ec.message().c_str()));
}

} // namespace

void SubstituiTotalizadores(const FileNames& files, int valorI030, int valorJ900, int posI990, int posJ900,
                            int posI030, int valorI990, int qtd9900)
{
    try {
        rewrite(files, valorI030, valorJ900, posI990, posJ900, posI030, valorI990);
    } catch (const db::Error&) {
        QFile::remove(files.stamped);
        throw db::Error(QString("Erro ao Substituir totalizadores do arquivo, devido ao tamanho do mesmo. \r"
                                "Substitua manualmente as palavras \"QTD_LIN_I030\"  por %1\r"
                                ", \"QTD_LIN_J900\" por %2\r"
                                ", \"QTD_LIN_I990\" por %3\r"
                                ", \"QTD_LIN_9900\" por %4")
                            .arg(valorI030)
                            .arg(valorJ900)
                            .arg(valorI990)
                            .arg(qtd9900));
    }
    QFile::remove(files.working);
}

} // namespace ecd
