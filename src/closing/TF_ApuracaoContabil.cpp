/*
 * Runs the list window of a company's accounting closings. The row current in the company query
 * decides everything: scrolling it reopens the closings dataset, which binds that company's code
 * each time it opens. Creating, changing and deleting are handed to a detail window, created at
 * the first show and working on the same dataset. The window also serves as the environment of the
 * closing rules, answering from the open detail window where it can and otherwise from the
 * defaults, which read the record.
 */
#include "TF_ApuracaoContabil.h"

#include "closing/ApuracaoContabilSql.h"
#include "closing/ConsultasApuracao.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "framework/Exportacao.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/ProgramIcon.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>

// A QPointer turns null by itself once the window is destroyed, so code elsewhere can test it
// before use.
QPointer<TF_ApuracaoContabil> F_ApuracaoContabil;

TF_ApuracaoContabil::TF_ApuracaoContabil(QWidget* parent) : TF_EntryGrid5(parent), DS_Empresa(&Q_Empresa)
{
    setObjectName("F_ApuracaoContabil");
    F_ApuracaoContabil = this;
    ui::useProgramIcon();
    resize(760, 480);

    // Masks of the tax numbers, from the host's configuration.
    const closing::Mascaras m = closing::MascarasCnpjCpf();
    MASK_CPF = m.cpf;
    MASK_CNPJ = m.cnpj;

    // The closings and their rules.
    closing::PreparaMainTable(MainTable);
    // The rules keep references to the dataset, to this window as their environment and to
    // v_ultima_apuracao, which they write when a closing is created. All three must outlive
    // m_regras.
    m_regras = std::make_unique<closing::RegistroApuracao>(MainTable, *this, v_ultima_apuracao);
    // The bind runs at each open, so close() followed by open() is all it takes to list another
    // company. With no company current it binds 0.
    MainTable.beforeOpen.add([this](db::Dataset& t) { t.bind("EMPRESA", CodigoEmpresa()); });

    // The company list; choosing another company lists its closings.
    Q_Empresa.setObjectName("Q_Empresa");
    Q_Empresa.setSql(closing::SqlEmpresas());
    Q_Empresa.afterScroll.add([this](db::Dataset&) {
        // Reopening here would close the dataset under a record still being edited.
        if (MainTable.isEditing())
            return;
        MainTable.close();
        MainTable.open();
    });

    auto* topo = new QWidget(body());
    auto* lt = new QHBoxLayout(topo);
    lt->setContentsMargins(0, 0, 0, 0);
    lblEmpresa = new QLabel(topo);
    lblEmpresa->setObjectName("lblEmpresa");
    DBLookupComboBoxEmpresa = new ui::DBLookupCombo(topo);
    DBLookupComboBoxEmpresa->setObjectName("DBLookupComboBoxEmpresa");
    DBLookupComboBoxEmpresa->setListSource(&Q_Empresa, "CODIGO_EMPRESA", "RAZAO_SOCIAL");
    DBLookupComboBoxEmpresa->setMinimumWidth(420);
    lt->addWidget(lblEmpresa);
    lt->addWidget(DBLookupComboBoxEmpresa, 1);
    bodyLayout()->addWidget(topo);

    cxGridApuracaoContabil = new ui::DBGrid(body());
    cxGridApuracaoContabil->setObjectName("cxGridApuracaoContabil");
    cxGridApuracaoContabil->setDataSource(&DS_MainTable);
    // The captions stay empty here because applyTexts fills them by position; a column added or
    // moved needs the same change in its list of titles.
    cxGridApuracaoContabil->setColumns({{"ID_APURACAO_CONTABIL", {}, 100},
                                        {"DATA_INICIAL", {}, 90},
                                        {"DATA_FINAL", {}, 90},
                                        {"USUARIO_CRIACAO", {}, 130},
                                        {"DATA_FECHAMENTO", {}, 100},
                                        {"USUARIO_FECHAMENTO", {}, 130}});
    Grid = cxGridApuracaoContabil;
    bodyLayout()->addWidget(cxGridApuracaoContabil, 1);
    // B_AlteraClick does not look at the button's state, so the double click checks it first and
    // cannot edit when the button would not.
    ui::connectGuarded(cxGridApuracaoContabil, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (B_Altera->isEnabled())
            B_AlteraClick();
    });
    ui::connectGuarded(cxGridApuracaoContabil, &ui::DBGrid::titleClicked, this,
                       [this](const QString& campo) { CliqueTituloCxGrid(cxGridApuracaoContabil, campo); });

    pnlRodape = new QWidget(body());
    pnlRodape->setObjectName("pnlRodape");
    auto* lr = new QHBoxLayout(pnlRodape);
    lr->setContentsMargins(0, 0, 0, 0);
    btnExportaExcel = new QToolButton(pnlRodape);
    btnExportaExcel->setObjectName("btnExportaExcel");
    btnExportaExcel->setFocusPolicy(Qt::NoFocus);
    lr->addWidget(btnExportaExcel);
    lr->addStretch(1);
    bodyLayout()->addWidget(pnlRodape);
    onClick(btnExportaExcel, [this] { btnExportaExcelClick(); });

    // Filtering and printing are not offered here.
    for (QToolButton* b : {B_Filtro, B_Print})
        b->setVisible(false);
    for (QAction* a : {Filtro1, Imprime1})
        a->setVisible(false);
    Localizar1 = addMenuEntry(PopupMenu1, "Localizar1", QKeySequence(Qt::CTRL | Qt::Key_L), B_Localiza);

    // Sets texts on the label, the export button, the grid and Localizar1, so it has to come after
    // all of them exist.
    applyTexts();
    Q_Empresa.close();
    Q_Empresa.open();
}

TF_ApuracaoContabil::~TF_ApuracaoContabil()
{
    // The detail window is a child of this one; left to Qt's own cleanup it would be destroyed
    // only after the members of this class, including the rules and the company query.
    delete m_detalhe;
    // The rules refer to MainTable and to this window, so they are released while both still
    // exist, before the dataset is closed.
    m_regras.reset();
    MainTable.close();
}

void TF_ApuracaoContabil::applyTexts()
{
    setWindowTitle(tr("Apuração Contábil"));
    lblEmpresa->setText(tr("Empresa"));
    btnExportaExcel->setText(tr("Exportar"));
    btnExportaExcel->setToolTip(tr("Exportar"));
    Localizar1->setText(tr("&Localizar"));
    auto* model = cxGridApuracaoContabil->datasetModel();
    QVector<ui::GridColumn> cols = model->columns();
    const QStringList titulos = {tr("Chave Apuração"), tr("Data Inicial"), tr("Data Final"),
                                 tr("Usuário Apuração"), tr("Data Fechamento"), tr("Usuário Fechamento")};
    // Stops at the shorter of the two lists, so a column without a title keeps the caption it had.
    for (int i = 0; i < cols.size() && i < titulos.size(); ++i)
        cols[i].caption = titulos[i];
    cxGridApuracaoContabil->setColumns(cols);
}

void TF_ApuracaoContabil::retranslate()
{
    TF_EntryGrid5::retranslate();
    applyTexts();
}

// --- the company ---------------------------------------------------------------------------------

double TF_ApuracaoContabil::CodigoEmpresa() const
{
    // 0 stands for no company: B_NovoClick refuses to create a closing for it.
    if (!Q_Empresa.isActive() || Q_Empresa.currentRow() < 0)
        return 0;
    return Q_Empresa.value("CODIGO_EMPRESA").toDouble();
}

QString TF_ApuracaoContabil::RazaoSocialEmpresa() const
{
    if (!Q_Empresa.isActive() || Q_Empresa.currentRow() < 0)
        return {};
    return Q_Empresa.value("RAZAO_SOCIAL").toString();
}

QString TF_ApuracaoContabil::CgcEmpresa() const
{
    if (!Q_Empresa.isActive() || Q_Empresa.currentRow() < 0)
        return {};
    return closing::FormataCgc(Q_Empresa.value("TIPO_PESSOA").toString(), Q_Empresa.value("CGC").toString());
}

bool TF_ApuracaoContabil::SelecionaEmpresa(int codigoEmpresa)
{
    if (!Q_Empresa.isActive())
        return false;
    // The key is given to the lookup only after it was found in the list; an unknown code leaves
    // the selection as it was and returns false.
    for (int i = 0; i < Q_Empresa.recordCount(); ++i)
        if (Q_Empresa.valueAt(i, Q_Empresa.fieldIndex("CODIGO_EMPRESA")).toInt() == codigoEmpresa) {
            DBLookupComboBoxEmpresa->setKeyValue(codigoEmpresa);
            return true;
        }
    return false;
}

void TF_ApuracaoContabil::selecionaEmpresaDaSessao()
{
    // A session without a company, or with one that is not in the list, keeps the company already
    // selected.
    const int empresa = closing::EmpresaDaSessao(EmpresaAtual().toInt());
    if (empresa > 0)
        SelecionaEmpresa(empresa);
}

// --- showing ---------------------------------------------------------------------------------------

void TF_ApuracaoContabil::FormShow()
{
    TF_EntryGrid5::FormShow();
    v_ultima_apuracao = 0;
    // Created once and reused at later shows. Until then the new, change and delete buttons do
    // nothing, as they test this pointer.
    if (!m_detalhe) {
        m_detalhe = new TF_ApuracaoContabilDetalhe(this);
        F_ApuracaoContabilDetalhe = m_detalhe;
    }
    // The company shown in the lookup follows the list (the first one until one is chosen).
    if (Q_Empresa.isActive() && Q_Empresa.currentRow() >= 0)
        DBLookupComboBoxEmpresa->setKeyValue(Q_Empresa.value("CODIGO_EMPRESA"));
    // Comes after the lookup was set to the current row, so the session's company wins when the
    // list has it.
    selecionaEmpresaDaSessao();
}

// --- buttons -------------------------------------------------------------------------------------

void TF_ApuracaoContabil::closeEvent(QCloseEvent* e)
{
    TF_EntryGrid5::closeEvent(e);
    // The base closes the window itself (FormCloseQuery, FormClose, then hidden through done())
    // and refuses the close event, so Qt takes the window for still open: a program whose only
    // window this is ("Sair", the window's frame) would never end. A window that did close
    // accepts the event, as any closed window does.
    if (!isVisible())
        e->accept();
}

void TF_ApuracaoContabil::B_NovoClick()
{
    // A closing belongs to a company: none to choose (no permitted company), nothing to create.
    if (!m_detalhe || CodigoEmpresa() <= 0)
        return;
    m_detalhe->NovoRegistro(MainTable);
    // A new closing was put before the current row; the list is read again in its order, on the
    // closing now current.
    if (MainTable.isEditing() || MainTable.updatesPending())
        return;
    // The key is read before close(), while the row is still there. With no current row it stays
    // null and the search after reopening is skipped.
    const QVariant atual = MainTable.currentRow() >= 0 ? MainTable.value("ID_APURACAO_CONTABIL") : QVariant();
    MainTable.close();
    MainTable.open();
    if (!atual.isNull())
        MainTable.locate("ID_APURACAO_CONTABIL", atual);
}

void TF_ApuracaoContabil::B_AlteraClick()
{
    if (!m_detalhe)
        return;
    // The question depends on the year of the closing, so it is prepared before the detail window
    // starts the change.
    PreparaPerguntaCSLL();
    m_detalhe->AlteraRegistro(MainTable);
}

void TF_ApuracaoContabil::B_ExcluiClick()
{
    if (m_detalhe)
        m_detalhe->ExcluiApuracao(MainTable);
}

// Reads the current company's closings again. Unlike B_NovoClick it does not return to the row
// that was current.
void TF_ApuracaoContabil::B_LocalizaClick()
{
    removeFocus();
    MainTable.close();
    MainTable.open();
}

void TF_ApuracaoContabil::btnExportaExcelClick()
{
    if (MainTable.isActive() && MainTable.recordCount() > 0)
        ExportaGridExcel(cxGridApuracaoContabil);
}

void TF_ApuracaoContabil::PreparaPerguntaCSLL()
{
    if (!m_detalhe || !MainTable.isActive() || MainTable.currentRow() < 0)
        return;
    // The start date as the detail window shows it (dd/mm/yyyy): the year from position 7.
    const QDate inicio = MainTable.field("DATA_INICIAL").asDate();
    // Without a start date there is no year to use, and the question is left as it was.
    if (!inicio.isValid())
        return;
    // mid counts from 0: 5 March 2015 gives "05/03/2015", and the four characters from index 6 are
    // "2015", passed on as 2015.
    const QString texto = inicio.toString("dd/MM/yyyy");
    m_detalhe->MontaPerguntaCSLL(texto.mid(6, 4).toInt(), false);
}

// --- what the closing's rules read ----------------------------------------------------------------

bool TF_ApuracaoContabil::detalheAberto() const { return m_detalhe && m_detalhe->isVisible(); }

// While the detail window is visible its radio button decides, since it shows the choice on
// screen; otherwise the default reads the record.
bool TF_ApuracaoContabil::contadorResponsavelLegal(db::Dataset& r)
{
    return detalheAberto() ? m_detalhe->rdbRespAssinante1->isChecked() : AmbienteApuracao::contadorResponsavelLegal(r);
}

bool TF_ApuracaoContabil::procuradorResponsavelLegal(db::Dataset& r)
{
    return detalheAberto() ? m_detalhe->rdbRespAssinante2->isChecked()
                           : AmbienteApuracao::procuradorResponsavelLegal(r);
}

// The caption needs the detail window only to exist, not to be visible, unlike the two answers
// above.
QString TF_ApuracaoContabil::legendaPJHabilitada()
{
    return m_detalhe ? m_detalhe->lblPJHab->text() : AmbienteApuracao::legendaPJHabilitada();
}

void TF_ApuracaoContabil::focaEstimativaMensal()
{
    if (detalheAberto())
        m_detalhe->MostraCampo(m_detalhe->cmbFormaApuracaoEstimativaMensal);
}

// The column name is turned into its control by the detail window. With that window hidden the
// refusal moves no focus.
void TF_ApuracaoContabil::focaCampo(const QString& coluna)
{
    if (detalheAberto())
        m_detalhe->MostraCampo(m_detalhe->ControleDoCampo(coluna));
}

// A disabled control cannot take the focus, so that is tested along with the window being visible.
void TF_ApuracaoContabil::focaDataInicial()
{
    if (m_detalhe && m_detalhe->isVisible() && m_detalhe->edtDataInicial->isEnabled())
        m_detalhe->edtDataInicial->setFocus(Qt::OtherFocusReason);
}
