// Session routines of the host: current company, permissions, error wording, tax-number
// formatting and the layout version of a period.
#include "Routines.h"
#include "Session.h"

#include "platform/db/Error.h"

#include <QDateTime>

namespace hostdb {

namespace {

QVariant arg(const QString& routine, const QVariantList& args, int i)
{
    if (i >= args.size())
        throw db::Error(QString("A rotina %1 espera %2 argumento(s).").arg(routine).arg(i + 1));
    return args[i];
}

// A date argument: a date, a date-time, or a text "yyyy-MM-dd" or "dd/MM/yyyy".
QDate dateArg(const QVariant& v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s.left(10), "dd/MM/yyyy");
    return d;
}

// A text function that answers null for null.
void addTextFunction(const QString& name, QString (*fn)(const QString&))
{
    Routines::add(name, [name, fn](db::Connection&, const QVariantList& a) -> QVariant {
        const QVariant v = arg(name, a, 0);
        return v.isNull() ? QVariant() : QVariant(fn(v.toString()));
    });
}

} // namespace

void registerSessionRoutines()
{
    Routines::add("PKG_ORVEX.GET_EMPRESA", [](db::Connection& c, const QVariantList&) -> QVariant {
        return currentCompany(c);
    });
    Routines::add("PKG_ORVEX.SET_EMPRESA", [](db::Connection& c, const QVariantList& a) -> QVariant {
        setCurrentCompany(arg("PKG_ORVEX.SET_EMPRESA", a, 0).toInt(), c);
        return {};
    });
    for (const char* what : {"INSERT", "UPDATE", "DELETE"}) {
        const QString column = QString("NO_") + what;
        Routines::add(QString("PKG_ORVEX.GET_NO_") + what, [column](db::Connection& c, const QVariantList&) {
            return permissionFlag(column, c);
        });
    }
    Routines::add("PERMISSAO_EMPRESA", [](db::Connection& c, const QVariantList& a) -> QVariant {
        const QVariant code = arg("PERMISSAO_EMPRESA", a, 0);
        return code.isNull() ? 0 : (companyAllowed(code.toInt(), c) ? 1 : 0);
    });
    // Language and formats are the client's business here.
    Routines::add("SET_NLS_PARAMETERS", [](db::Connection&, const QVariantList&) { return QVariant(); });
    Routines::add("PKG_ERRO.MENSAGEM_ERRO", [](db::Connection&, const QVariantList& a) -> QVariant {
        const QVariant v = arg("PKG_ERRO.MENSAGEM_ERRO", a, 0);
        return v.isNull() ? QVariant() : QVariant(errorWording(v.toString()));
    });
    addTextFunction("FORMATA_CNPJ", formatCnpj);
    addTextFunction("FORMATA_CPF", formatCpf);
    addTextFunction("SO_NUMERO", digitsOnly);

    const auto ecd = [](db::Connection&, const QVariantList& a) {
        return ecdLayoutVersion(dateArg(arg("BUSCAVERSAOECD", a, 0)));
    };
    const auto ecf = [](db::Connection&, const QVariantList& a) {
        const QVariant situacao = a.size() > 1 ? a[1] : QVariant();
        return ecfLayoutVersion(dateArg(arg("BUSCAVERSAOECF", a, 0)), situacao.toInt());
    };
    Routines::add("PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", ecd);
    Routines::add("BUSCAVERSAOECD", ecd);
    Routines::add("PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", ecf);
    Routines::add("BUSCAVERSAOECF", ecf);
}

} // namespace hostdb
