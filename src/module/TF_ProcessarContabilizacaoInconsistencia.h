#pragma once
// The list of inconsistencies of the online accounting posting (INCONSISTENCIA_CONTABILIZACAO),
// with its count and its printed report.
#include "framework/TF_Global_Form5.h"
#include "framework/TableReport.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DBGrid.h"

class QLabel;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    db::Dataset Q_Inconsistencia;
    ui::DataSource DS_Inconsistencia;
    ui::DBGrid* cxGrid;
    QLabel* lblTotal;          // "Total:" and the number of rows
    QToolButton* B_Imprime;
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // The report "Relação Inconsistências Contabilização" of the rows as they are.
    fw::TableReport Relatorio() const;
    // "&Imprime": prints the report on the printer the user chooses.
    void B_ImprimeClick();

protected:
    void retranslate() override;

private:
    void applyTexts();
    void atualizaTotal();
};

// The window while the error window shows it.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
