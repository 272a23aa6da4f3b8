#pragma once
// "Detalhes Parte B - LALUR" (TF_Detalhes_ParteB) and "Detalhes Parte B - LACS"
// (TF_Detalhes_ParteB_Lacs): one Part B posting of a demonstration line (ECF record M305 / M355),
// on the posting list of the line window (Q_M305 / Q_M355), which it borrows for one modal session.
//
// The posting names a Part B account of the closing and tax that has no other posting on the line;
// the window shows the account's opening balance, what the closing's lines of the same period have
// already posted on it and the balance still available. Saving refuses an empty value ("Obrigatório
// informar o valor!") and an empty debit/credit ("Obrigatório informar se é crédito ou débito!").
#include "framework/TF_DetailGrid5.h"
#include "lalur/TabelasParteA.h"
#include "platform/ui/DataControls.h"

#include <QLabel>
#include <QToolButton>

class TF_Detalhes_ParteB : public TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_Detalhes_ParteB(const lalur::ContextoLinha& linha, QWidget* parent = nullptr);
    ~TF_Detalhes_ParteB() override;

    // A new posting on the list / the current one changed.
    void Inclui(db::Dataset& lancamentos);
    void Altera(db::Dataset& lancamentos);

    ui::DataSource DS_Lancamento;
    ui::DBEdit* edtCodigoConta;         // CODIGO_CONTA of the Part B account
    QToolButton* btnPesquisaConta;
    QLabel* lblDescricaoConta;          // its DESCRICAO
    QLabel* lblSaldoInicial;            // its SALDO_INICIAL
    QLabel* lblTipoSaldoInicial;        // its TIPO
    QLabel* lblLancamentos;             // LANCAMENTO: what the period's lines posted already
    QLabel* lblTipoLancamentos;
    QLabel* lblDisponivel;              // DISPONIVEL
    QLabel* lblTipoDisponivel;
    ui::DBEdit* edtValor;               // VALOR
    ui::DBComboBox* cmbTipo;            // TIPO "C" / "D"

    void btnPesquisaContaClick();
    void edtCodigoContaExit();
    // Reads the account and the postings of the period and shows the balances.
    void AtualizaSaldos();

    // What the window shows, as numbers (tests, the ECF's checks).
    struct Saldos {
        double saldoInicial = 0;    // signed: a "C" balance is negative
        double lancado = 0;         // signed: credits negative
        double disponivel = 0;
    };
    Saldos saldos() const { return m_saldos; }

protected:
    TF_Detalhes_ParteB(lalur::Tributo tributo, const lalur::ContextoLinha& linha, QWidget* parent);
    void FormShow() override;

private:
    void monta();
    void liga(db::Dataset& lancamentos);
    void ValidaLancamento(db::Dataset& d);
    QVariant idLancamento() const;

    const lalur::TabelasParteA& m_t;
    lalur::ContextoLinha m_linha;
    db::Dataset* m_lancamentos = nullptr;
    int m_antesGravar = 0;
    Saldos m_saldos;
};

class TF_Detalhes_ParteB_Lacs : public TF_Detalhes_ParteB {
    Q_OBJECT
public:
    TF_Detalhes_ParteB_Lacs(const lalur::ContextoLinha& linha, QWidget* parent = nullptr);
};
