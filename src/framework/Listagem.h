#pragma once
// The listing of a grid (the list windows' print button) and the report viewer.
#include "FormBase.h"
#include "TableReport.h"

class QPrintPreviewWidget;
class QComboBox;
class QLineEdit;
class QLabel;

namespace ui {
class DBGrid;
}

// The banded listing of a grid: its columns in order, numbers to the right; a column past the
// portrait page turns the page to landscape, and one that still does not fit is left out.
class TF_Listagem5 {
public:
    fw::TableReport report;
    QStringList droppedColumns;   // the fields left out
    // Lays the listing out from the grid's visible columns; nothing without a dataset.
    void CriaRelatorio(ui::DBGrid* grid);
};

// The report viewer: pages, zoom, printing.
class TF_Preview : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    // Shows the report modally.
    void Execute(const fw::TableReport& report);
    int pageCount() const;
    int currentPage() const;
    void goToPage(int page);

    QToolButton* B_Primeira;
    QToolButton* B_Anterior;
    QToolButton* B_Proxima;
    QToolButton* B_Ultima;
    QLineEdit* edtPagina;
    QComboBox* cmbZoom;
    QToolButton* B_Imprime;
    QToolButton* B_Sair;
    QLabel* lblStatus;
    QPrintPreviewWidget* viewer;

protected:
    void retranslate() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void applyTexts();
    void applyZoom();
    void updateStatus();
    const fw::TableReport* m_report = nullptr;
};

namespace fw {
// The list window's print: the listing of the grid titled as given, shown in the viewer.
void ImprimeListagem(ui::DBGrid* grid, const QString& title);
}
