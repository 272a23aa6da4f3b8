#pragma once
// The demonstration database: head-office companies with branches, a chart of accounts mapped to
// the referential chart, three years of journal entries with their daily balances and year-end
// closings (ten earlier years for a small company), fiscal-year configuration, closings (closed,
// open, consolidated, and one per earlier SPED layout) with e-LALUR / e-LACS / L210 data, and the
// reference catalogues. Deterministic: the same scale
// always gives the same database. The ids below are fixed (docs/demo.md lists them).
#include "platform/db/Connection.h"

#include <QString>
#include <functional>

namespace hostdb {

namespace demo {
// Companies.
constexpr int EmpresaIndustria = 1;      // head office with branches (the big company)
constexpr int EmpresaServicos = 2;       // second head office, consolidates the first in closing 3
constexpr int EmpresaFilial = 3;         // active branch of company 1 (FILIAL 1, code 1)
constexpr int EmpresaColigada = 4;       // affiliated company of company 1 (FILIAL 2, code 2, COLIGADA 1)
constexpr int EmpresaFilialInativa = 5;  // inactive branch of company 1 (FILIAL 3, code 3)
constexpr int EmpresaConsultoria = 6;    // small head office without branches, books of 2012 to 2021
// Branch rows (FILIAL.ID_FILIAL).
constexpr int FilialAtiva = 1;
constexpr int FilialColigada = 2;
constexpr int FilialInativa = 3;
// Closings (APURACAO_CONTABIL.ID_APURACAO_CONTABIL).
constexpr int ApuracaoFechada2022 = 1;      // company 1, 2022, closed, e-LALUR/e-LACS/L210 filled
constexpr int ApuracaoAberta2023 = 2;       // company 1, 2023, open
constexpr int ApuracaoConsolidada2022 = 3;  // company 2, 2022, closed, consolidated book
// Company 6 has one closed closing for each year of the earlier SPED layouts: 2012 (ECD 1.00) and
// 2014 to 2021 (ECD 3.00 to 9.00, ECF 0001 to 0008). 2013 has books but no closing.
constexpr int AnosConsultoria[] = {2012, 2014, 2015, 2016, 2017, 2018, 2019, 2020, 2021};
// The closing of company 6 for a year of AnosConsultoria (2012: 4, 2014: 5, ..., 2021: 12); 0 otherwise.
constexpr int apuracaoConsultoria(int ano)
{
    return ano == 2012 ? 4 : (ano >= 2014 && ano <= 2021 ? ano - 2009 : 0);
}
// The login with every permission.
inline const char* Usuario = "ORVEX";
} // namespace demo

struct DemoOptions {
    int escala = 1;        // multiplies the volume of entries (and accounts and branches)
    bool recriar = false;  // drop an existing database first
    std::function<void(const QString&)> progresso;  // optional progress lines
};

struct DemoSummary {
    int empresas = 0;
    int contas = 0;
    qint64 lancamentos = 0;
    qint64 itens = 0;
    qint64 saldos = 0;
};

// Builds the demonstration on an open connection, schema included, in one transaction: on
// failure the database is left as it was. A database that already holds data is refused with
// db::Error unless options.recriar is set, which drops and recreates it.
DemoSummary buildDemo(db::Connection& c, const DemoOptions& options = {});

// True when the database already holds data (the host's companies, or any table of another kind).
bool databaseHoldsData(db::Connection& c);

} // namespace hostdb
