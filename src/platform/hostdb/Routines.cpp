#include "Routines.h"

#include "platform/db/Error.h"

#include <QHash>
#include <mutex>

namespace hostdb {

namespace {
QHash<QString, RoutineFn>& registry()
{
    static QHash<QString, RoutineFn> r;
    return r;
}

void ensureRegistered()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerSessionRoutines();
        registerAccountRoutines();
        registerLalurRoutines();
        registerConsolidationRoutines();
        registerInconsistencyRoutines();
    });
}
} // namespace

QString Routines::normalize(const QString& name)
{
    QString n = name.trimmed().toUpper();
    static const QStringList schemas = {"ORVEX.", "ORVEX_FIS.", "ORVEX_FIN.", "ORVEX_GER.", "ORVEX_MAT."};
    for (const QString& s : schemas)
        if (n.startsWith(s))
            return n.mid(s.size());
    return n;
}

void Routines::add(const QString& name, RoutineFn fn)
{
    registry().insert(normalize(name), std::move(fn));
}

bool Routines::exists(const QString& name)
{
    ensureRegistered();
    return registry().contains(normalize(name));
}

QVariant Routines::call(const QString& name, const QVariantList& args, db::Connection& c)
{
    ensureRegistered();
    auto it = registry().constFind(normalize(name));
    if (it == registry().constEnd())
        throw db::Error(QString("A rotina \"%1\" não existe no banco de dados.").arg(name));
    return (*it)(c, args);
}

} // namespace hostdb
