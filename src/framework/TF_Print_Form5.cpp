#include "TF_Print_Form5.h"

#include "platform/ui/Dialogs.h"

TF_Print_Form5::TF_Print_Form5(QWidget* parent) : fw::FormBase(parent)
{
    setObjectName("F_Print_Form5");
    setKeyPreview(true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    B_Visualiza = addToolButton("B_Visualiza");
    B_Imprime = addToolButton("B_Imprime");
    B_Exportar = addToolButton("B_Exportar");
    B_Envia = addToolButton("B_Envia");
    B_Sair = addToolButton("B_Sair");
    markClosingButton(B_Sair);
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);
    m_printer = std::make_unique<QPrinter>();
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    onClick(B_Visualiza, [this] { ExecutaVisualiza(); });
    onClick(B_Imprime, [this] { ExecutaImprime(); });
    onClick(B_Sair, [this] { close(); });
    applyTexts();
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::applyTexts()
{
    setWindowTitle(tr("Relatorio"));
    B_Visualiza->setText(tr("&Visualiza"));
    B_Visualiza->setToolTip(tr("Exibir o relatório em vídeo"));
    B_Imprime->setText(tr("&Imprime"));
    B_Imprime->setToolTip(tr("Imprimir o relatório"));
    B_Exportar->setText(tr("E&xportar"));
    B_Envia->setText(tr("&Envia"));
    B_Envia->setToolTip(tr("Enviar E-mail"));
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a janela"));
}

void TF_Print_Form5::retranslate()
{
    fw::FormBase::retranslate();
    applyTexts();
}

void TF_Print_Form5::executa(void (TF_Print_Form5::*action)())
{
    removeFocus();
    if (BotaoClicado)
        return;   // the running action goes on alone
    BotaoClicado = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{BotaoClicado};
    (this->*action)();
}

void TF_Print_Form5::ExecutaVisualiza() { executa(&TF_Print_Form5::B_VisualizaClick); }

void TF_Print_Form5::ExecutaImprime() { executa(&TF_Print_Form5::B_ImprimeClick); }

void TF_Print_Form5::B_ConfiguraClick() { ui::Dialogs::choosePrinter(*m_printer, this); }
