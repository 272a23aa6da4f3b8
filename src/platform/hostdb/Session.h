#pragma once
// The session's state in the host database and the host functions behind the session routines
// (PKG_ORVEX, PKG_ERRO, FORMATA_CNPJ, ... registered in SessionRoutines.cpp), for C++ callers.
//
// The session's current company and the SQLite login live in the session's TEMP table
// SESSAO_ORVEX (row ID 1). The user is the database user on PostgreSQL and the login the host
// hands over on SQLite (setSessionUser; "ORVEX" until one is set), upper-cased.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace hostdb {

// Current company of the session (PKG_ORVEX.GET_EMPRESA / SET_EMPRESA); 0 when none.
int currentCompany(db::Connection& c = db::Connection::dataBase());
void setCurrentCompany(int codigoEmpresa, db::Connection& c = db::Connection::dataBase());

// The session's user, upper-cased, as the database sees it.
QString sessionUser(db::Connection& c = db::Connection::dataBase());
// Keeps the host's login for the session (upper-cased, trimmed). On PostgreSQL the database user
// still decides; the login is only remembered.
void setSessionUser(const QString& login, db::Connection& c = db::Connection::dataBase());

// The server's date and time.
QDateTime serverNow(db::Connection& c = db::Connection::dataBase());

// Permissions of the session's user (USUARIO_PERMISSAO): the NO_INSERT / NO_UPDATE / NO_DELETE
// value, null when the user has no permission row (which allows everything).
QVariant permissionFlag(const QString& column, db::Connection& c = db::Connection::dataBase());
// Whether the session's user may work with the company (the session view EMPRESAS_PERMITIDAS).
bool companyAllowed(int codigoEmpresa, db::Connection& c = db::Connection::dataBase());
// Grants a user (upper-cased) rights: all companies, or only those listed, and the three actions.
void grantUser(const QString& user, bool allCompanies, const QList<int>& companies = {},
               bool noInsert = false, bool noUpdate = false, bool noDelete = false,
               db::Connection& c = db::Connection::dataBase());

// Tax numbers. digitsOnly keeps the digits 0-9. formatCnpj/formatCpf format a number of up to 14
// / 11 digits (zeros added on the left) as 99.999.999/9999-99 / 999.999.999-99; a text with more
// digits, or with none, comes back trimmed as it was.
QString digitsOnly(const QString& text);
QString formatCnpj(const QString& text);
QString formatCpf(const QString& text);

// The user-facing wording of a database error (PKG_ERRO.MENSAGEM_ERRO): unique-key, foreign-key,
// not-null, check and value-too-long violations of SQLite and PostgreSQL in Portuguese, naming the
// table and column when the text names them; any other text trimmed, as it was.
QString errorWording(const QString& rawMessage);

// Layout versions (data/layout_versions.csv). The ECD version of a book starting on the date
// ("9.00"); the ECF version of a closing starting on the date, for a special situation code
// (0 = none): a special situation in year Y uses the layout of year Y - 1. Null QVariant when the
// table has no version for the date.
QVariant ecdLayoutVersion(const QDate& dataInicial);
QVariant ecfLayoutVersion(const QDate& dataInicial, int situacaoEspecial);

// Inconsistencies of the online posting: a posting records what it found for the session's user;
// PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA hands them to INCONSISTENCIA_CONTABILIZACAO.
void recordInconsistency(int codigoEmpresa, const QDate& data, const QString& chave, const QString& especie,
                         const QString& documento, const QString& descricaoErro,
                         db::Connection& c = db::Connection::dataBase());

} // namespace hostdb
