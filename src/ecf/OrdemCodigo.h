#pragma once
// Order of the line codes of the e-LALUR / e-LACS / L210 catalogues ("2", "93", "181.01", ...).
#include <QString>
#include <optional>
#include <tuple>

namespace ecf {

// The code read as a number ("181.01" -> 181.01); nothing when it is not a number.
std::optional<double> numeroCodigo(const QString& codigo);

// Order of M300 / M350 lines: the code's leading non-digit characters (codes that begin with a
// digit first), then the number of its first run of digits, then the whole code as a number
// (a code that is not a number last), then the row's key.
struct ChaveCodigo {
    QString prefixo;
    bool semDigitos = true;
    double digitos = 0;
    bool naoNumerico = true;
    double numero = 0;
    qlonglong id = 0;

    bool operator<(const ChaveCodigo& o) const
    {
        return std::tie(prefixo, semDigitos, digitos, naoNumerico, numero, id)
               < std::tie(o.prefixo, o.semDigitos, o.digitos, o.naoNumerico, o.numero, o.id);
    }
};
ChaveCodigo chaveCodigo(const QString& codigo, qlonglong id);

} // namespace ecf
