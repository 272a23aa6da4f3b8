#pragma once
// A small company whose ECD can be checked with a pencil.
//
// ALFA COMERCIO LTDA (company 1, head office 0 and branch 1 of company 2 "ALFA FILIAL RJ"; branch
// 2 is inactive) keeps a three-level chart:
//   1 ATIVO / 1.1 CIRCULANTE / 1.1.01 CAIXA, 1.1.02 BANCOS
//   2 PASSIVO / 2.1 CIRCULANTE / 2.1.01 FORNECEDORES
//   3 PATRIMONIO LIQUIDO / 3.1 CAPITAL / 3.1.01 CAPITAL SOCIAL, 3.1.02 LUCROS ACUMULADOS
//   4 RESULTADO / 4.1 RECEITAS / 4.1.01 VENDAS; 4.2 DESPESAS / 4.2.01 ALUGUEL
// Entries (the daily totals SALDO_CONTA are summed from their items):
//   10   01/03/2022 CAIXA 1000 D / CAPITAL SOCIAL 1000 C              head office
//   900  10/05/2022 BANCOS 50 D / CAPITAL SOCIAL 50 C                 extemporaneous in closing 1
//   1001 05/12/2023 CAIXA 500,50 D / VENDAS 500,50 C                   head office
//   1002 10/12/2023 ALUGUEL 200 D (cost object 10) / BANCOS 200 C     branch 1; history "A|B"
//   1004 31/12/2023 year-end closing (ORIGEM 9): VENDAS 500,50 D / ALUGUEL 200 C (branch 1) /
//                   LUCROS ACUMULADOS 300,50 C
// Fiscal year 2023 closed on 31/12/2023. Closing 1: December 2023, closed, original book.
// Closing 2: the same period, consolidated with BETA INDUSTRIA SA (company 3; its 1.01 CAIXA BETA
// is mapped to CAIXA and moved 300 on 15/12/2023), with an eliminated value of 10 D on BANCOS
// against FORNECEDORES.
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <ostream>

// Readable texts in the test messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ecdtest {

void insert(const QString& table, const QVariantMap& values);
void buildFixture();
// Lines of a file (CR LF removed), read as ISO-8859-1.
QStringList fileLines(const QString& path);
QByteArray fileBytes(const QString& path);
// The lines of the given record types, in file order.
QStringList only(const QStringList& lines, const QStringList& records);

// Debits and credits in cents per I150 month (its first day) and account (trimmed code): of the
// I155 lines, or of the I250 items of the entries whose DT_LCTO falls in the month.
using MonthlySums = std::map<std::pair<QDate, QString>, std::pair<qint64, qint64>>;
MonthlySums monthlyI155(const QStringList& lines);
MonthlySums monthlyI250(const QStringList& lines);

} // namespace ecdtest
