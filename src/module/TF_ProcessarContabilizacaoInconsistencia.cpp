#include "TF_ProcessarContabilizacaoInconsistencia.h"

#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QPrinter>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), DS_Inconsistencia(&Q_Inconsistencia)
{
    setObjectName("F_ProcessarContabilizacaoInconsistencia");
    Q_Inconsistencia.setObjectName("Q_Inconsistencia");
    Q_Inconsistencia.setSql("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) AS DESCRICAO\n"
                            "FROM INCONSISTENCIA_CONTABILIZACAO I\n"
                            "ORDER BY I.DATA, I.ESPECIE");
    Q_Inconsistencia.setFieldType("DESCRICAO", db::FieldType::Text);
    B_Imprime = addToolButton("B_Imprime");
    cxGrid = new ui::DBGrid(body());
    cxGrid->setObjectName("cxGrid");
    cxGrid->setDataSource(&DS_Inconsistencia);
    cxGrid->setColumns({{"CODIGO_EMPRESA", "", 60}, {"DATA", "", 80}, {"CHAVE", "", 90},
                        {"ESPECIE", "", 90}, {"DOCUMENTO", "", 90}, {"DESCRICAO", "", 360}});
    bodyLayout()->addWidget(cxGrid, 1);
    lblTotal = new QLabel(body());
    lblTotal->setObjectName("lblTotal");
    bodyLayout()->addWidget(lblTotal);
    resize(860, 420);
    connect(&Q_Inconsistencia, &db::Dataset::rowsReset, this, [this] { atualizaTotal(); });
    onClick(B_Imprime, [this] { B_ImprimeClick(); });

    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString hoje = DataServidor().date().toString("dd/MM/yyyy");
    sPeriodoContabil = hoje + " a " + hoje;
    applyTexts();
}

void TF_ProcessarContabilizacaoInconsistencia::applyTexts()
{
    setWindowTitle(tr("Inconsistências Contábeis"));
    B_Imprime->setText(tr("&Imprime"));
    B_Imprime->setToolTip(tr("Imprimir o relatório"));
    const QStringList heads = {tr("Empresa"), tr("Data"), tr("Chave"), tr("Espécie"), tr("Documento"), tr("Descrição")};
    QVector<ui::GridColumn> cols = cxGrid->columns();
    for (int i = 0; i < cols.size() && i < heads.size(); ++i)
        cols[i].caption = heads[i];
    cxGrid->setColumns(cols);
    atualizaTotal();
}

void TF_ProcessarContabilizacaoInconsistencia::retranslate()
{
    TF_Single_Form5::retranslate();
    applyTexts();
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaTotal()
{
    lblTotal->setText(tr("Total:") + " " + QString::number(Q_Inconsistencia.isActive() ? Q_Inconsistencia.recordCount() : 0));
}

fw::TableReport TF_ProcessarContabilizacaoInconsistencia::Relatorio() const
{
    fw::TableReport r;
    r.title = tr("Relação Inconsistências Contabilização");
    r.headerLines = {tr("Empresa:") + " " + sEmpresaContabil, tr("Período:") + " " + sPeriodoContabil};
    r.columns = {{tr("Empresa"), 45, true, false},  {tr("Data"), 55, false, false},
                 {tr("Chave"), 70, false, false},   {tr("Espécie"), 60, false, false},
                 {tr("Documento"), 70, false, false}, {tr("Descrição"), 239, false, true}};
    r.footer = QStringLiteral("Orvex - Sistemas Corporativos - RB");
    if (Q_Inconsistencia.isActive()) {
        const QStringList fields = {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"};
        for (int row = 0; row < Q_Inconsistencia.recordCount(); ++row) {
            QStringList cells;
            for (const QString& f : fields)
                cells << Q_Inconsistencia.textAt(row, Q_Inconsistencia.fieldIndex(f));
            r.rows.push_back(cells);
        }
    }
    return r;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!ui::Dialogs::choosePrinter(printer, this))
        return;
    Relatorio().print(printer);
}
