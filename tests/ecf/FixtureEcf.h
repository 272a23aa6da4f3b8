#pragma once
// A small company whose ECF can be checked with a pencil.
//
// Company 1 "Indústria Exemplo Ltda" (CNPJ 12.345.678/0001-95, São Paulo), with one active branch
// (FILIAL 1, company 2). Chart (all created 01/01/2015 unless said):
//   1 ATIVO (S)            1.1 ATIVO CIRCULANTE (S)   1.1.01 Caixa -> 1.01.01.01.01
//                                                     1.1.02 Bancos -> 1.01.01.02.01
//   2 PASSIVO (S)          2.1 PATRIMONIO LIQUIDO (S, group 3)
//                              2.1.01 Capital Social -> 2.03.01.01.01
//                              2.1.02 Lucros Acumulados -> 2.03.04.01.01 (referential valid to 2030:
//                                     no J051), created 01/03/2023 (J050 shows the closing's start)
//   3 RESULTADO (S, group 4)  3.1 Receitas (S) -> 3.01 (synthetic referential)
//                                 3.1.01 Vendas -> 3.01.01.01.01.04
//                             3.2 Despesas (S)    3.2.01 Aluguel -> 3.01.01.07.01.08
// Entries (head office unless said):
//   100 30/12/2021  D Bancos 5000 (branch 1) / C Capital 5000
//   101 10/02/2022  D Caixa 1000 / C Vendas 1000
//   102 20/05/2022  D Aluguel 300 / C Bancos 300 (branch 1)
//   103 15/11/2022  D Caixa 250,50 / C Vendas 250,50
//   105 05/12/2022  D Aluguel 80 / C Caixa 80;  106 06/12/2022 D Caixa 80 / C Aluguel 80
//   104 31/12/2022  closing entry (ORIGEM 9): D Vendas 1250,50 / C Aluguel 300 / C Lucros 950,50
// Fiscal year 2022 with its year-end closing on 31/12/2022. Cost centre 7 "Produção" (2020).
//
// Closings (all closed but 6):
//   1 company 1, 2022, quarterly real profit ("T", form 1, "R"), justification for K915/K935,
//     e-LALUR / e-LACS quarters with values, accounts, entries and Part B postings in T01 (every
//     IND_RELACAO), L210 values in T01, Part B accounts PB1, PB2, PB4 (and PB3 without a standard
//     code)
//   2 company 1, 2022, annual real profit ("A", form 1, "E", monthly estimate "B"), e-LALUR and
//     L210 for the year
//   3 company 1, 2022, presumed profit (form 5, "P", bookkeeping "L")
//   4 company 3 (no postal code), 2022
//   5 company 1, 2023 (layout 0010)
//   6 company 1, 2022, open
#include "support/TestDb.h"

#include <QString>

namespace fixture {

void criaEmpresaExemplo();

// A test on both databases that starts from the example company.
class ExemploTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        criaEmpresaExemplo();
    }
};

// "Indústria Exemplo Ltda" and friends, as the file writes them.
inline const char* NomeEmpresa = "Indústria Exemplo Ltda";

} // namespace fixture
