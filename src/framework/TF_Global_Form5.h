#pragma once
// The plain base windows: the white tool bar (TF_Global_Form5), a tool window with "&Sair"
// (TF_Single_Form5, Esc closes, Enter moves to the next control) and a consultation window
// (TF_Consult_Form5: "&Localizar", "&Detalhes", "&Imprime", a hidden "&Gráfico", a print set-up).
#include "FormBase.h"

#include <QPrinter>
#include <memory>

class TF_Global_Form5 : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Sair1;

protected:
    virtual void B_SairClick() { close(); }
    void retranslate() override;

private:
    void applyTexts();
};

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);

    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    // The printer set-up of the window (PrintDialog1).
    QPrinter& printer() { return *m_printer; }
    bool PrintDialog1();

    // Orders the grid's dataset by the column whose title was clicked.
    void CliqueTitulo(ui::DBGrid* grid, const QString& field);

protected:
    virtual void B_LocalizaClick() { removeFocus(); }
    virtual void b_detalheClick() {}
    virtual void b_imprimeClick() {}
    virtual void b_graficoClick() {}
    void retranslate() override;

private:
    void applyTexts();
    std::unique_ptr<QPrinter> m_printer;
};
