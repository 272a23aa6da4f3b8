#pragma once
// The periods of a closing's e-LALUR (IRPJ), e-LACS (CSLL) and L210 books: creation of one row
// per catalogue line and period, deletion, and copy of one period to another closing or period.
// These are the bodies of the package routines of PKG_APURACAO_CONTABIL (LalurRoutines.cpp).
//
// Periods: an annual closing has one period, from its start date to its end date; a quarterly
// closing has the four calendar quarters of its start year (the first included, whatever month
// the closing starts in). Period codes: "A" the year, "T1" to "T4" the quarters.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace hostdb::lalur {

enum class Livro { Lalur, Lacs, L210 };

struct Periodo {
    QDate inicio;
    QDate fim;
    bool operator==(const Periodo&) const = default;
};

// The periods of a book: `trimestral` false gives [dataApuracao, dataFinal]; true the four
// calendar quarters of the year of dataApuracao.
QVector<Periodo> periodosDoLivro(bool trimestral, const QDate& dataApuracao, const QDate& dataFinal);

// The dates of a period code of a closing ("A", "T1".."T4"); db::Error for an unknown closing
// or code.
Periodo periodoPorCodigo(db::Connection& c, qlonglong idApuracao, const QString& codigo);

// InserePeriodosLalur / InserePeriodosLacs / INSERE_PERIODOS_L210: every period of the closing
// gets one row per catalogue line valid in it (a line is valid when it starts on or before the
// period's end and does not end before its start); rows already there are kept. `tipo` 1 =
// quarterly, 0 = annual; `dataApuracao` the closing's start date. Runs in a transaction of its own
// unless one is running. Returns the number of rows created.
int inserePeriodos(db::Connection& c, Livro livro, qlonglong idApuracao, int tipo, const QDate& dataApuracao);

// apagaperiodoslalur / apagaperiodoslacs / APAGA_PERIODOS_L210: removes the closing's rows of the
// book with their accounts, entries and Part B postings (the Part B accounts belong to the closing
// and stay). Returns the number of demonstration rows removed.
int apagaPeriodos(db::Connection& c, Livro livro, qlonglong idApuracao);

// copiaperiodolalur / copiaperiodolacs / Copia_Periodos_L210: the destination period receives,
// line by line, the origin period's value and history, and (IRPJ/CSLL) a copy of its accounts
// with their entries and of its Part B postings, replacing what the destination line had. A
// destination row missing for a line is created. A Part B account of another closing is matched
// in the destination closing by its code and tax, and copied there when it has no such account.
// Lines that the origin period does not have are left as they are. Copying a period onto itself
// changes nothing. Returns the number of lines copied.
int copiaPeriodo(db::Connection& c, Livro livro, qlonglong idOrigem, const QString& periodoOrigem,
                 qlonglong idDestino, const QString& periodoDestino);

} // namespace hostdb::lalur
