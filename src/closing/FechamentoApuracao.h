#pragma once
// What the closing detail window does to the closing beyond plain editing, without its widgets:
// closing and reopening a period, the deletions when the period form changes, the CSLL choice of
// a start year, and the preparation of the consolidation rows of a new consolidated closing.
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace closing {

namespace msg {
extern const char* const AnteriorEmAberto;
extern const char* const PosteriorFechado;
} // namespace msg

// Closes the closing being edited (`fechada` false) or reopens it (`fechada` true, the state last
// read with ApuracaoFechada). Closing: refused with an error while an earlier period of the company
// is open; otherwise stamps the server's date and the database user, saves with `grava` and puts
// the record back in edit. Reopening: refused while a later period is closed; otherwise clears both
// stamps, saves and edits again. Nothing happens while the record is not being edited (closing) or
// saved (either) when it is not in edit or insert. A failed save gives the stamps back their values
// before the click, so that the record stays as the user left it.
void FechaOuReabreApuracao(db::Dataset& t, bool fechada, const std::function<void()>& grava);

// One book of the e-LALUR / e-LACS / L210 with its periods.
struct LivroPeriodos {
    QString tabela;              // APURACAO_LALUR, ...
    QString perguntaTrimestral;  // asked when the form becomes quarterly
    QString perguntaAnual;       // asked when it becomes annual
    QString rotinaApaga;         // PKG_APURACAO_CONTABIL procedure that deletes the periods
};
const QVector<LivroPeriodos>& LivrosPeriodos();

// The change of the period form (ECF_FORMA_APURACAO) to `novaForma`: for each book holding rows of
// the closing, in the order LALUR, LACS, L210, asks `confirma` and deletes that book's periods
// (committed at once). False at the first answer other than yes: the change is refused; deletions
// already made stay done.
bool ApagaPeriodosParaNovaForma(double idApuracao, const QDate& dataInicial, const QString& novaForma,
                                const std::function<bool(const QString&)>& confirma,
                                db::Connection& c = db::Connection::dataBase());

// The CSLL rate question of a start year.
struct OpcoesCSLL {
    QString legenda;
    QStringList itens;    // captions
    QStringList valores;  // stored values, one per caption
    int colunas = 2;
    int largura = 114;
    QString valorInicial; // the answer set when the user types a start date of that year
};
OpcoesCSLL OpcoesAliquotaCSLL(int ano);

// When a consolidated closing being inserted first shows its consolidation tab: `grava` saves it
// (it is edited again afterwards), then the consolidation rows are taken from the company's last
// closing (`ultimaApuracao`), committed.
void PreparaConsolidacaoNovaApuracao(db::Dataset& t, double ultimaApuracao, const std::function<void()>& grava);

} // namespace closing
