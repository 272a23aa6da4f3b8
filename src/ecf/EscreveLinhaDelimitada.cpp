#include "EscreveLinhaDelimitada.h"

#include "platform/db/Query.h"

#include "sped/Format.h"

#include <QDate>
#include <QDateTime>

namespace ecf {

QString numeroSped(double valor)
{
    return sped::formatNumber(valor);
}

QString textoCampo(const QVariant& valor)
{
    if (valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return sped::formatDate(valor.toDate());
    case QMetaType::QDateTime:
        return sped::formatDate(valor.toDateTime().date());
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
                            sped::RecordWriter& arquivo, int tipoLinha)
{
    const bool apara = !aparaTexto(separador).isEmpty() && (tipoLinha == 1 || tipoLinha == 9);
    const bool contada = quantidade >= 1;
    const qsizetype total = contada ? qMin<qsizetype>(quantidade, valores.size()) : valores.size();
    QStringList textos;
    for (qsizetype i = 0; i < total; ++i) {
        QString texto = textoCampo(valores.at(i));
        if (!contada && texto == QLatin1String(FimDeLinha))
            break;
        texto = sped::fieldText(texto);
        if (apara)
            texto = aparaTexto(texto);
        textos << texto;
    }
    const QString registro = textos.value(0);
    if (separador == QLatin1String("|") && tipoLinha == 1 && !textos.isEmpty()) {
        textos.removeFirst();
        arquivo.write(registro, textos);
        return;
    }
    QString linha;
    if (tipoLinha == 1)
        linha += separador;
    for (qsizetype i = 0; i < textos.size(); ++i) {
        linha += textos.at(i);
        if (!(contada && tipoLinha == 0 && i == total - 1))
            linha += separador;
    }
    arquivo.writeLine(registro, linha);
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
                            sped::RecordWriter& arquivo, int tipoLinha)
{
    EscreveLinhaDelimitada(linhaDaConsulta(query), quantidade, separador, arquivo, tipoLinha);
}

} // namespace ecf
