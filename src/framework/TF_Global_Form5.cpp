#include "TF_Global_Form5.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QMenu>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : fw::FormBase(parent)
{
    setObjectName("F_Global_Form5");
}

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName("F_Single_Form5");
    setKeyPreview(true);
    B_Sair = addToolButton("B_Sair");
    markClosingButton(B_Sair);
    PopupMenu1 = addPopupMenu("PopupMenu1");
    Sair1 = addMenuEntry(PopupMenu1, "Sair1", QKeySequence(Qt::Key_Escape), B_Sair);
    onClick(B_Sair, [this] { B_SairClick(); });
    applyTexts();
}

void TF_Single_Form5::applyTexts()
{
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a tela"));
    Sair1->setText(tr("&Sair"));
}

void TF_Single_Form5::retranslate()
{
    TF_Global_Form5::retranslate();
    applyTexts();
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName("F_Consult_Form5");
    B_Localiza = addToolButton("B_Localiza");
    b_detalhe = addToolButton("b_detalhe");
    b_imprime = addToolButton("b_imprime");
    b_grafico = addToolButton("b_grafico");
    b_grafico->setVisible(false);
    m_printer = std::make_unique<QPrinter>();
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
    onClick(b_detalhe, [this] { b_detalheClick(); });
    onClick(b_imprime, [this] { b_imprimeClick(); });
    onClick(b_grafico, [this] { b_graficoClick(); });
    applyTexts();
}

void TF_Consult_Form5::applyTexts()
{
    B_Localiza->setText(tr("&Localizar"));
    b_detalhe->setText(tr("&Detalhes"));
    b_imprime->setText(tr("&Imprime"));
    b_grafico->setText(tr("&Gráfico"));
}

void TF_Consult_Form5::retranslate()
{
    TF_Single_Form5::retranslate();
    applyTexts();
}

bool TF_Consult_Form5::PrintDialog1() { return ui::Dialogs::choosePrinter(*m_printer, this); }

void TF_Consult_Form5::CliqueTitulo(ui::DBGrid* grid, const QString& field)
{
    if (grid && grid->dataset())
        fw::ordenaPorColuna(*grid->dataset(), field);
}
