#include "EscreveLinhaDelimitada.h"

#include "platform/db/Query.h"

#include "ecd/Format.h"

#include <QDate>
#include <QDateTime>

namespace ecf {

QString numeroSped(double valor)
{
    return ecd::formatNumber(valor);
}

QString textoCampo(const QVariant& valor)
{
    if (valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return ecd::formatDate(valor.toDate());
    case QMetaType::QDateTime:
        return ecd::formatDate(valor.toDateTime().date());
    case QMetaType::Double:
    case QMetaType::Float:
        return numeroSped(valor.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(valor.toLongLong());
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return valor.toString();
    }
}

QString aparaTexto(const QString& texto)
{
    qsizetype ini = 0, fim = texto.size();
    while (ini < fim && texto.at(ini).unicode() <= 0x20)
        ++ini;
    while (fim > ini && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return (ini == 0 && fim == texto.size()) ? texto : texto.mid(ini, fim - ini);
}

void EscreveLinhaDelimitada(const Linha& valores, int quantidade, const QString& separador,
                            ArquivoSped& arquivo, int tipoLinha)
{
    const bool apara = !aparaTexto(separador).isEmpty() && (tipoLinha == 1 || tipoLinha == 9);
    QString linha;
    if (tipoLinha == 1)
        linha += separador;
    const bool contada = quantidade >= 1;
    const qsizetype total = contada ? qMin<qsizetype>(quantidade, valores.size()) : valores.size();
    for (qsizetype i = 0; i < total; ++i) {
        QString texto = textoCampo(valores.at(i));
        if (!contada && texto == QLatin1String(FimDeLinha))
            break;
        texto = ecd::fieldText(texto);
        if (apara)
            texto = aparaTexto(texto);
        linha += texto;
        if (!(contada && tipoLinha == 0 && i == total - 1))
            linha += separador;
    }
    arquivo.escreveLinha(linha);
}

Linha linhaDaConsulta(const db::Query& query)
{
    Linha l;
    const int n = query.fieldCount();
    l.reserve(n);
    for (int i = 0; i < n; ++i)
        l << query.value(i);
    return l;
}

void EscreveLinhaDelimitada(const db::Query& query, int quantidade, const QString& separador,
                            ArquivoSped& arquivo, int tipoLinha)
{
    EscreveLinhaDelimitada(linhaDaConsulta(query), quantidade, separador, arquivo, tipoLinha);
}

} // namespace ecf
