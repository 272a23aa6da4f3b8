#include "TF_Print_Form5.h"

#include "Exportacao.h"
#include "Listagem.h"

#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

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

void TF_Print_Form5::Preview(const fw::TableReport& report)
{
    TF_Preview viewer;
    viewer.Execute(report);
}

void TF_Print_Form5::exportar_excel2(const db::Dataset& Q_Registro, const QString& caminho)
{
    try {
        fw::Planilha p = fw::planilhaDoDataset(Q_Registro);
        p.nome = QStringLiteral("Relatório");
        const bool xls = QFileInfo(caminho).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
        fw::gravaPlanilha(caminho, p, xls ? fw::FormatoPlanilha::Xls : fw::FormatoPlanilha::Xlsx);
    } catch (const std::exception&) {
        ui::Dialogs::information(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                                "Office ou OpenOffice."));
        return;
    }
    if (ui::Dialogs::confirmation(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                                  ui::Answer::Yes | ui::Answer::No, QStringLiteral(".:: Processo Concluído ::."))
        == ui::Answer::Yes)
        AbrePlanilha(caminho);
}

void TF_Print_Form5::exportar_pdf(const fw::TableReport& ppRelatorio, const QString& caminho)
{
    if (QFileInfo::exists(caminho)
        && ui::Dialogs::warning(QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
                                ui::Answer::Yes | ui::Answer::No)
               != ui::Answer::Yes)
        return;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(caminho);
    ppRelatorio.print(pdf);
    ui::Dialogs::information(QStringLiteral("Relatório exportado com sucesso"));
}

void TF_Print_Form5::exportar_relatorio(const db::Dataset& Q_Registro, const fw::TableReport& ppRelatorio, int)
{
    TF_RelatorioExportar dialog(Q_Registro, ppRelatorio, this);
    dialog.showModal();
}

namespace fw {
std::function<bool(const QString&)> abreDocumento = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
};
}

void AbrePlanilha(const QString& arquivo)
{
    if (!fw::abreDocumento || !fw::abreDocumento(arquivo))
        ui::Dialogs::warning(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                            "Verifique se algum destes softwares estão instalado!"),
                             ui::Answer::Ok, QStringLiteral(".:: Advertência ::."));
}

// ---------------------------------------------------------------------------------------------

TF_RelatorioExportar::TF_RelatorioExportar(const db::Dataset& registros, const fw::TableReport& relatorio,
                                           QWidget* parent)
    : TF_Consult_Form5(parent), m_registros(registros), m_relatorio(relatorio),
      m_print(std::make_unique<TF_Print_Form5>())
{
    setObjectName("F_RelatorioExportar");
    setWindowTitle(tr("Exportar"));
    for (QToolButton* b : {B_Localiza, b_detalhe, b_imprime})
        b->setVisible(false);
    B_Salvar = addToolButton("B_Salvar");
    B_Salvar->setText(tr("&Salvar"));
    auto* formato = new QWidget(body());
    auto* h = new QHBoxLayout(formato);
    h->addWidget(new QLabel(tr("Formato"), formato));
    rbExcel = new QRadioButton("Excel", formato);
    rbPdf = new QRadioButton("PDF", formato);
    h->addWidget(rbExcel);
    h->addWidget(rbPdf);
    h->addStretch(1);
    bodyLayout()->addWidget(formato);
    auto* caminho = new QWidget(body());
    auto* c = new QHBoxLayout(caminho);
    c->addWidget(new QLabel(tr("Caminho"), caminho));
    edtCaminho = new QLineEdit(caminho);
    edtCaminho->setObjectName("edtCaminho");
    c->addWidget(edtCaminho, 1);
    btnCaminho = new QToolButton(caminho);
    btnCaminho->setText("...");
    c->addWidget(btnCaminho);
    bodyLayout()->addWidget(caminho);
    rbExcel->setChecked(true);
    onClick(btnCaminho, [this] {
        const QString f = ui::Dialogs::saveFile(tr("Exportar"), QStringLiteral("Excel (*.xlsx)|*.xlsx|PDF (*.pdf)|*.pdf"),
                                                QStringLiteral("xlsx"));
        if (!f.isEmpty())
            edtCaminho->setText(f);
    });
    onClick(B_Salvar, [this] { Salvar(); });
}

TF_RelatorioExportar::~TF_RelatorioExportar() = default;

void TF_RelatorioExportar::Salvar()
{
    const QString path = edtCaminho->text().trimmed();
    if (path.isEmpty()) {
        ui::Dialogs::information(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        edtCaminho->setFocus();
        return;
    }
    if (rbPdf->isChecked())
        m_print->exportar_pdf(m_relatorio, path + QStringLiteral(".pdf"));
    else
        m_print->exportar_excel2(m_registros, path);
}
