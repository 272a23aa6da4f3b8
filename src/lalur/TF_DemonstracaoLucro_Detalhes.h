#pragma once
// The window of one demonstration line: "Detalhes Demonstração do Lucro Real" (IRPJ, M300) and
// "Detalhes Demonstração da Base de Cálculo da CSLL" (CSLL, M350). It edits the line's value and
// history on the query the IRPJ and CSLL tab hands it (Q_AtualizaM300 / Q_AtualizaM350) and saves
// them with the base window's "&Grava" (one transaction).
//
// The line's accounts, Part B postings and journal entries are not kept here yet.
#include "framework/TF_DetailGrid5.h"
#include "platform/ui/DataControls.h"

class TF_Lalur_DemonstracaoLucro_Detalhes : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_Lalur_DemonstracaoLucro_Detalhes(QWidget* parent = nullptr);

    ui::DataSource DS_Linha;
    ui::DBText* txtCodigo;          // CODIGO_LANCAMENTO
    ui::DBText* txtDescricao;       // DESCRICAO_LANCAMENTO
    ui::DBMemo* DBM_Historico;      // HISTORICO
    ui::DBEdit* DBE_Valor;          // VALOR

    // Opens the window in change mode on the current row of `linha`.
    void Edita(db::Dataset& linha);

protected:
    void FormShow() override;
};

class TF_Lacs_DemonstracaoLucro_Detalhes : public TF_Lalur_DemonstracaoLucro_Detalhes {
    Q_OBJECT
public:
    explicit TF_Lacs_DemonstracaoLucro_Detalhes(QWidget* parent = nullptr);
};
