// The delimited-row writer of the ECF files on the shared SPED record writer: fields, block
// closing records and block 9 from the writer's counters, the layout's record checks.
#include "ecf/EscreveLinhaDelimitada.h"
#include "platform/db/Error.h"
#include "sped/Layouts.h"
#include "sped/RecordWriter.h"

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
        sped::RecordWriter a(caminho);
        EscreveLinhaDelimitada(l, quantidade, sep, a, tipo);
        a.close();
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

TEST(RecordWriter, AFolderThatDoesNotExistIsAnInputOutputError)
{
    QTemporaryDir dir;
    try {
        sped::RecordWriter a(dir.filePath("nao/existe/ECF.txt"));
        FAIL() << "expected an error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("ECF.txt")) << e.message().toStdString();
    }
}

namespace {
// A small layout of the ECF's shape: one-field records and a 9900 of four fields.
const sped::Layout& pequeno()
{
    static const sped::Layout l(sped::Book::ECF, "T", 0, 0,
                                {{"0000", {"A"}}, {"0001", {"IND_DAD"}}, {"0990", {"QTD_LIN"}}, {"M001", {"IND_DAD"}},
                                 {"M990", {"QTD_LIN"}}, {"V001", {"IND_DAD"}}, {"V990", {"QTD_LIN"}},
                                 {"9001", {"IND_DAD"}}, {"9900", {"REG_BLC", "QTD_REG_BLC", "VERSAO", "ID_TAB_DIN"}},
                                 {"9990", {"QTD_LIN"}}, {"9999", {"QTD_LIN"}}});
    return l;
}
} // namespace

TEST(RecordWriter, BlockClosingRecordsAndBlock9CountEveryLine)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("c.txt");
    int total = 0;
    {
        sped::RecordWriter a(caminho, &pequeno());
        auto linha = [&](const QString& reg) { EscreveLinhaDelimitada({reg, 1}, 0, "|", a, 1); };
        linha("0000");
        linha("0001");
        a.closeBlock("0990");
        // Block M writes its own closing record from its own count.
        a.write("M001", {"1"});
        a.write("M990", {"2"});
        linha("V001");
        a.closeBlock("V990");
        a.writeBlock9();
        a.close();
        total = a.totalLines();
    }
    // The 9900 lines follow the layout's order, not the order of writing.
    const QByteArray esperado =
        "|0000|1|\r\n|0001|1|\r\n|0990|3|\r\n|M001|1|\r\n|M990|2|\r\n|V001|1|\r\n|V990|2|\r\n"
        "|9001|0|\r\n"
        "|9900|0000|1|||\r\n|9900|0001|1|||\r\n|9900|0990|1|||\r\n|9900|M001|1|||\r\n|9900|M990|1|||\r\n"
        "|9900|V001|1|||\r\n|9900|V990|1|||\r\n|9900|9001|1|||\r\n|9900|9900|11|||\r\n|9900|9990|1|||\r\n"
        "|9900|9999|1|||\r\n"
        "|9990|14|\r\n|9999|21|\r\n";
    EXPECT_EQ(conteudo(caminho), esperado);
    EXPECT_EQ(total, 21);
}

TEST(RecordWriter, ALayoutRefusesUnknownRecordsAndShiftedFields)
{
    QTemporaryDir dir;
    sped::RecordWriter a(dir.filePath("r.txt"), &pequeno());
    struct Caso {
        const char* nome;
        Linha linha;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"a record the layout does not have", {"K155", "x"}, "O registro K155 não faz parte do leiaute T do ECF."},
        {"one field too many", {"0001", "0", "a mais"}, "O registro 0001 do leiaute T tem 1 campos além de REG; foram dados 2."},
        {"one field too few", {"0000"}, "O registro 0000 do leiaute T tem 1 campos além de REG; foram dados 0."},
    };
    for (const Caso& c : casos) {
        try {
            EscreveLinhaDelimitada(c.linha, 0, "|", a, 1);
            ADD_FAILURE() << c.nome << ": written";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem)) << c.nome;
        }
    }
    EXPECT_EQ(a.totalLines(), 0) << "nothing refused is counted";
}
