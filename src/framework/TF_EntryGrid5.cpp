#include "TF_EntryGrid5.h"

#include "Listagem.h"
#include "TF_FiltroGlobal2.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

TF_EntryGrid5::TF_EntryGrid5(QWidget* parent) : fw::FormBase(parent), DS_MainTable(&MainTable)
{
    setObjectName("F_EntryGrid5");
    MainTable.setObjectName("MainTable");
    DS_MainTable.setObjectName("DS_MainTable");
    MainTable.setCachedUpdates(true);
    Q_Criterio_Filtro2.setObjectName("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2.defineFields({{"CONECTOR", db::FieldType::Text, 2},
                                     {"CAMPO", db::FieldType::Text, 30},
                                     {"OPERADOR", db::FieldType::Text, 15},
                                     {"VALOR1", db::FieldType::Text, 40},
                                     {"VALOR2", db::FieldType::Text, 40}});

    B_Novo = addToolButton("B_Novo");
    B_Altera = addToolButton("B_Altera");
    B_Exclui = addToolButton("B_Exclui");
    B_Localiza = addToolButton("B_Localiza");
    B_Pesquisa_Principal = addToolButton("B_Pesquisa_Principal");
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = addToolButton("B_Filtro");
    B_Print = addToolButton("B_Print");
    B_Sair = addToolButton("B_Sair");
    markClosingButton(B_Sair);

    PopupMenu1 = addPopupMenu("PopupMenu1");
    Novo1 = addMenuEntry(PopupMenu1, "Novo1", QKeySequence(Qt::Key_Insert), B_Novo);
    Altera1 = addMenuEntry(PopupMenu1, "Altera1", QKeySequence(Qt::ALT | Qt::Key_Return), B_Altera);
    Exclui1 = addMenuEntry(PopupMenu1, "Exclui1", QKeySequence(Qt::CTRL | Qt::Key_Delete), B_Exclui);
    Filtro1 = addMenuEntry(PopupMenu1, "Filtro1", QKeySequence(Qt::CTRL | Qt::Key_F), B_Filtro);
    Imprime1 = addMenuEntry(PopupMenu1, "Imprime1", QKeySequence(Qt::CTRL | Qt::Key_P), B_Print);
    Sair1 = addMenuEntry(PopupMenu1, "Sair1", QKeySequence(Qt::ALT | Qt::Key_F4), B_Sair);

    onClick(B_Novo, [this] { B_NovoClick(); });
    onClick(B_Altera, [this] { B_AlteraClick(); });
    onClick(B_Exclui, [this] { B_ExcluiClick(); });
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
    onClick(B_Pesquisa_Principal, [this] { B_Pesquisa_PrincipalClick(); });
    onClick(B_Filtro, [this] { B_FiltroClick(); });
    onClick(B_Print, [this] { B_PrintClick(); });
    onClick(B_Sair, [this] { B_SairClick(); });

    // The buttons follow the rows: after opening, each post and each delete (and when rows come
    // back after a failed delete).
    auto refresh = [this](db::Dataset&) { Ativa_Desativa_Botoes(); };
    MainTable.afterOpen.add(refresh);
    MainTable.afterPost.add(refresh);
    MainTable.afterDelete.add(refresh);
    MainTable.afterScroll.add(refresh);
    applyTexts();
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    MainTable.close();
}

void TF_EntryGrid5::applyTexts()
{
    B_Novo->setText(tr("&Novo"));
    B_Novo->setToolTip(tr("Cria um novo registro"));
    B_Altera->setText(tr("&Altera"));
    B_Altera->setToolTip(tr("Altera o registro corrente"));
    B_Exclui->setText(tr("&Exclui"));
    B_Exclui->setToolTip(tr("Exclui o registro corrente"));
    B_Localiza->setText(tr("&Localiza"));
    B_Localiza->setToolTip(tr("Localiza um registro"));
    B_Pesquisa_Principal->setText(tr("&Pesquisa"));
    B_Pesquisa_Principal->setToolTip(tr("Localiza um registro"));
    B_Filtro->setText(tr("&Filtro"));
    B_Filtro->setToolTip(tr("Filtra os dados"));
    B_Print->setText(tr("&Imprime"));
    B_Print->setToolTip(tr("Imprime relatório de conferência"));
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a janela"));
    Novo1->setText(tr("&Novo"));
    Altera1->setText(tr("&Altera"));
    Exclui1->setText(tr("&Exclui"));
    Filtro1->setText(tr("&Filtro"));
    Imprime1->setText(tr("&Imprime"));
    Sair1->setText(tr("&Sair"));
}

void TF_EntryGrid5::retranslate()
{
    fw::FormBase::retranslate();
    applyTexts();
}

void TF_EntryGrid5::LePermissoes()
{
    const fw::Permissoes p = fw::LePermissoes();
    NO_Insert = p.noInsert;
    NO_Update = p.noUpdate;
    NO_Delete = p.noDelete;
}

void TF_EntryGrid5::FormShow()
{
    if (!Q_Criterio_Filtro2.isActive())
        Q_Criterio_Filtro2.open();
    QCoreApplication::processEvents();
    LePermissoes();
    if (!MainTable.isActive())
        MainTable.open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose()
{
    Q_Criterio_Filtro2.close();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->setEnabled(!NO_Insert);
    const bool rows = MainTable.isActive() && MainTable.recordCount() > 0;
    // Buttons a descendant hid stay as they are.
    if (!B_Altera->isHidden())
        B_Altera->setEnabled(rows);
    if (!B_Print->isHidden())
        B_Print->setEnabled(rows);
    if (!B_Exclui->isHidden())
        B_Exclui->setEnabled(rows && !NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::CliqueTitulo(const QString& field)
{
    fw::ordenaPorColuna(MainTable, field);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid* grid, const QString& field)
{
    db::Dataset* ds = grid ? grid->dataset() : &MainTable;
    if (!ds)
        return;
    const bool descending = grid && grid->sortedField() == field.toUpper() && grid->sortedAscending();
    fw::ordenaPorColuna(*ds, field, descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    if (grid)
        grid->setSortIndicatorField(field, !descending);
}

void TF_EntryGrid5::B_FiltroClick()
{
    // The filter window lives for this one use, whatever happens.
    std::unique_ptr<TF_FiltroGlobal2> f(new TF_FiltroGlobal2(this));
    F_FiltroGlobal2 = f.get();
    if (!Q_Criterio_Filtro2.isActive())
        Q_Criterio_Filtro2.open();
    fw::CopiaRegistros(Q_Criterio_Filtro2, f->Q_Criterio);
    if (f->Filtro(MainTable))
        fw::CopiaRegistros(f->Q_Criterio, Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick()
{
    fw::ImprimeListagem(Grid, tr("Listagem ") + windowTitle());
}
