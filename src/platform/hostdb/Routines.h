#pragma once
// The host database's stored routines, as C++ functions reached by name through one registry so
// that both databases behave alike. Names are taken without regard to case, with or without their
// schema ("ORVEX.PKG_ORVEX.GET_EMPRESA" and "PKG_ORVEX.GET_EMPRESA" are the same routine).
// A routine raises db::Error with its text on failure.
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace hostdb {

using RoutineFn = std::function<QVariant(db::Connection&, const QVariantList&)>;

class Routines {
public:
    static QVariant call(const QString& name, const QVariantList& args = {},
                         db::Connection& c = db::Connection::dataBase());
    static bool exists(const QString& name);
    static void add(const QString& name, RoutineFn fn);
    static QString normalize(const QString& name);
};

// Each area registers its routines in its own file of this folder; Routines.cpp calls them once.
void registerSessionRoutines();        // company, permissions, error wording, formatting, layout versions
void registerAccountRoutines();        // account level, children, balances, referential mapping
void registerLalurRoutines();          // e-LALUR / e-LACS / L210 periods: creation, deletion, copies
void registerConsolidationRoutines();  // consolidation preparation
void registerInconsistencyRoutines();  // online posting inconsistencies

} // namespace hostdb
