#pragma once
// The base of every window whose main action produces output (the ECD generators among them):
// "&Visualiza" runs the descendant's main action, "&Imprime" its print action, "&Sair" closes.
// The action guard: a click first removes the focus (the value being typed is written), then does
// nothing while an action of the window is still running; the guard is cleared when the action
// ends, a failure included.
//
//   class TF_ExportacaoECD_90 : public TF_Print_Form5 {
//       void B_VisualizaClick() override { TF_Print_Form5::B_VisualizaClick(); geraArquivo(); }
//   };
#include "FormBase.h"
#include "TableReport.h"

#include "TF_Global_Form5.h"

#include <QPrinter>
#include <functional>
#include <memory>

class QLineEdit;
class QRadioButton;

namespace db {
class Dataset;
}

class TF_Print_Form5 : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Exportar;
    QToolButton* B_Envia;
    QToolButton* B_Sair;
    QPrinter& printer() { return *m_printer; }   // the set-up of PrintDialog1
    bool BotaoClicado = false;                   // an action of the window is running

    // The base actions do nothing: descendants that call them first lose nothing.
    virtual void B_VisualizaClick() {}
    virtual void B_ImprimeClick() {}
    // Opens the printer set-up (descendants with a set-up button).
    void B_ConfiguraClick();

    // The guarded actions the two buttons run.
    void ExecutaVisualiza();
    void ExecutaImprime();

    // Output services of the base.
    // The rows of a dataset to a spreadsheet (sheet "Relatório", .xls or .xlsx by the name), then
    // the offer to open it; any failure: one message.
    void exportar_excel2(const db::Dataset& Q_Registro, const QString& caminho);
    // The report printed into a PDF file; an existing file only after Yes.
    void exportar_pdf(const fw::TableReport& ppRelatorio, const QString& caminho);
    // The export dialog on a dataset and a report.
    void exportar_relatorio(const db::Dataset& Q_Registro, const fw::TableReport& ppRelatorio, int NumeroTotalColunas);
    // Shows a report in the viewer.
    void Preview(const fw::TableReport& report);

protected:
    void retranslate() override;

private:
    void executa(void (TF_Print_Form5::*action)());
    void applyTexts();
    std::unique_ptr<QPrinter> m_printer;
};

// Opens a spreadsheet in the program the desktop gives it; a warning when there is none.
void AbrePlanilha(const QString& arquivo);
namespace fw {
// How a document is opened (the desktop by default; tests replace it).
extern std::function<bool(const QString&)> abreDocumento;
}

// The export dialog: "Excel" or "PDF", a path, "&Salvar".
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    TF_RelatorioExportar(const db::Dataset& registros, const fw::TableReport& relatorio, QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;
    QRadioButton* rbExcel;
    QRadioButton* rbPdf;
    QLineEdit* edtCaminho;
    QToolButton* btnCaminho;
    QToolButton* B_Salvar;
    void Salvar();

private:
    const db::Dataset& m_registros;
    const fw::TableReport& m_relatorio;
    std::unique_ptr<TF_Print_Form5> m_print;
};
