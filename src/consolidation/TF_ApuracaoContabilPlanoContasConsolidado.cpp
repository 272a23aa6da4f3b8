#include "TF_ApuracaoContabilPlanoContasConsolidado.h"

#include "consolidation/CellFormat.h"
#include "framework/JanelasPesquisa.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace {

QString t(const char* s) { return QString::fromUtf8(s); }

QToolButton* botao(QWidget* pai, const QString& nome, const QString& texto)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAction* acao(QWidget* grade, const QString& texto, const QKeySequence& atalho, QToolButton* clica)
{
    auto* a = new QAction(texto, grade);
    a->setShortcut(atalho);
    a->setShortcutContext(Qt::WidgetShortcut);
    grade->addAction(a);
    if (clica)
        ui::onTrigger(a, grade, [clica] {
            if (clica->isEnabled())
                clica->click();
        });
    return a;
}

} // namespace

TF_ApuracaoContabilPlanoContasConsolidado::TF_ApuracaoContabilPlanoContasConsolidado(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName("F_ApuracaoContabilPlanoContasConsolidado");
    setWindowTitle(t("Detalhes - Plano de Contas Consolidado"));
    resize(820, 560);
    auto* cabecalho = new QWidget(body());
    auto* fc = new QHBoxLayout(cabecalho);
    lblCodigo = new QLabel(cabecalho);
    lblCodigo->setObjectName("lblCodigo");
    lblClassificacao = new QLabel(cabecalho);
    lblClassificacao->setObjectName("lblClassificacao");
    lblDescricao = new QLabel(cabecalho);
    lblDescricao->setObjectName("lblDescricao");
    fc->addWidget(new QLabel(t("Código"), cabecalho));
    fc->addWidget(lblCodigo);
    fc->addSpacing(12);
    fc->addWidget(new QLabel(t("Classificação"), cabecalho));
    fc->addWidget(lblClassificacao);
    fc->addSpacing(12);
    fc->addWidget(new QLabel(t("Descrição"), cabecalho));
    fc->addWidget(lblDescricao, 1);
    bodyLayout()->addWidget(cabecalho);

    auto apuracao = [this] { return m_apuracao; };
    auto conta = [this] { return m_conta; };
    consolidacao::PreparaMapeamento(Q_Mapeamento, apuracao, conta);
    consolidacao::PreparaValoresEliminados(Q_ValoresElimindados, apuracao, conta);
    // The account's own row ("Automático") is not the user's to change.
    Q_Mapeamento.beforeEdit.add([](db::Dataset& d) {
        if (d.value("ORIGEM").toString() != "Manual")
            throw db::Abort();
    });
    DS_Mapeamento.setDataset(&Q_Mapeamento);
    DS_ValoresElimindados.setDataset(&Q_ValoresElimindados);

    grbMapeamento = montaGrade(t("Mapeamento de Contas"), Q_Mapeamento, DS_Mapeamento, grdMapeamento, "grdMapeamento",
                               {{"CODIGO_EMPRESA", t("Código"), 70},
                                {"RAZAO_SOCIAL", t("Razão Social"), 300, true, true},
                                {"CONTA", "Conta", 90},
                                {"ORIGEM", "Origem", 90, true, true}},
                               btnInserirMapeamento, btnAlterarMapeamento, btnExcluirMapeamento,
                               btnPesquisarMapeamento, "Mapeamento", PopupMapeamento);
    grbValoresEliminados =
        montaGrade(t("Valores Eliminados"), Q_ValoresElimindados, DS_ValoresElimindados, grdValoresEliminados,
                   "grdValoresEliminados",
                   {{"EMPRESA_PARTICIPANTE", "Empresa Participante", 80},
                    {"RAZAO_SOCIAL", t("Razão Social"), 220, true, true},
                    {"CONTA_CONTRA_PARTIDA", "Contra Partida", 90},
                    {"DESCRICAO_CONTRA_PARTIDA", t("Descrição"), 220, true, true},
                    {"VALOR", "Valor", 100},
                    {"TIPO", "D/C", 40}},
                   btnInserirValor, btnAlterarValor, btnExcluirValor, btnPesquisarValor, "Valor", PopupValores);
    auto* valor = new consolidacao::CellFormat(grdValoresEliminados);
    valor->money = true;
    grdValoresEliminados->setItemDelegateForColumn(grdValoresEliminados->columnOf("VALOR"), valor);

    ui::onClick(btnInserirMapeamento, this, [this] { InserirMapeamento(); });
    ui::onClick(btnAlterarMapeamento, this, [this] { AlterarMapeamento(); });
    ui::onClick(btnExcluirMapeamento, this, [this] { ExcluirMapeamento(); });
    ui::onClick(btnPesquisarMapeamento, this, [this] { Pesquisa(grdMapeamento); });
    ui::onClick(btnInserirValor, this, [this] { InserirValor(); });
    ui::onClick(btnAlterarValor, this, [this] { AlterarValor(); });
    ui::onClick(btnExcluirValor, this, [this] { ExcluirValor(); });
    ui::onClick(btnPesquisarValor, this, [this] { Pesquisa(grdValoresEliminados); });
    ui::connectGuarded(grdMapeamento, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        AlterarMapeamento();
    });
    connect(&Q_Mapeamento, &db::Dataset::currentChanged, this, [this] { AtivaBotoesMapeamento(); });
    connect(&Q_Mapeamento, &db::Dataset::rowsReset, this, [this] { AtivaBotoesMapeamento(); });
}

QGroupBox* TF_ApuracaoContabilPlanoContasConsolidado::montaGrade(
    const QString& titulo, db::Dataset&, ui::DataSource& ds, ui::DBGrid*& grade, const char* nomeGrade,
    const QVector<ui::GridColumn>& colunas, QToolButton*& inserir, QToolButton*& alterar, QToolButton*& excluir,
    QToolButton*& pesquisar, const char* prefixo, QMenu*& menu)
{
    auto* g = new QGroupBox(titulo, body());
    auto* l = new QVBoxLayout(g);
    auto* barra = new QHBoxLayout();
    const QString p = prefixo;
    inserir = botao(g, "btnInserir" + p, "Inserir item");
    alterar = botao(g, "btnAlterar" + p, "Alterar item");
    excluir = botao(g, "btnExcluir" + p, "Excluir item");
    pesquisar = botao(g, "btnPesquisar" + p, "Pesquisar");
    pesquisar->setToolTip("F3");
    for (QToolButton* b : {inserir, alterar, excluir, pesquisar})
        barra->addWidget(b);
    barra->addStretch(1);
    l->addLayout(barra);
    grade = new ui::DBGrid(g);
    grade->setObjectName(nomeGrade);
    grade->setDataSource(&ds);
    grade->setColumns(colunas);
    grade->setEditable(true);
    grade->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grade->installEventFilter(this);
    l->addWidget(grade);
    menu = new QMenu(g);
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    menu->addAction(acao(grade, t("&Adiciona"), QKeySequence(Qt::Key_Insert), inserir));
    menu->addAction(acao(grade, t("&Modifica"), {}, alterar));
    menu->addAction(acao(grade, t("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete), excluir));
    bodyLayout()->addWidget(g, 1);
    return g;
}

void TF_ApuracaoContabilPlanoContasConsolidado::Mostra(const consolidacao::Apuracao& apuracao, double codigoConta,
                                                       const QString& conta, const QString& classificacao,
                                                       const QString& descricao)
{
    m_apuracao = apuracao;
    m_conta = codigoConta;
    lblCodigo->setText(conta);
    lblClassificacao->setText(classificacao);
    lblDescricao->setText(descricao);
    for (db::Dataset* q : {&Q_Mapeamento, &Q_ValoresElimindados}) {
        q->close();
        q->bind("ID_APURACAO_CONTABIL", apuracao.id);
        q->bind("CODIGO_CONTA_CONTABIL", codigoConta);
        q->open();
    }
    AtivaBotoesMapeamento();
    showModal();
    Q_Mapeamento.close();
    Q_ValoresElimindados.close();
}

void TF_ApuracaoContabilPlanoContasConsolidado::AtivaBotoesMapeamento()
{
    const bool manual = Q_Mapeamento.isActive() && Q_Mapeamento.currentRow() >= 0
                        && Q_Mapeamento.value("ORIGEM").toString() == "Manual";
    btnAlterarMapeamento->setEnabled(manual);
    btnExcluirMapeamento->setEnabled(manual);
}

void TF_ApuracaoContabilPlanoContasConsolidado::insere(ui::DBGrid* grid, const QString& primeiraColuna)
{
    db::Dataset* q = grid->dataset();
    if (!q || !q->isActive() || q->isEditing())
        return;
    q->append();
    const QModelIndex i = grid->model()->index(q->currentRow(), grid->columnOf(primeiraColuna));
    grid->setCurrentIndex(i);
    grid->setFocus(Qt::OtherFocusReason);
    grid->edit(i);
}

void TF_ApuracaoContabilPlanoContasConsolidado::altera(ui::DBGrid* grid)
{
    db::Dataset* q = grid->dataset();
    if (!q || !q->isActive() || q->currentRow() < 0 || q->isEditing())
        return;
    q->edit();
    grid->setFocus(Qt::OtherFocusReason);
    if (grid->currentIndex().isValid())
        grid->edit(grid->currentIndex());
}

void TF_ApuracaoContabilPlanoContasConsolidado::exclui(ui::DBGrid* grid)
{
    db::Dataset* q = grid->dataset();
    if (!q || !q->isActive() || q->currentRow() < 0)
        return;
    if (ui::Dialogs::confirmation(t("Deseja excluir registro?"), ui::Answer::Yes | ui::Answer::No) != ui::Answer::Yes)
        return;
    if (q->state() == db::DataState::Insert) {
        q->cancel();
        return;
    }
    if (q->isEditing())
        q->cancel();
    q->remove();
}

void TF_ApuracaoContabilPlanoContasConsolidado::InserirMapeamento() { insere(grdMapeamento, "CODIGO_EMPRESA"); }

void TF_ApuracaoContabilPlanoContasConsolidado::AlterarMapeamento()
{
    if (btnAlterarMapeamento->isEnabled())
        altera(grdMapeamento);
}

void TF_ApuracaoContabilPlanoContasConsolidado::ExcluirMapeamento()
{
    if (btnExcluirMapeamento->isEnabled())
        exclui(grdMapeamento);
}

void TF_ApuracaoContabilPlanoContasConsolidado::InserirValor() { insere(grdValoresEliminados, "EMPRESA_PARTICIPANTE"); }
void TF_ApuracaoContabilPlanoContasConsolidado::AlterarValor() { altera(grdValoresEliminados); }
void TF_ApuracaoContabilPlanoContasConsolidado::ExcluirValor() { exclui(grdValoresEliminados); }

void TF_ApuracaoContabilPlanoContasConsolidado::poeValor(ui::DBGrid* grid, const QString& campo, const QVariant& valor)
{
    db::Dataset* q = grid->dataset();
    const int coluna = grid->columnOf(campo);
    if (!q || coluna < 0 || q->currentRow() < 0)
        return;
    grid->model()->setData(grid->model()->index(q->currentRow(), coluna), valor.toString(), Qt::EditRole);
}

void TF_ApuracaoContabilPlanoContasConsolidado::Pesquisa(ui::DBGrid* grid)
{
    db::Dataset* q = grid->dataset();
    if (!q || !q->isActive() || q->currentRow() < 0)
        return;
    const QString campo = grid->currentField();
    QVariant escolhido;
    if (grid == grdMapeamento && campo == "CODIGO_EMPRESA") {
        escolhido = PesquisaGlobal5()->Open(consolidacao::SqlPesquisaMatrizes(m_apuracao.empresa), 1, 3, 3,
                                            pgWordSearch);
    } else if (grid == grdMapeamento && campo == "CONTA") {
        escolhido = PesquisaGlobal5()->Open(consolidacao::SqlPesquisaContas(q->value("CODIGO_EMPRESA").toDouble()),
                                            1, 2, 3, pgWordSearch);
    } else if (grid == grdValoresEliminados && campo == "EMPRESA_PARTICIPANTE") {
        escolhido = PesquisaGlobal5()->Open(consolidacao::SqlPesquisaMatrizes(), 1, 3, 3, pgWordSearch);
    } else if (grid == grdValoresEliminados && campo == "CONTA_CONTRA_PARTIDA") {
        escolhido = PesquisaGlobal5()->Open(consolidacao::SqlPesquisaContas(m_apuracao.empresa), 1, 2, 3,
                                            pgWordSearch);
    } else {
        return;
    }
    if (!escolhido.isNull())
        poeValor(grid, campo, escolhido);
}

bool TF_ApuracaoContabilPlanoContasConsolidado::FormCloseQuery()
{
    // A row still being edited is posted (a refusal keeps the window open).
    return ui::guard(this, [this] {
        for (db::Dataset* q : {&Q_Mapeamento, &Q_ValoresElimindados})
            if (q->isActive() && q->isEditing())
                q->post();
    });
}

bool TF_ApuracaoContabilPlanoContasConsolidado::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
        for (ui::DBGrid* g : {grdMapeamento, grdValoresEliminados})
            if (o == g) {
                ui::guard(this, [&] { Pesquisa(g); });
                return true;
            }
    }
    return TF_Single_Form5::eventFilter(o, e);
}
