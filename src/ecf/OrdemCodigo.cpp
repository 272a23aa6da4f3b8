#include "OrdemCodigo.h"

namespace ecf {

std::optional<double> numeroCodigo(const QString& codigo)
{
    bool ok = false;
    const QString t = codigo.trimmed();
    // Plain decimal numbers only: digits with an optional "." part.
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return std::nullopt;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

ChaveCodigo chaveCodigo(const QString& codigo, qlonglong id)
{
    ChaveCodigo k;
    k.id = id;
    const QString t = codigo.trimmed();
    qsizetype i = 0;
    while (i < t.size() && !t.at(i).isDigit())
        ++i;
    k.prefixo = t.left(i);
    qsizetype j = i;
    while (j < t.size() && t.at(j).isDigit())
        ++j;
    if (j > i) {
        k.semDigitos = false;
        k.digitos = t.mid(i, j - i).toDouble();
    }
    if (const auto n = numeroCodigo(t)) {
        k.naoNumerico = false;
        k.numero = *n;
    }
    return k;
}

} // namespace ecf
