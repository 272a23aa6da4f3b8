#pragma once
// The module's one-value database routines, each on its own short-lived query on "Data_Base":
// company name and logo, current company and user, server clock, head office, a value by key,
// the next key of a sequence, the key lists and the session hand-over.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

// Company name upper-cased; "<Todas>" for a code of 0 or less; empty text when not found.
QString NomeEmpresa(double codigoEmpresa, db::Connection& c = db::Connection::dataBase());
// Logo of the session's current company; a null image when there is none (never an error).
QImage LogotipoEmpresa(db::Connection& c = db::Connection::dataBase());
// The database user (on SQLite the host's login).
QString UsuarioBanco(db::Connection& c = db::Connection::dataBase());
// The session's current company.
QVariant EmpresaAtual(db::Connection& c = db::Connection::dataBase());
// The server's date and time.
QDateTime DataServidor(db::Connection& c = db::Connection::dataBase());
// Head office of a company: the company of the branch row that names it, else itself when it is a
// company, else 0.
int EmpresaMatriz(double codigoEmpresa, db::Connection& c = db::Connection::dataBase());
// SELECT column FROM table WHERE keyColumn = :1 [AND (extra)] -- first column of the first row, or
// Null. Table, columns and the extra condition are the caller's program text, never user input;
// the key value is bound as text.
QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QVariant& valorChave, const QString& condicaoExtra = {},
                    db::Connection& c = db::Connection::dataBase());
// Next key of a sequence; "Sequence <name> não existe!" when it does not exist.
double ProximoSequencial(const QString& sequencia, db::Connection& c = db::Connection::dataBase());
// Key lists of the session (temporary table CLAUSULA_IN).
void LimpaClausulaIn(int chave, db::Connection& c = db::Connection::dataBase());
// Numbers go to NUMERO, dates to DATA, texts to CARACTER; anything else: "Tipo de dado inválido!".
void InsereClausulaIn(int chave, const QVariant& valor, db::Connection& c = db::Connection::dataBase());
// Reads and removes the session hand-over rows ("*BDE*" parameters), as NAME=value lines.
QString LeParametrosSessao(db::Connection& c = db::Connection::dataBase());
// The second argument when the condition converts to true, else the third.
QVariant Iif(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso);
