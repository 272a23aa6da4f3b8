#include "Contadores.h"

#include "EscreveLinhaDelimitada.h"

namespace ecf {

const QStringList& Contadores::ordemRegistros()
{
    static const QStringList ordem = {
        "0000", "0001", "0010", "0020", "0021", "0030", "0035", "0930", "0990",
        "J001", "J050", "J051", "J100", "J990",
        "K001", "K030", "K155", "K156", "K355", "K356", "K915", "K935", "K990",
        "L001", "L030", "L100", "L200", "L210", "L300", "L990",
        "M001", "M010", "M030", "M300", "M305", "M310", "M312", "M350", "M355", "M360", "M362", "M990",
        "V001", "V990", "W001", "W990", "Y001", "Y990", "9001"};
    return ordem;
}

void Contadores::conta(const QString& registro)
{
    ++m_total;
    ++m_bloco;
    ++m_porRegistro[registro];
}

void Contadores::soma(const QHash<QString, int>& porRegistro)
{
    for (auto it = porRegistro.begin(); it != porRegistro.end(); ++it) {
        m_total += it.value();
        m_porRegistro[it.key()] += it.value();
    }
}

void Contadores::fechaBloco(const QString& registro990, ArquivoSped& arquivo)
{
    arquivo.escreveLinha(QString("|%1|%2|").arg(registro990).arg(m_bloco + 1));
    ++m_total;
    ++m_porRegistro[registro990];
    m_bloco = 0;
}

void Contadores::escreveBloco9(ArquivoSped& arquivo)
{
    const QString sep = QStringLiteral("|");
    EscreveLinhaDelimitada(Linha{"9001", 0}, 0, sep, arquivo, 1);
    ++m_total;
    ++m_porRegistro["9001"];
    m_bloco9 = 1;

    QVector<Linha> linhas9900;
    for (const QString& r : ordemRegistros())
        if (m_porRegistro.value(r) > 0)
            linhas9900.append({"9900", r, m_porRegistro.value(r), QString(), QString()});
    const int qtd9900 = int(linhas9900.size()) + 3;
    linhas9900.append({"9900", "9900", qtd9900, QString(), QString()});
    linhas9900.append({"9900", "9990", 1, QString(), QString()});
    linhas9900.append({"9900", "9999", 1, QString(), QString()});
    for (const Linha& l : linhas9900) {
        EscreveLinhaDelimitada(l, 0, sep, arquivo, 1);
        ++m_total;
        ++m_bloco9;
    }
    m_porRegistro["9900"] = qtd9900;

    EscreveLinhaDelimitada(Linha{"9990", m_bloco9 + 2}, 0, sep, arquivo, 1);
    ++m_total;
    EscreveLinhaDelimitada(Linha{"9999", m_total + 1}, 0, sep, arquivo, 1);
    ++m_total;
    m_porRegistro["9990"] = 1;
    m_porRegistro["9999"] = 1;
}

} // namespace ecf
