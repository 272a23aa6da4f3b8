// The delimited-row writer, the output file and the line counters of the ECF files.
#include "ecf/ArquivoSped.h"
#include "ecf/Contadores.h"
#include "ecf/EscreveLinhaDelimitada.h"
#include "platform/db/Error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ecf;

namespace {
QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// The bytes one call of the writer produces.
QByteArray linhaEscrita(const Linha& l, int quantidade, int tipo, const QString& sep = "|")
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("l.txt");
    {
        ArquivoSped a(caminho);
        EscreveLinhaDelimitada(l, quantidade, sep, a, tipo);
        a.confirma();
    }
    return conteudo(caminho);
}
} // namespace

TEST(EscreveLinhaDelimitada, FieldsTrimmingSentinelAndSeparators)
{
    struct Caso {
        const char* nome;
        Linha linha;
        int quantidade;
        int tipo;
        QByteArray esperado;
    };
    const Caso casos[] = {
        {"sentinel ends the fields", {"0001", 1, "#FIM#", "behind"}, 0, 1, "|0001|1|\r\n"},
        {"blank becomes empty, inner blanks stay", {"X", " ", "  a  b ", "\t\r"}, 0, 1, "|X||a  b||\r\n"},
        {"null number is empty", {"X", QVariant(QMetaType(QMetaType::Double)), 7}, 0, 1, "|X||7|\r\n"},
        {"decimal comma, no thousands, no trailing zeros", {"X", 1234.5, 1234567.0, 10.0, 0.1 + 0.2, -0.01}, 0, 1,
         "|X|1234,5|1234567|10|0,3|-0,01|\r\n"},
        {"dates as DDMMYYYY", {"X", QDate(2022, 1, 31), QDateTime(QDate(2022, 12, 1), QTime(13, 5))}, 0, 1,
         "|X|31012022|01122022|\r\n"},
        {"counted line stops at the count", {"A", "B", "C"}, 2, 1, "|A|B|\r\n"},
        {"type 0 counted: no leading and no trailing separator, no trimming", {"A", " B "}, 2, 0, "A| B \r\n"},
        {"type 0 to the sentinel keeps the trailing separator", {"A", "B", "#FIM#"}, 0, 0, "A|B|\r\n"},
        {"type 9 trims without a leading separator", {" A ", "B"}, 0, 9, "A|B|\r\n"},
        {"a pipe or a line break inside a value becomes a blank", {"X", "a|b", "c|", "d\r\ne"}, 0, 1,
         "|X|a b|c|d  e|\r\n"},
        {"sentinel compared before trimming", {"X", " #FIM# ", "Y"}, 0, 1, "|X|#FIM#|Y|\r\n"},
        {"characters outside ISO-8859-1 become ?", {"X", QString::fromUtf8("Ação Ω €")}, 0, 1,
         QByteArray("|X|A\xe7\xe3o ? ?|\r\n")},
        {"dashes, curly quotes, ellipsis and no-break space by their equivalents",
         {"X", QString::fromUtf8("PRONAC – despesa — “operacional” ‘x’…") + QChar(0x00A0) + "y"}, 0, 1,
         "|X|PRONAC - despesa - \"operacional\" 'x'... y|\r\n"},
        {"control characters inside a value become blanks",
         {"X", QString("a\tb") + QChar(0) + "c" + QChar(0x1B) + QChar(0x7F) + "d"}, 0, 1, "|X|a b c  d|\r\n"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(linhaEscrita(c.linha, c.quantidade, c.tipo), c.esperado) << c.nome;
    // A blank separator turns trimming off.
    EXPECT_EQ(linhaEscrita({" A ", "B"}, 0, 1, " "), QByteArray("  A  B \r\n"));
}

TEST(ArquivoSped, AnUnfinishedFileNeverReplacesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("ECF.txt");
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior\r\n");
    }
    {
        ArquivoSped a(caminho);
        a.escreveLinha("|0000|novo|");
        // destroyed without confirma(): a failed run
    }
    EXPECT_EQ(conteudo(caminho), QByteArray("anterior\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ECF.txt"}) << "no temporary file left behind";

    {
        ArquivoSped a(caminho);
        a.escreveLinha("|0000|novo|");
        a.confirma();
    }
    EXPECT_EQ(conteudo(caminho), QByteArray("|0000|novo|\r\n"));
}

TEST(ArquivoSped, AFolderThatDoesNotExistIsAnInputOutputError)
{
    QTemporaryDir dir;
    try {
        ArquivoSped a(dir.filePath("nao/existe/ECF.txt"));
        FAIL() << "expected an error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("ECF.txt")) << e.message().toStdString();
    }
}

TEST(Contadores, BlockClosingRecordsAndBlock9CountEveryLine)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("c.txt");
    Contadores c;
    {
        ArquivoSped a(caminho);
        auto linha = [&](const QString& reg) {
            EscreveLinhaDelimitada({reg, 1}, 0, "|", a, 1);
            c.conta(reg);
        };
        linha("0000");
        linha("0001");
        c.fechaBloco("0990", a);
        // Block M is written elsewhere and reports its counts.
        a.escreveLinha("|M001|1|");
        a.escreveLinha("|M990|2|");
        c.soma({{"M001", 1}, {"M990", 1}});
        linha("V001");
        c.fechaBloco("V990", a);
        c.escreveBloco9(a);
        a.confirma();
    }
    const QByteArray esperado =
        "|0000|1|\r\n|0001|1|\r\n|0990|3|\r\n|M001|1|\r\n|M990|2|\r\n|V001|1|\r\n|V990|2|\r\n"
        "|9001|0|\r\n"
        "|9900|0000|1|||\r\n|9900|0001|1|||\r\n|9900|0990|1|||\r\n|9900|M001|1|||\r\n|9900|M990|1|||\r\n"
        "|9900|V001|1|||\r\n|9900|V990|1|||\r\n|9900|9001|1|||\r\n|9900|9900|11|||\r\n|9900|9990|1|||\r\n"
        "|9900|9999|1|||\r\n"
        "|9990|14|\r\n|9999|21|\r\n";
    EXPECT_EQ(conteudo(caminho), esperado);
    EXPECT_EQ(c.total(), 21);
}
