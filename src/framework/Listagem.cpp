/*
 * Turns a grid into a printable table and shows it in a modal viewer. CriaRelatorio picks the
 * columns that fit the page and copies the dataset's texts into a TableReport; Execute lends that
 * report to the viewer, whose preview and print button both draw it through the same print call.
 * Paging runs through goToPage, which clamps the number and refreshes the page box and status
 * line. The report is borrowed through m_report, so it must outlive the modal call.
 */
#include "Listagem.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QAbstractScrollArea>

void TF_Listagem5::CriaRelatorio(ui::DBGrid* grid)
{
    // Everything is reset first, so the object can be reused; without an active dataset the report
    // keeps just its title and footer.
    report = fw::TableReport();
    droppedColumns.clear();
    report.title = QObject::tr("Título do Relatório");
    report.footer = QStringLiteral(" ORVEX - Sistemas Corporativos");
    db::Dataset* ds = grid ? grid->dataset() : nullptr;
    if (!ds || !ds->isActive())
        return;
    struct Col {
        int field;
        fw::ReportColumn c;
    };
    QVector<Col> cols;
    double left = 0;
    for (int i = 0; i < grid->columns().size(); ++i) {
        if (grid->isColumnHidden(i))
            continue;
        const int fi = ds->fieldIndex(grid->fieldOf(i));
        // A column whose field the dataset does not have is skipped without being listed in
        // droppedColumns.
        if (fi < 0)
            continue;
        fw::ReportColumn c;
        c.title = grid->datasetModel()->headerData(i, Qt::Horizontal).toString();
        // Example: 100 pixels give 75 points; a column of 10 pixels is raised to 20 and gives 15.
        c.width = qMax(20, grid->columnWidth(i)) * 0.75;   // screen pixels to points
        const db::FieldType t = ds->fieldType(fi);
        c.alignRight = t == db::FieldType::Integer || t == db::FieldType::Double;
        // The first column that overflows portrait turns the page, and the test below then
        // measures against the landscape width. The page does not turn back, and the columns
        // already taken keep their places.
        if (left + c.width > fw::TableReport::bandWidth(report.landscape) && !report.landscape)
            report.landscape = true;
        // A dropped column does not advance left, so a narrower one after it can still fit: with
        // 30 points free, a 75 point column is dropped and a following 15 point one is kept.
        if (left + c.width > fw::TableReport::bandWidth(report.landscape)) {
            droppedColumns << grid->fieldOf(i);
            continue;
        }
        left += c.width;
        cols.push_back({fi, c});
    }
    for (const Col& c : cols)
        report.columns.push_back(c.c);
    // Cells are read by dataset field index in the order of cols, which keeps each row aligned
    // with report.columns when hidden or dropped columns leave gaps.
    for (int r = 0; r < ds->recordCount(); ++r) {
        QStringList row;
        for (const Col& c : cols)
            row << ds->textAt(r, c.field);
        report.rows.push_back(row);
    }
}

// ---------------------------------------------------------------------------------------------

TF_Preview::TF_Preview(QWidget* parent) : fw::FormBase(parent)
{
    setObjectName("F_Preview");
    B_Primeira = addToolButton("B_Primeira");
    B_Anterior = addToolButton("B_Anterior");
    edtPagina = new QLineEdit(ToolBar1);
    edtPagina->setObjectName("edtPagina");
    edtPagina->setMaximumWidth(60);
    ToolBar1->layout()->addWidget(edtPagina);
    B_Proxima = addToolButton("B_Proxima");
    B_Ultima = addToolButton("B_Ultima");
    cmbZoom = new QComboBox(ToolBar1);
    cmbZoom->setObjectName("cmbZoom");
    ToolBar1->layout()->addWidget(cmbZoom);
    B_Imprime = addToolButton("B_Imprime");
    B_Sair = addToolButton("B_Sair");
    markClosingButton(B_Sair);
    viewer = new QPrintPreviewWidget(body());
    viewer->setObjectName("viewer");
    bodyLayout()->addWidget(viewer, 1);
    lblStatus = new QLabel(body());
    bodyLayout()->addWidget(lblStatus);
    resize(900, 700);

    // The preview widget asks for its pages here. Outside Execute m_report is null and nothing is
    // drawn.
    connect(viewer, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        ui::guard(this, [&] {
            if (m_report)
                m_report->print(*p);
        });
    });
    // A new preview can change the number of pages, so the status is refreshed each time.
    connect(viewer, &QPrintPreviewWidget::previewChanged, this, [this] { updateStatus(); });
    onClick(B_Primeira, [this] { goToPage(1); });
    onClick(B_Anterior, [this] { goToPage(currentPage() - 1); });
    onClick(B_Proxima, [this] { goToPage(currentPage() + 1); });
    onClick(B_Ultima, [this] { goToPage(pageCount()); });
    onClick(B_Sair, [this] { close(); });
    onClick(B_Imprime, [this] {
        QPrinter printer;
        if (m_report && ui::Dialogs::choosePrinter(printer, this))
            m_report->print(printer);
    });
    // The activated signal comes from the user's choice, not from setCurrentIndex, so refilling
    // the list does not change the zoom and Execute has to call applyZoom itself.
    ui::connectGuarded(cmbZoom, qOverload<int>(&QComboBox::activated), this, [this](int) { applyZoom(); });
    ui::connectGuarded(edtPagina, &QLineEdit::editingFinished, this,
                       [this] { goToPage(edtPagina->text().toInt()); });
    edtPagina->installEventFilter(this);
    applyTexts();
}

void TF_Preview::applyTexts()
{
    setWindowTitle(tr("Visualização"));
    B_Primeira->setText("|<");
    B_Primeira->setToolTip(tr("Primeira página"));
    B_Anterior->setText("<");
    B_Anterior->setToolTip(tr("Página anterior"));
    B_Proxima->setText(">");
    B_Proxima->setToolTip(tr("Próxima página"));
    B_Ultima->setText(">|");
    B_Ultima->setToolTip(tr("Última página"));
    edtPagina->setToolTip(tr("Ir para a página ..."));
    B_Imprime->setText(tr("&Imprime"));
    B_Sair->setText(tr("&Sair"));
    // Read before clear(), which loses the selection. On the first call the list is empty and
    // gives -1, which becomes entry 0 below.
    const int zoom = cmbZoom->currentIndex();
    cmbZoom->clear();
    cmbZoom->addItems({tr("Largura da Página"), tr("Página Inteira"), tr("Tamanho Normal"), "10%", "25%", "50%",
                       "75%", "100%", "150%"});
    cmbZoom->setCurrentIndex(qMax(0, zoom));
}

void TF_Preview::retranslate()
{
    fw::FormBase::retranslate();
    applyTexts();
}

void TF_Preview::applyZoom()
{
    // The first three cases depend on the order of the entries in applyTexts; their texts are
    // translated and cannot be compared.
    switch (cmbZoom->currentIndex()) {
    case 0: viewer->fitToWidth(); return;
    case 1: viewer->fitInView(); return;
    case 2: viewer->setZoomMode(QPrintPreviewWidget::CustomZoom); viewer->setZoomFactor(1.0); return;
    default: {
        // The percentages are read from their text: "75%" gives a factor of 0.75. A new percentage
        // entry needs no code here.
        QString t = cmbZoom->currentText();
        viewer->setZoomMode(QPrintPreviewWidget::CustomZoom);
        viewer->setZoomFactor(t.remove('%').toDouble() / 100.0);
    }
    }
}

int TF_Preview::pageCount() const { return viewer->pageCount(); }

int TF_Preview::currentPage() const { return viewer->currentPage(); }

void TF_Preview::goToPage(int page)
{
    // Example: in a report of 5 pages, 9 goes to page 5 and 0 to page 1. Text that is not a number
    // arrives as 0, and the inner qMax keeps the upper bound at 1 when there are no pages.
    viewer->setCurrentPage(qBound(1, page, qMax(1, pageCount())));
    updateStatus();
}

void TF_Preview::updateStatus()
{
    // Overwrites what was typed with the page actually shown; setText does not emit
    // editingFinished, so this does not loop back into goToPage.
    edtPagina->setText(QString::number(currentPage()));
    lblStatus->setText(tr("Página %1 de %2").arg(currentPage()).arg(pageCount()));
}

bool TF_Preview::eventFilter(QObject* o, QEvent* e)
{
    // While the page box has the focus, these keys drive the preview instead of the text cursor.
    // They are consumed even when no scroll bar is found.
    if (o == edtPagina && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        auto* area = viewer->findChild<QAbstractScrollArea*>();
        QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
        switch (k->key()) {
        case Qt::Key_Home:
            if (ctrl) goToPage(1); else if (bar) bar->setValue(bar->minimum());
            return true;
        case Qt::Key_End:
            if (ctrl) goToPage(pageCount()); else if (bar) bar->setValue(bar->maximum());
            return true;
        case Qt::Key_PageUp:
            // The scroll bar limits the value to its own range, so no check is needed at either
            // end.
            if (bar) bar->setValue(bar->value() - 10 * bar->singleStep());
            return true;
        case Qt::Key_PageDown:
            if (bar) bar->setValue(bar->value() + 10 * bar->singleStep());
            return true;
        case Qt::Key_Up:
            if (bar) bar->setValue(bar->value() - bar->singleStep());
            return true;
        case Qt::Key_Down:
            if (bar) bar->setValue(bar->value() + bar->singleStep());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Consuming Enter here keeps it from the line edit, so the page change is made
            // directly.
            goToPage(edtPagina->text().toInt());
            return true;
        default:
            break;
        }
    }
    return fw::FormBase::eventFilter(o, e);
}

void TF_Preview::Execute(const fw::TableReport& report)
{
    // Set before updatePreview, because the painting handler draws from it.
    m_report = &report;
    viewer->setOrientation(report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    viewer->updatePreview();
    cmbZoom->setCurrentIndex(0);
    applyZoom();
    updateStatus();
    showModal();
    m_report = nullptr;
}

namespace fw {

void ImprimeListagem(ui::DBGrid* grid, const QString& title)
{
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(grid);
    // Set after CriaRelatorio, which replaces the whole report together with its title.
    listagem.report.title = title;
    TF_Preview preview;
    preview.Execute(listagem.report);
}

} // namespace fw
