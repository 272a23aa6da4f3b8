#include "TF_DemonstracaoLucro_Detalhes.h"

#include <QFormLayout>

TF_Lalur_DemonstracaoLucro_Detalhes::TF_Lalur_DemonstracaoLucro_Detalhes(QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName("F_Lalur_DemonstracaoLucro_Detalhes");
    setWindowTitle(tr("Detalhes Demonstração do Lucro Real"));
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    auto* f = new QFormLayout;
    txtCodigo = new ui::DBText(body());
    txtCodigo->setObjectName("txtCodigo");
    txtCodigo->bind(&DS_Linha, "CODIGO_LANCAMENTO");
    txtDescricao = new ui::DBText(body());
    txtDescricao->setObjectName("txtDescricao");
    txtDescricao->setWordWrap(true);
    txtDescricao->bind(&DS_Linha, "DESCRICAO_LANCAMENTO");
    DBM_Historico = new ui::DBMemo(body());
    DBM_Historico->setObjectName("DBM_Historico");
    DBM_Historico->bind(&DS_Linha, "HISTORICO");
    DBM_Historico->setMaximumHeight(80);
    DBE_Valor = new ui::DBEdit(body());
    DBE_Valor->setObjectName("DBE_Valor");
    DBE_Valor->bind(&DS_Linha, "VALOR");
    f->addRow(tr("Código"), txtCodigo);
    f->addRow(tr("Descrição"), txtDescricao);
    f->addRow(tr("Histórico"), DBM_Historico);
    f->addRow(tr("Valor"), DBE_Valor);
    bodyLayout()->addLayout(f);
    bodyLayout()->addStretch(1);
    FirstTabField = DBE_Valor;
    resize(560, 260);
}

void TF_Lalur_DemonstracaoLucro_Detalhes::Edita(db::Dataset& linha)
{
    DS_Linha.setDataset(&linha);
    AlteraRegistro(linha);
}

void TF_Lalur_DemonstracaoLucro_Detalhes::FormShow()
{
    TF_DetailGrid5::FormShow();
    DBE_Valor->selectAll();
}

TF_Lacs_DemonstracaoLucro_Detalhes::TF_Lacs_DemonstracaoLucro_Detalhes(QWidget* parent)
    : TF_Lalur_DemonstracaoLucro_Detalhes(parent)
{
    setObjectName("F_Lacs_DemonstracaoLucro_Detalhes");
    setWindowTitle(tr("Detalhes Demonstração da Base de Cálculo da CSLL"));
}
