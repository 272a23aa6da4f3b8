#pragma once
// "Detalhes Identificação da Conta na parte B do e-Lalur e do e-Lacs": creates, changes and
// deletes one Part B account of a closing (APURACAO_LALUR_CONTAS_PARTEB, ECF record M010) on the
// account list of the IRPJ and CSLL tab (Q_M010, cached; the base window's save writes it).
//
// While the window lives it hooks the list: a new account gets its key from
// SQ_APURACAO_LALUR_CONTAS, the closing, an opening balance of 0 of kind "C", today as creation
// and limit date and the tax of the tab; a save is refused, with a warning naming the field, while
// the code, description, creation date, standard code, opening balance or kind is missing, or
// while another account of the closing and tax has the same code; an account with postings in
// the demonstrations cannot be deleted.
#include "framework/TF_DetailGrid5.h"
#include "platform/ui/DataControls.h"

#include <QLabel>
#include <QToolButton>

class TF_Lalur_IdentificacaoConta_Detalhes : public TF_DetailGrid5 {
    Q_OBJECT
public:
    // `apuracao`: the closing (its key and dates); `tributo`: "I" on the LALUR tab, "C" on LACS.
    TF_Lalur_IdentificacaoConta_Detalhes(db::Dataset& apuracao, const QString& tributo, QWidget* parent = nullptr);
    ~TF_Lalur_IdentificacaoConta_Detalhes() override;

    // The list's operations: a new account, the current one changed, the current one deleted
    // (after "Deseja excluir registro?").
    void Inclui(db::Dataset& contas);
    void Altera(db::Dataset& contas);
    void Exclui(db::Dataset& contas);

    ui::DataSource DS_Conta;
    ui::DBEdit* edtCodigoConta;          // CODIGO_CONTA
    ui::DBEdit* edtDescricao;            // DESCRICAO
    ui::DBDateEdit* edtDataCriacao;      // DATA_CRIACAO
    ui::DBEdit* edtCodigoTabelaRFB;      // CODIGO_TABELA_RFB (key in ID_APURACAO_LALUR_TABELA_RFB)
    QToolButton* btnPesquisaTabelaRFB;
    QLabel* lblDescricaoTabelaRFB;       // DESCRICAO_RFB
    ui::DBDateEdit* edtDataLimite;       // DATA_LIMITE
    ui::DBEdit* edtSaldoInicial;         // SALDO_INICIAL
    ui::DBComboBox* cmbTipo;             // TIPO "C" / "D"
    QLabel* lblTipo;
    ui::DBEdit* edtCNPJ;                 // CNPJ, digits
    ui::DBRadioGroup* rdgTipoTributo;    // TIPO_TRIBUTO "I" / "C"

    void btnPesquisaTabelaRFBClick();
    void edtCodigoTabelaRFBExit();
    void edtDataCriacaoExit();

protected:
    void FormShow() override;

private:
    void liga(db::Dataset& contas);
    void mostraTipo();
    void NovaConta(db::Dataset& d);
    void ValidaConta(db::Dataset& d);
    void ValidaExclusao(db::Dataset& d);

    db::Dataset& m_apuracao;
    QString m_tributo;
    db::Dataset* m_contas = nullptr;
    int m_aposInserir = 0, m_antesGravar = 0, m_antesExcluir = 0;
};
