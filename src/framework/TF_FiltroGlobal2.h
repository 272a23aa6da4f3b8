#pragma once
// The filter dialog of the list windows: criteria rows (connector, column, operator, values) that
// rebuild the WHERE part of the list's query. Values are bound as parameters of their column's
// type (dates as dates); only the dataset's own column names are written into the SQL, quoted.
// The new text is tried first: if it does not run, "Erro no Critério de Seleção!" and the list is
// left as it was.
#include "FormBase.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DBGrid.h"

class TF_FiltroGlobal2 : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);

    db::Dataset Q_Criterio;              // CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2
    ui::DataSource DS_Criterio;
    ui::DBGrid* DBGrid1;
    ui::DBComboBox* cmbConector;
    ui::DBComboBox* cmbCampo;
    ui::DBComboBox* cmbOperador;
    ui::DBEdit* edtValor1;
    ui::DBEdit* edtValor2;
    QToolButton* B_Insere;
    QToolButton* B_Exclui;
    QToolButton* B_OK;
    QToolButton* B_Cancela;

    static const QStringList Operadores;

    // Shows the dialog on the dataset; true when the dataset was filtered.
    bool Filtro(db::Dataset& ds);
    // Builds and tries the criteria, then applies them (the "OK" button). False when refused.
    bool Aplica();

    // The SQL lines and parameters the criteria give for a dataset (throws db::Abort after
    // showing the message of a criterion that does not read).
    struct Criterios {
        QStringList lines;
        QMap<QString, QVariant> params;
    };
    Criterios MontaCriterios(const db::Dataset& ds);

protected:
    void retranslate() override;

private:
    void applyTexts();
    void operadorMudou();
    db::Dataset* m_ds = nullptr;
    QString m_defaultField;
    QMap<QString, QVariant> m_params;
    bool m_applied = false;
    QVector<QWidget*> m_labels;
};
