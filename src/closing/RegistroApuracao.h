#pragma once
// The closing record's rules, as handlers of the closings dataset (MainTable): the values of a new
// closing and what it takes over from the company's latest closing (after insert), the checks and
// derivations before every post, and the delete rule (before delete).
//
// The rules read a few things from the windows around the record (the company chosen in the list,
// the "Responsável Legal" options, a label's caption, where the focus goes) through
// AmbienteApuracao; without windows the defaults read the record itself.
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

namespace closing {

// Caption of the detail window's label lblPJHab in Portuguese.
extern const char* const LegendaPJHabilitada;

// Messages of the rules, in the system's words.
namespace msg {
extern const char* const EstimativaAnual;
extern const char* const EstimativaTrimestral;
extern const char* const EstimativaForaDoPeriodo;
extern const char* const EstimativaRealOuEstimativa;
extern const char* const ResponsavelLegal;
extern const char* const CrcContador;
extern const char* const QualificacaoTermo;
extern const char* const CrcTermo;
extern const char* const MotivoSubstituicao;
extern const char* const DataSituacaoEspecial;
extern const char* const InformeDataInicial;
extern const char* const ExclusaoFechada;
QString RegimesEspeciais(const QString& legenda);
} // namespace msg

class AmbienteApuracao {
public:
    virtual ~AmbienteApuracao() = default;
    // The company chosen in the list window: a new closing belongs to it.
    virtual double empresaSelecionada() = 0;
    // The detail window's "Responsável Legal" options (rdbRespAssinante1 / rdbRespAssinante2).
    virtual bool contadorResponsavelLegal(db::Dataset& r);
    virtual bool procuradorResponsavelLegal(db::Dataset& r);
    // The current caption of the detail window's label lblPJHab.
    virtual QString legendaPJHabilitada() { return QString::fromUtf8(LegendaPJHabilitada); }
    // Focus to the monthly-estimate field (cmbFormaApuracaoEstimativaMensal) when it can take it.
    virtual void focaEstimativaMensal() {}
    // Focus to the start date (edtDataInicial).
    virtual void focaDataInicial() {}
    // A refusal that concerns a column: the window shows the control of that column (switching to
    // the tab that holds it) and puts the focus there.
    virtual void focaCampo(const QString& /*coluna*/) {}
    // The ECD layout version shown for the period.
    virtual QString versaoECD(const QDate& dataInicial);
};

// Message boxes of the closings, captioned "Apuração Contábil", button OK.
extern const char* const Titulo;
void MostraErro(const QString& texto);
void MostraInformacao(const QString& texto);

// --- the closing's books and dependent rows, written together with the closing --------------

// A change of the period form (ECF_FORMA_APURACAO) of the record being edited to `novaForma`.
// When it leaves the form as stored, `confirma` is asked, for each book holding rows of the
// closing in the order LALUR, LACS, L210, the book's question; false at the first answer other
// than yes (the change is refused). Nothing is deleted here: the books go when the change is
// saved (ApagaPeriodosDaFormaAnterior). A new closing, or a return to the stored form, asks nothing.
bool ConfirmaNovaFormaApuracao(db::Dataset& t, const QString& novaForma,
                               const std::function<bool(const QString&)>& confirma);

// Part of the closing's save, inside its transaction, after the record was written: when the
// period form saved differs from the form stored before (the record's old value), the closing's
// e-LALUR, e-LACS and L210 rows go with their accounts, entries and Part B postings, so that the
// periods are created anew in the new form. Returns the demonstration rows removed.
int ApagaPeriodosDaFormaAnterior(db::Dataset& t);

// The rows that depend on a closing: every table keyed by ID_APURACAO_CONTABIL (consolidated
// companies, consolidated chart, eliminated values, extemporaneous entries, the e-LALUR, e-LACS
// and L210 lines, Part B accounts, ...), with how many rows each holds for it; only tables with
// rows.
struct DependentesApuracao {
    QString tabela;
    int linhas = 0;
};
QVector<DependentesApuracao> LeDependentesApuracao(double idApuracao,
                                                   db::Connection& c = db::Connection::dataBase());
// The question before a closing is deleted, naming what goes with it.
QString PerguntaExclusaoApuracao(const QVector<DependentesApuracao>& dependentes);
// Part of the closing's deletion, inside its transaction: removes every row that depends on the
// closing (the books' accounts, entries and Part B postings included).
void ApagaDependentesApuracao(double idApuracao, db::Connection& c = db::Connection::dataBase());

class RegistroApuracao {
public:
    // Hooks the rules into the dataset's events; `ultimaApuracao` receives the key of the company's
    // latest earlier closing when a closing is created (0 when there is none).
    RegistroApuracao(db::Dataset& mainTable, AmbienteApuracao& ambiente, double& ultimaApuracao);
    // The window around the record (the list window replaces the headless one it starts with).
    void setAmbiente(AmbienteApuracao& ambiente) { m_ambiente = &ambiente; }
    ~RegistroApuracao();
    RegistroApuracao(const RegistroApuracao&) = delete;
    RegistroApuracao& operator=(const RegistroApuracao&) = delete;

    void MainTableAfterInsert(db::Dataset& t);
    void MainTableBeforePost(db::Dataset& t);
    void MainTableBeforeDelete(db::Dataset& t);

private:
    void valoresIniciais(db::Dataset& t);
    void copiaUltimaApuracao(db::Dataset& t);
    void verificaFechada(db::Dataset& t);
    [[noreturn]] void recusa(const QString& texto);
    // A refusal about a column: the window shows that column's control with the focus.
    [[noreturn]] void recusa(const QString& texto, const QString& coluna);

    db::Dataset& m_table;
    AmbienteApuracao* m_ambiente;
    double& m_ultima;
    int m_afterInsert = 0, m_beforePost = 0, m_beforeDelete = 0;
};

} // namespace closing
