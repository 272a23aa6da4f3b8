#pragma once
// A small host database for the closings: two head offices (1 ALFA, 2 BETA), a plain branch of
// ALFA (3), an affiliated company of ALFA (4), the reference tables, and the closings dataset of
// the list window with the closing's rules hooked in.
#include "support/TestDb.h"

#include "closing/ApuracaoContabilSql.h"
#include "closing/RegistroApuracao.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QVariantMap>
#include <memory>

namespace closingtest {

class Ambiente : public closing::AmbienteApuracao {
public:
    double empresa = 1;
    int focoEstimativa = 0;
    int focoDataInicial = 0;
    double empresaSelecionada() override { return empresa; }
    void focaEstimativaMensal() override { ++focoEstimativa; }
    void focaDataInicial() override { ++focoDataInicial; }
};

// Inserts the companies, branches and reference tables.
void insereEmpresas(db::Connection& c);

// Stores a closing row directly; `extra` sets further columns. Returns its key.
double insereApuracao(double id, double empresa, const QDate& inicio, const QDate& fim, bool fechada,
                      const QVariantMap& extra = {});

// A valid set of values for a closed closing (accountant with CRC, responsible signatory).
QVariantMap completaParaFechar();

// The base window's save, without a window: one transaction; a failure rolls back and leaves the
// record in edit.
void grava(db::Dataset& t);

class ClosingTest : public testsupport::DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reopens MainTable for a company.
    void abre(double empresa);
    // Edits a closing of the list (by key).
    void altera(double id);
    // Sets columns of the record being edited.
    void preenche(const QVariantMap& valores);
    QVariant armazenado(double id, const QString& coluna);
    // What the message boxes showed (and the answers they will get).
    ui::ScriptedDialogs& dialogo() { return **dialogos; }

    Ambiente ambiente;
    double ultimaApuracao = -1;
    std::unique_ptr<db::Dataset> mainTable;
    std::unique_ptr<closing::RegistroApuracao> regras;
    std::unique_ptr<ui::ScopedScriptedDialogs> dialogos;
};

} // namespace closingtest
