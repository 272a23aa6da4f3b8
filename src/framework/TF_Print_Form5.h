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

#include <QPrinter>
#include <memory>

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

protected:
    void retranslate() override;

private:
    void executa(void (TF_Print_Form5::*action)());
    void applyTexts();
    std::unique_ptr<QPrinter> m_printer;
};
