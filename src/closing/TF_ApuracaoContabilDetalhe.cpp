// The closing detail window: its controls and their wiring. The rules it applies are in
// TF_ApuracaoContabilDetalheRegras.cpp.
#include "TF_ApuracaoContabilDetalhe.h"

#include "closing/ApuracaoContabilSql.h"
#include "closing/AbaIRPJCSLLApuracao.h"
#include "closing/TF_ApuracaoContabil.h"
#include "platform/ui/Styling.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

// Builds the window in which one closing is edited, on top of the list window's data: the bound
// controls take the list's DS_MainTable as source, so they show and change the list's current row,
// and no second copy of the record is kept here. The constructor creates the pages first, then
// fills them with controls and gives each lookup its SQL, then opens the lookup lists, and
// connects the events last. That order matters, because each step uses what the earlier ones
// created. Lookup lists are separate datasets that stay open; two of them also depend on the ECF
// layout version and are reopened when it changes. The guarded pointer below becomes null when the
// window is destroyed.
QPointer<TF_ApuracaoContabilDetalhe> F_ApuracaoContabilDetalhe;

namespace {

// A lookup list over an ECF code-list view: CODIGO, DESCRICAO, CODIGO_DESC.
QString listaCodigos(const QString& visao, const QString& filtro = {})
{
    // Sorting by length before value puts numeric codes held as text in their natural order: 2
    // comes before 10, where a plain text sort would give 10 first. The view name and the filter
    // go into the SQL as they are, so callers pass fixed text, not user input.
    return "SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO AS CODIGO_DESC\n"
           "  FROM " + visao + (filtro.isEmpty() ? QString() : "\n WHERE " + filtro) +
           "\n ORDER BY LENGTH(CODIGO), CODIGO";
}

// The two lists whose wording of one code changed with ECF layout 0007.
QString listaPorVersao(const QString& visao, const QString& codigoEspecial)
{
    // The versions are compared as text, which works because they are zero-padded to four digits:
    // '0006' sorts below '0007' and '0010' above it. With version '0007' and special code '7',
    // that row reads "7 - " plus DESCRICAO_VERSAO_0007, and the other rows keep DESCRICAO. The
    // :VERSAO parameter must be bound before the dataset is opened.
    return "SELECT CODIGO,\n"
           "       CASE WHEN :VERSAO >= '0007' AND CODIGO = '" + codigoEspecial + "'\n"
           "            THEN CODIGO || ' - ' || DESCRICAO_VERSAO_0007\n"
           "            ELSE CODIGO || ' - ' || DESCRICAO END AS DESCRICAO\n"
           "  FROM " + visao + "\n ORDER BY LENGTH(CODIGO), CODIGO";
}

// The flag splits one view into two lists that do not overlap: true gives codes 910 and 920 alone,
// false gives the rest.
QString listaQualificacoes(bool termo)
{
    // This query also returns ID_ECF_COD_QUALIFICACAO, because the signer combos store that id and
    // not the code. With termo false the condition becomes CODIGO NOT IN ('910', '920').
    return QString("SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO AS CODIGO_DESC, ID_ECF_COD_QUALIFICACAO\n"
                   "  FROM V_ECF_COD_QUALIFICACAO\n"
                   " WHERE CODIGO %1 IN ('910', '920')\n"
                   " ORDER BY CODIGO")
        .arg(termo ? "" : "NOT");
}

// Builds a list with no table behind it: one SELECT of constants for each plan, joined by UNION
// ALL.
QString planosReferenciais()
{
    // The position of a name here is its code, since the loop numbers them from 1: "PJ em Geral -
    // Lucro Real" is 1 and "Financeiras - Lucro Presumido" is 10. These codes are stored in
    // CODIGO_PLANO_REFERENCIAL, so a new name belongs at the end; inserting or reordering would
    // change the meaning of saved closings.
    const QStringList nomes = {"PJ em Geral - Lucro Real", "PJ em Geral - Lucro Presumido",
                               "Financeiras - Lucro Real", "Seguradoras - Lucro Real",
                               "Imunes e Isentas em Geral", "Imunes e Isentas - Financeiras",
                               "Imunes e Isentas - Seguradoras", "Entidades Fechadas de Previdência Complementar",
                               "Partidos Políticos", "Financeiras - Lucro Presumido"};
    // The first row has a null code and an empty text, which lets the user clear the choice. Being
    // first, it also sets the column names and the integer type for the union.
    QStringList linhas = {"SELECT CAST(NULL AS INTEGER) AS CODIGO, '' AS DESCRICAO, 0 AS ORDEM"};
    // Both %1 marks receive the number, as code and as order, so the first pass gives SELECT 1,
    // 'PJ em Geral - Lucro Real', 1. The names sit between single quotes, so a name containing an
    // apostrophe would have to double it.
    for (int i = 0; i < nomes.size(); ++i)
        linhas << QString("SELECT %1, '%2', %1").arg(i + 1).arg(nomes[i]);
    // Sorts by the third column, by position: the blank row has 0 and comes first, and the plans
    // follow numerically, so 10 comes after 9.
    return linhas.join("\nUNION ALL\n") + "\nORDER BY 3";
}

// Word wrap lets a long caption take more lines instead of widening its column.
QLabel* legenda(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    return l;
}

// Returns the same pointer with its own type, so a control can be created, named and assigned to
// its field in one expression.
template <typename T>
T* nomeado(T* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

// Long descriptions never widen the window: the list shows them when it opens.
ui::DBLookupCombo* compacto(ui::DBLookupCombo* c)
{
    // With this policy the combo's size hint comes from the minimum length of 16 characters set
    // below and not from the longest item in the list.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(16);
    return c;
}

} // namespace

// The list window must exist and outlive this one: its datasets and data source are used from here
// on without a null check.
TF_ApuracaoContabilDetalhe::TF_ApuracaoContabilDetalhe(TF_ApuracaoContabil* lista, QWidget* parent)
    : TF_DetailGrid5(parent), m_lista(lista)
{
    setObjectName("F_ApuracaoContabilDetalhe");
    setWindowTitle(tr("Apuração Contábil Detalhe"));
    F_Mensagem = new TF_Mensagem(this);

    // Pages that may grow (the substitution panel, long forms) scroll inside the window rather
    // than growing it.
    auto rolavel = [](QWidget* pagina) {
        // The scroll area is created without a parent because addTab gives it one, and setWidget
        // makes it the owner of the page. The tab widget therefore holds the scroll area and not
        // the page: for pages wrapped this way, indexOf on the page itself finds nothing.
        auto* s = new QScrollArea;
        s->setWidgetResizable(true);
        s->setFrameShape(QFrame::NoFrame);
        s->setWidget(pagina);
        return s;
    };
    montaCabecalho();
    PageControl1 = nomeado(new QTabWidget(body()), "PageControl1");
    pgParametros = nomeado(new QWidget, "pgParametros");
    pgFechamento = nomeado(new QWidget, "pgFechamento");
    PageControl1->addTab(pgParametros, tr("Parâmetros"));
    PageControl1->addTab(rolavel(pgFechamento), tr("Fechamento"));
    bodyLayout()->addWidget(PageControl1, 1);

    auto* lp = new QVBoxLayout(pgParametros);
    lp->setContentsMargins(2, 2, 2, 2);
    PageControl2 = nomeado(new QTabWidget(pgParametros), "PageControl2");
    lp->addWidget(PageControl2);
    pgGerais = nomeado(new QWidget, "pgGerais");
    pgConsolidacao = nomeado(new QWidget, "pgConsolidacao");
    pgExtemporaneos = nomeado(new QWidget, "pgExtemporaneos");
    pgQuestionario = nomeado(new QWidget, "pgQuestionario");
    TbS_IRPJ_CSLL = nomeado(new QWidget, "TbS_IRPJ_CSLL");
    // The order of these calls sets the tab indexes that PageControl2Change receives and that
    // IdxGerais refers to, so a new tab in the middle shifts those after it.
    PageControl2->addTab(rolavel(pgGerais), tr("Gerais"));
    PageControl2->addTab(pgConsolidacao, tr("Consolidação"));
    PageControl2->addTab(pgExtemporaneos, tr("Lançamentos Extemporâneos"));
    PageControl2->addTab(rolavel(pgQuestionario), tr("Questionário"));
    PageControl2->addTab(TbS_IRPJ_CSLL, tr("IRPJ e CSLL"));

    montaGerais();
    montaQuestionario();
    montaFechamento();
    // Has to follow the three calls above, two of which set the SQL of the lists, and comes before
    // the events are connected, so no handler is attached while the lists are being opened.
    abreListas();
    // Needs the controls of the earlier steps, since it assigns handlers through their pointers.
    // Connecting after the tabs were added also keeps the page change signal that Qt sends for the
    // first tab from reaching PageControl2Change.
    conecta();
    FirstTabField = edtDataInicial;
    montaExtensoes();
    AbaIRPJCSLL = closing::MontaAbaIRPJCSLL(*this);
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(IdxGerais);
    // primaryScreen can return null when no screen is available; the fixed size then stands in and
    // gives a window of 1300 by 688.
    const QScreen* tela = QGuiApplication::primaryScreen();
    resize(TamanhoInicial(tela ? tela->availableGeometry().size() : QSize(1366, 728)));
}

// Takes the smaller of the preferred size and the free area less 40 pixels each way. A free area
// of 1920×1040 gives 1300×730, 1366×728 gives 1300×688, and 1024×728 gives 984×688.
QSize TF_ApuracaoContabilDetalhe::TamanhoInicial(const QSize& disponivel)
{
    // Wide enough for three columns of "Gerais", high enough for the whole page; never past the
    // screen's free area (the window's frame allowed for).
    return QSize(std::min(1300, disponivel.width() - 40), std::min(730, disponivel.height() - 40));
}

TF_ApuracaoContabilDetalhe::~TF_ApuracaoContabilDetalhe()
{
    // These two windows are reached through global pointers, so they are closed here together with
    // the detail window. Deleting a null pointer does nothing, so it does not matter whether they
    // were ever opened.
    delete F_ApuracaoContabilEmpresaConsolidada.data();
    delete F_ApuracaoContabilPlanoContasConsolidado.data();
}

// Hands out the list's own table, not a copy: moving to another row or editing through this
// reference changes what the list shows as well.
db::Dataset& TF_ApuracaoContabilDetalhe::Registro() const { return m_lista->MainTable; }

// Key of the list's current closing, or 0 when the table is closed or its query has no such
// column, so callers can ask at any time.
double TF_ApuracaoContabilDetalhe::IdApuracao() const
{
    const db::Dataset& t = m_lista->MainTable;
    // The tests run from left to right, so the field is looked up only in an open table and read
    // only when the column exists.
    return t.isActive() && t.fieldIndex("ID_APURACAO_CONTABIL") >= 0 ? t.value("ID_APURACAO_CONTABIL").toDouble() : 0;
}

// --- header ----------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::montaCabecalho()
{
    // The address of the list's data source goes to each bind call, which ties the header to the
    // current row; moving that row changes the closing the header refers to.
    ui::DataSource* ds = &m_lista->DS_MainTable;
    pnlCabecalho = nomeado(new QFrame(body()), "pnlCabecalho");
    auto* g = new QGridLayout(pnlCabecalho);
    g->setContentsMargins(2, 2, 2, 2);
    txtApuracao = nomeado(new ui::DBText(pnlCabecalho), "txtApuracao");
    txtApuracao->bind(ds, "ID_APURACAO_CONTABIL");
    txtEmpresa = nomeado(new QLabel(pnlCabecalho), "txtEmpresa");
    edtDataInicial = nomeado(new ui::DBDateEdit(pnlCabecalho), "edtDataInicial");
    edtDataInicial->bind(ds, "DATA_INICIAL");
    edtDataFinal = nomeado(new ui::DBDateEdit(pnlCabecalho), "edtDataFinal");
    edtDataFinal->bind(ds, "DATA_FINAL");
    // The end date is bound like the start date but closed to typing, and without focus the Tab
    // key passes over it. Its value has to come from code, not from the user.
    edtDataFinal->setReadOnly(true);
    edtDataFinal->setFocusPolicy(Qt::NoFocus);
    ui::setBackground(edtDataFinal, ui::colors::menu());   // looks as read-only as it is
    txtDataCriacao = nomeado(new ui::DBText(pnlCabecalho), "txtDataCriacao");
    txtDataCriacao->bind(ds, "DATA_CRIACAO");
    txtUsuarioCriacao = nomeado(new ui::DBText(pnlCabecalho), "txtUsuarioCriacao");
    txtUsuarioCriacao->bind(ds, "USUARIO_CRIACAO");
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtDataInicial), static_cast<QLineEdit*>(edtDataFinal)})
        e->setMaximumWidth(100);

    g->addWidget(legenda(tr("Apuração"), pnlCabecalho), 0, 0);
    g->addWidget(txtApuracao, 0, 1);
    g->addWidget(legenda(tr("Empresa"), pnlCabecalho), 0, 2);
    // The company name spans columns 3 to 5, so a long name uses the stretching column 5 and does
    // not widen the date columns beside it.
    g->addWidget(txtEmpresa, 0, 3, 1, 3);
    g->addWidget(legenda(tr("Data Inicial"), pnlCabecalho), 1, 0);
    g->addWidget(edtDataInicial, 1, 1);
    g->addWidget(legenda(tr("Data Criação"), pnlCabecalho), 1, 2);
    g->addWidget(txtDataCriacao, 1, 3);
    g->addWidget(legenda(tr("Data Final"), pnlCabecalho), 2, 0);
    g->addWidget(edtDataFinal, 2, 1);
    g->addWidget(legenda(tr("Usuário"), pnlCabecalho), 2, 2);
    g->addWidget(txtUsuarioCriacao, 2, 3);

    GpB_ApuracaoConsolidada = nomeado(new QGroupBox(tr("  Apuração Consolidada por CNPJ"), pnlCabecalho),
                                      "GpB_ApuracaoConsolidada");
    auto* gc = new QFormLayout(GpB_ApuracaoConsolidada);
    Lbl_CNPJConsolidada = nomeado(new QLabel(GpB_ApuracaoConsolidada), "Lbl_CNPJConsolidada");
    Memo_CNPJConsolidada = nomeado(new QPlainTextEdit(GpB_ApuracaoConsolidada), "Memo_CNPJConsolidada");
    Memo_CNPJConsolidada->setReadOnly(true);
    ui::setBackground(Memo_CNPJConsolidada, ui::colors::menu());
    // Two lines of tax numbers show whole (six numbers side by side); more scroll.
    Memo_CNPJConsolidada->setFixedHeight(Memo_CNPJConsolidada->fontMetrics().lineSpacing() * 2 + 12);
    // The sample is one formatted number with its separator, measured in the current font and
    // doubled, so the box stays at least about two numbers wide whatever font is used.
    Memo_CNPJConsolidada->setMinimumWidth(Memo_CNPJConsolidada->fontMetrics().horizontalAdvance("99.999.999/9999-99, ") * 2);
    gc->addRow(tr("CNPJ Matiz:"), Lbl_CNPJConsolidada);
    gc->addRow(tr("Filiais:"), Memo_CNPJConsolidada);
    // Starts hidden, and nothing in this method shows it again: code that fills the group for a
    // consolidated closing also has to make it visible.
    GpB_ApuracaoConsolidada->setVisible(false);
    g->addWidget(GpB_ApuracaoConsolidada, 0, 6, 3, 1);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(6, 2);
    bodyLayout()->addWidget(pnlCabecalho);
}

// --- "Gerais" ----------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::montaGerais()
{
    auto* l = new QVBoxLayout(pgGerais);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(4);
    grbAssinantes = nomeado(new QGroupBox(tr("Identificação dos Assinantes da Escrituração"), pgGerais),
                            "grbAssinantes");
    montaAssinantes(grbAssinantes);
    l->addWidget(grbAssinantes);
    auto* parametros = new QWidget(pgGerais);
    montaParametros(parametros);
    l->addWidget(parametros);
    l->addStretch(1);
}

void TF_ApuracaoContabilDetalhe::montaAssinantes(QWidget* pai)
{
    ui::DataSource* ds = &m_lista->DS_MainTable;
    auto* l = new QHBoxLayout(pai);
    // One entry describes one signer's box. The pointer members are references to the window's own
    // fields, so assigning gr.nome in the loop sets edtNome or edtNome_Procurador. The entries are
    // filled by position, so a new member must go at the same place in both of them.
    struct Grupo {
        QGroupBox*& caixa;
        const char* nomeCaixa;
        QString titulo;
        ui::DBLookupCombo*& qualificacao;
        const char* nomeQualificacao;
        const char* campoQualificacao;
        db::Dataset& lista;
        ui::DBEdit*& cnpj;
        const char* nomeCnpj;
        ui::DBEdit*& nome;
        const char* nomeNome;
        ui::DBEdit*& crc;
        const char* nomeCrc;
        ui::DBLookupCombo*& uf;
        const char* nomeUf;
        ui::DBDateEdit*& validade;
        const char* nomeValidade;
        ui::DBEdit*& fone;
        const char* nomeFone;
        ui::DBEdit*& email;
        const char* nomeEmail;
        QRadioButton*& responsavel;
        const char* nomeResponsavel;
        // The common start of the signer's column names: ECF_CONTADOR plus "_CRC_UF" gives
        // ECF_CONTADOR_CRC_UF. The qualification column does not follow this pattern and has its
        // own entry.
        const char* prefixo;
        int tag;
    };
    Grupo grupos[] = {
        {grbContador, "grbContador", tr("Contador"), lkpCodQualificacaoCont, "lkpCodQualificacaoCont",
         "ID_ECF_COD_QUALIFICACAO", qryCodQualifContador, edtCNPJ_CPF, "edtCNPJ_CPF", edtNome, "edtNome", edtCRC,
         "edtCRC", lkpContadorUF, "lkpContadorUF", edtContadorValidadeCRC, "edtContadorValidadeCRC", edtFone,
         "edtFone", edtEmail, "edtEmail", rdbRespAssinante1, "rdbRespAssinante1", "ECF_CONTADOR", 1},
        {grbProcurador, "grbProcurador", tr("Procurador / Diretor"), lkpCodQualificacaoProcurador,
         "lkpCodQualificacaoProcurador", "ID_ECF_PROC_COD_QUALIFICACAO", qryCodQualifProcurador,
         edtCNPJ_CPF_Procurador, "edtCNPJ_CPF_Procurador", edtNome_Procurador, "edtNome_Procurador",
         edtCRC_Procurador, "edtCRC_Procurador", lpkProcuradorUFCRC, "lpkProcuradorUFCRC", edtProcuradorValidadeCRC,
         "edtProcuradorValidadeCRC", edtFone_Procurador, "edtFone_Procurador", edtEmail_Procurador,
         "edtEmail_Procurador", rdbRespAssinante2, "rdbRespAssinante2", "ECF_PROCURADOR", 2},
    };
    // Qt makes radio buttons exclusive only among those with the same parent, and these two sit in
    // different boxes. The shared button group is what allows only one legal representative at a
    // time.
    grpResponsavelLegal = new QButtonGroup(this);
    for (Grupo& gr : grupos) {
        const QString p = gr.prefixo;
        gr.caixa = nomeado(new QGroupBox(gr.titulo, pai), gr.nomeCaixa);
        auto* f = new QFormLayout(gr.caixa);
        gr.qualificacao = compacto(nomeado(new ui::DBLookupCombo(gr.caixa), gr.nomeQualificacao));
        gr.qualificacao->bind(ds, gr.campoQualificacao);
        // The column stores ID_ECF_COD_QUALIFICACAO, while the user sees the description. Each
        // signer has a separate dataset for this list.
        gr.qualificacao->setListSource(&gr.lista, "ID_ECF_COD_QUALIFICACAO", "DESCRICAO");
        gr.cnpj = nomeado(new ui::DBEdit(gr.caixa), gr.nomeCnpj);
        gr.cnpj->bind(ds, p + "_CNPJ_CPF");
        gr.nome = nomeado(new ui::DBEdit(gr.caixa), gr.nomeNome);
        gr.nome->bind(ds, p + "_NOME");
        gr.crc = nomeado(new ui::DBEdit(gr.caixa), gr.nomeCrc);
        gr.crc->bind(ds, p + "_CRC");
        gr.uf = nomeado(new ui::DBLookupCombo(gr.caixa), gr.nomeUf);
        gr.uf->bind(ds, p + "_CRC_UF");
        // Both signers read the same list of states, and UF serves as the stored value and as the
        // text shown.
        gr.uf->setListSource(&Q_CONTADOR_UF, "UF", "UF");
        gr.uf->setToolTip(tr("UF que expediu o CRC"));
        gr.validade = nomeado(new ui::DBDateEdit(gr.caixa), gr.nomeValidade);
        gr.validade->bind(ds, p + "_CRC_DATA");
        gr.validade->setToolTip(tr("Data de Validade do CRC do contador"));
        gr.fone = nomeado(new ui::DBEdit(gr.caixa), gr.nomeFone);
        gr.fone->bind(ds, p + "_FONE");
        gr.email = nomeado(new ui::DBEdit(gr.caixa), gr.nomeEmail);
        gr.email->bind(ds, p + "_EMAIL");
        gr.responsavel = nomeado(new QRadioButton(tr("Responsável Legal"), gr.caixa), gr.nomeResponsavel);
        // The number is kept twice, as a property of the button and as its id in the group, so
        // code can find the signer either way: 1 is the accountant, 2 the attorney or director.
        // The button is not bound to a column here.
        gr.responsavel->setProperty("tag", gr.tag);
        grpResponsavelLegal->addButton(gr.responsavel, gr.tag);
        // The registration with its state and validity, and the two contacts, share a row.
        auto* crc = new QHBoxLayout();
        crc->addWidget(gr.crc, 2);
        crc->addWidget(new QLabel(tr("UF"), gr.caixa));
        crc->addWidget(gr.uf);
        crc->addWidget(new QLabel(tr("Validade"), gr.caixa));
        crc->addWidget(gr.validade, 1);
        auto* contato = new QHBoxLayout();
        contato->addWidget(gr.fone, 1);
        contato->addWidget(new QLabel(tr("e-mail"), gr.caixa));
        contato->addWidget(gr.email, 2);
        auto* qualificacao = new QHBoxLayout();
        qualificacao->addWidget(gr.qualificacao, 1);
        qualificacao->addWidget(gr.responsavel);
        f->addRow(qualificacao);
        f->addRow(tr("CNPJ/CPF"), gr.cnpj);
        f->addRow(tr("Nome"), gr.nome);
        f->addRow(tr("CRC"), crc);
        f->addRow(tr("Fone"), contato);
        l->addWidget(gr.caixa);
        // Must come after the field is created and bound, because the helper receives its pointer.
        // The accountant's field is registered before the attorney's.
        RegistraCampoCnpjCpf(gr.cnpj);
    }
    // Passing false leaves codes 910 and 920 out of both signers' lists. The SQL may be set after
    // setListSource, because the lists are not opened until abreListas.
    qryCodQualifContador.setSql(listaQualificacoes(false));
    qryCodQualifProcurador.setSql(listaQualificacoes(false));
    Q_CONTADOR_UF.setSql("SELECT UF FROM ESTADO WHERE UF <> 'EX' ORDER BY UF");
}

// Pairs the field with the list window's CPF and CNPJ masks and keeps the result in CamposCnpjCpf,
// so the registered fields can be handled together later. The new object is also returned for
// callers that need this one.
closing::CampoCnpjCpf* TF_ApuracaoContabilDetalhe::RegistraCampoCnpjCpf(ui::DBEdit* campo)
{
    auto* c = new closing::CampoCnpjCpf(campo, m_lista->MASK_CPF, m_lista->MASK_CNPJ);
    CamposCnpjCpf.push_back(c);
    return c;
}

void TF_ApuracaoContabilDetalhe::montaParametros(QWidget* pai)
{
    ui::DataSource* ds = &m_lista->DS_MainTable;
    auto* g = new QGridLayout(pai);
    g->setContentsMargins(0, 0, 0, 0);
    // The position of the next caption and field. The helpers below change these by reference, so
    // the order of the calls is the layout of the page, and inserting a field moves all that
    // follow it.
    int linha = 0, coluna = 0;
    // Three label-and-field pairs a row: the page fits a 1366×768 screen without scrolling.
    auto poe = [&](const QString& texto, QWidget* w) {
        g->addWidget(legenda(texto, pai), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
        // The column runs 0, 2, 4 and back to 0, as each pair takes two columns, and the row
        // advances on the return to 0. The fields start at row 1, so the fourth one, the ECD/ECF
        // type, lands at row 2, column 0.
        coluna = coluna == 4 ? 0 : coluna + 2;
        if (coluna == 0)
            ++linha;
    };
    // Stores the CODIGO of the chosen row and shows its DESCRICAO. It sets the SQL but does not
    // open the dataset, so a list added through this helper must also be added to abreListas or
    // the combo stays empty.
    auto lookup = [&](const char* nome, const char* campo, db::Dataset& lista, const QString& sql) {
        auto* c = compacto(nomeado(new ui::DBLookupCombo(pai), nome));
        c->bind(ds, campo);
        lista.setSql(sql);
        c->setListSource(&lista, "CODIGO", "DESCRICAO");
        return c;
    };
    // Generic so that text and date fields can share it and still be returned with their own type,
    // which the window's fields need.
    auto edit = [&](auto* w, const char* nome, const char* campo) {
        nomeado(w, nome)->bind(ds, campo);
        return w;
    };

    rgFormaApuracao = nomeado(new ui::DBRadioGroup(pai), "rgFormaApuracao");
    rgFormaApuracao->setTitle(tr("Forma Apuração Exercício"));
    rgFormaApuracao->bind(ds, "ECF_FORMA_APURACAO");
    rgFormaApuracao->setItems({{tr("Anual"), "A"}, {tr("Trimestral"), "T"}}, 2);
    // The group may have no layout, so the pointer is tested before its margins are reduced.
    if (rgFormaApuracao->layout())
        rgFormaApuracao->layout()->setContentsMargins(6, 2, 6, 2);
    // The group takes row 0, columns 0 to 2, and the increment moves the following fields to row
    // 1. Columns 4 and 5 of row 0 stay free for the check box added at the end.
    g->addWidget(rgFormaApuracao, linha++, 0, 1, 3);

    // Code 7 is the one whose wording depends on the ECF version in this list; in the list for the
    // start of the period it is code 3.
    cmbIndicadorSituacaoEspecial = lookup("cmbIndicadorSituacaoEspecial", "ECF_SIT_ESPECIAL",
                                          qryIndicadorSituacaoEspecial,
                                          listaPorVersao("V_ECF_IND_SITUACAO_ESPECIAL", "7"));
    poe(tr("Indicador de Situação Especial"), cmbIndicadorSituacaoEspecial);
    edtDataSituacaoEspecial2 = edit(new ui::DBDateEdit(pai), "edtDataSituacaoEspecial2", "ECD_DATA_SIT_ESP");
    poe(tr("Data Sit. Especial"), edtDataSituacaoEspecial2);
    cmbIndicadorInicioPeriodo = lookup("cmbIndicadorInicioPeriodo", "ECF_IND_SIT_INI_PER", qryIndicadorInicioPeriodo,
                                       listaPorVersao("V_ECF_IND_INICIO_PERIODO", "3"));
    poe(tr("Indicador do Início do Período"), cmbIndicadorInicioPeriodo);
    cmbIndicadorTipoECF = lookup("cmbIndicadorTipoECF", "ECF_ECD_TIPO", qryInidicadorTipoECF,
                                 listaCodigos("V_ECF_IND_TIPO_ECF"));
    poe(tr("Indicador do Tipo da ECD/ECF"), cmbIndicadorTipoECF);
    edtCodigoSCP = edit(new ui::DBEdit(pai), "edtCodigoSCP", "ECF_ECD_COD_SCP");
    poe(tr("Código SCP"), edtCodigoSCP);
    edtQtdeSCP = edit(new ui::DBEdit(pai), "edtQtdeSCP", "ECF_IND_QTE_SCP");
    poe(tr("Qtd de SCP"), edtQtdeSCP);
    cmbFormaTributacao = lookup("cmbFormaTributacao", "ECF_FORMA_TRIBUTACAO", qryFormaTributacao,
                                listaCodigos("V_ECF_FORMA_TRIBUTACAO"));
    poe(tr("Forma Tributação"), cmbFormaTributacao);
    cmbFormaTributacaoPeriodoDetalhe = lookup("cmbFormaTributacaoPeriodoDetalhe", "ECF_FORMA_TRIB_PER",
                                              qryFormaTributacaoDetalhe,
                                              listaCodigos("V_ECF_FORMA_TRIBUTACAO_PERIODO"));
    poe(tr("Forma Tributação no Período (Detalhe)"), cmbFormaTributacaoPeriodoDetalhe);
    cmbQualificacaoPessoaJuridica = lookup("cmbQualificacaoPessoaJuridica", "ECF_COD_QUALIF_PJ",
                                           qryQualificacaoPessoaJuridica, listaCodigos("V_ECF_QUALIFICACAO_PJ"));
    poe(tr("Qualificação da Pessoa Jurídica"), cmbQualificacaoPessoaJuridica);
    cmbFormaApuracaoEstimativaMensal = lookup("cmbFormaApuracaoEstimativaMensal", "ECF_MES_BAL_RED",
                                              qryFormaApuracaoEstimativaMensal,
                                              listaCodigos("V_ECF_FORMA_APUR_ESTIMA_MENSAL"));
    poe(tr("Forma de Apuração da Estimativa Mensal"), cmbFormaApuracaoEstimativaMensal);
    // The dataset is called qryPatrimonioRemanescente but supplies the bookkeeping types for this
    // combo. The remaining equity percentage further down is a plain field without a list.
    cmbEscrituracao = lookup("cmbEscrituracao", "ECF_TIP_ESC_PRE", qryPatrimonioRemanescente,
                             listaCodigos("V_ECF_ESCRITURACAO"));
    poe(tr("Escrituração"), cmbEscrituracao);
    // Uses the same view as the signers' qualifications, but with no filter, so 910 and 920 are
    // included, and it stores the code, not the id.
    lkpCodQualificacaoEmp = lookup("lkpCodQualificacaoEmp", "ECF_ASSINANTE_COD_QUALIF", qryCodQualificacao,
                                   listaCodigos("V_ECF_COD_QUALIFICACAO"));
    poe(tr("Cód. Qualificação do Assinante"), lkpCodQualificacaoEmp);
    lkpEstoqueFinal = lookup("lkpEstoqueFinal", "ECF_IND_AVAL_ESTOQ", qryAvalicaoEstoque,
                             listaCodigos("V_ECF_AVALIACAO_ESTOQUE"));
    poe(tr("Método de Avaliação do Estoque Final"), lkpEstoqueFinal);
    cmbIndRecReceita = lookup("cmbIndRecReceita", "ECF_IND_REC_RECEITA", qryIndRecReceita,
                              listaCodigos("V_ECF_IND_REC_RECEITA"));
    poe(tr("Critério Reconhecimento das Receitas (Lucro Presumido)"), cmbIndRecReceita);
    edtPatrimonioRemanescenteCasoCisao =
        edit(new ui::DBEdit(pai), "edtPatrimonioRemanescenteCasoCisao", "ECF_PAT_REMAN_CIS");
    poe(tr("Patrimônio Remanescente em Caso de Cisão (%)"), edtPatrimonioRemanescenteCasoCisao);
    cmbRastreamentoPlanoContas = lookup("cmbRastreamentoPlanoContas", "CODIGO_PLANO_REFERENCIAL",
                                        qryPlanoContasRefetenciado, planosReferenciais());
    poe(tr("Código Rastreamento Plano Contas Referencial "), cmbRastreamentoPlanoContas);
    chkMudancaPlanoContas = nomeado(new ui::DBCheckBox(pai), "chkMudancaPlanoContas");
    chkMudancaPlanoContas->setText(tr("Houve Mudança Plano de Contas"));
    chkMudancaPlanoContas->bind(ds, "INDICADOR_MUDANCA_PLANO_CONTAS");
    // This column holds 1 and 0, unlike the questionnaire answers, which are stored as S and N.
    chkMudancaPlanoContas->valueChecked = 1;
    chkMudancaPlanoContas->valueUnchecked = 0;
    // Beside the period form, where the first row has room.
    g->addWidget(chkMudancaPlanoContas, 0, 4, 1, 2);
    // Spare width goes to the field columns; the caption columns 0, 2 and 4 take what they need
    // and wrap.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
}

// --- "Questionário" ------------------------------------------------------------------------------

const QStringList& TF_ApuracaoContabilDetalhe::RegimesEspeciais()
{
    // Control names of the special regime questions, built once on the first call. The
    // questionnaire uses their number to decide where the regimes begin, so this list and the last
    // entries of the question table must be changed together.
    static const QStringList r = {"RdG_IND_REPES", "RdG_IND_RECAP", "RdG_IND_PADIS", "RdG_IND_REIDI",
                                  "RdG_IND_RECINE", "RdG_IND_RETID", "RdG_IND_OUTROS"};
    return r;
}

void TF_ApuracaoContabilDetalhe::montaQuestionario()
{
    ui::DataSource* ds = &m_lista->DS_MainTable;
    struct Questao {
        const char* legenda;
        const char* controle;
        const char* coluna;
    };
    // The order is the order on the page, and the special regimes must stay last because they are
    // told apart by position alone. A general question is added before IND_REPES, and a regime
    // also needs its name in RegimesEspeciais.
    static const Questao questoes[] = {
        {"Optante pelo REFIS", "cxDBRadioOptREFIS", "ECF_OPT_REFIS"},
        {"Optante pelo PAES", "cxDBRadioOptPAES", "ECF_OPT_PAES"},
        {"Optante pela extinção do RTT", "cxDBRadioOptRTT", "ECF_OPT_EXT_RTT"},
        {"PJ Sujeita à Alíquota da CSLL de 15%", "cxDBRadioCSLL", "ECF_IND_ALIQ_CSLL"},
        {"Administradora Fundos e Clubes Investimento", "cxDBRadioAdmFunClu", "ECF_IND_ADM_FUN_CLU"},
        {"Participações em Consórcios de Empresas", "cxDBRadioPartCons", "ECF_IND_PART_CONS"},
        {"Operações com o Exterior", "cxDBRadioOpExt", "ECF_IND_OP_EXT"},
        {"Participações no Exterior", "cxDBRadioPartExt", "ECF_IND_PART_EXT"},
        {"Ativos no Exterior", "cxDBRadioAtivExt", "ECF_IND_ATIV_EXT"},
        {"Atividade Rural", "cxDBRadioAtivRural", "ECF_IND_ATIV_RURAL"},
        {"Doações a Campanhas Eleitorais", "cxDBRadioDoaEleit", "ECF_IND_DOA_ELEIT"},
        {"PJ Comercial Exportadora", "cxDBRadioComExp", "ECF_IND_COM_EXP"},
        {"Capacitação de Informática e Inclusão Digital", "cxDBRadioCapInf", "ECF_IND_CAP_INF"},
        {"Pólo Industrial de Manaus e Amazônia Ocidental", "cxDBRadioPoloAM", "ECF_IND_POLO_AM"},
        {"Zonas de Processamento de Exportação", "cxDBRadioZonExp", "ECF_IND_ZON_EXP"},
        {"Operações com Pessoa Vinculada / Interposta Pessoa / País com Tributação", "cxDBRadioOPVinc",
         "ECF_IND_OP_VINC"},
        {"PJ Enquadrada nos artigos 48 ou 49 da IN RFB no 1312/2012", "cxDBRadioPJEnquad", "ECF_IND_PJ_ENQUAD"},
        {"Indicativo da Existência de FINOR/FINAM/FUNRES", "cxDBRadioIndFin", "ECF_IND_FIN"},
        {"Isenção e Redução do Imposto para Lucro Presumido", "cxDBRadioRedIsen", "ECF_IND_RED_ISEN"},
        {"Participação Avaliada pelo Método de Equivalência Patrimonial", "cxDBRadioPartColig",
         "ECF_IND_PART_COLIG"},
        {"Recebimento do Exterior ou de Não Residentes", "cxDBRadioRecExt", "ECF_IND_REC_EXT"},
        {"PJ Efetuou Vendas a Empresa Comercial Exportadora com Fim Específico de Exportação", "cxDBRadioVendExp",
         "ECF_IND_VEND_EXP"},
        {"Pagamento ao Exterior ou a Não Residentes", "cxDBRadioPgtoExt", "ECF_IND_PGTO_EXT"},
        {"Comércio Eletrônico e Tecnologia da Informação", "cxDBRadioEcomTi", "ECF_IND_ECOM_TI"},
        {"Royalties Recebidos do Brasil e do Exterior", "cxDBRadioRoyRec", "ECF_IND_ROY_REC"},
        {"Royalties Pagos a Beneficiários do Brasil e do Exterior", "cxDBRadioRoyPag", "ECF_IND_ROY_PAG"},
        {"Rendimentos Relativos a Serviços, Juros e Dividendos Recebidos do Brasil e do Exterior",
         "cxDBRadioRendServ", "ECF_IND_REND_SERV"},
        {"Áreas de Livre Comércio", "cxDBRadioAreaCom", "ECF_IND_AREA_COM"},
        {"Inovação Tecnológica e Desenvolvimento Tecnológico", "cxDBRadioInovTec", "ECF_IND_INOV_TEC"},
        {"Existe diferenças entre a contabilidade societária e FCONT", "cxDBRadioDifFCont", "ECF_DIF_FCONT"},
        {closing::LegendaPJHabilitada, "cxDBRadioPJHab", "ECF_IND_PJ_HAB"},
        {"Existência de Lucro da Exploração", "rdgIndLucExp", "ECF_IND_LUC_EXP"},
        {"Regime Especial de Tributação para a Plataforma de Exportação de Serviços de Tecnologia da Informação "
         "(Repes)", "RdG_IND_REPES", "IND_REPES"},
        {"Regime Especial de Aquisição de Bens de Capital para Empresas Exportadoras (Recap)", "RdG_IND_RECAP",
         "IND_RECAP"},
        {"Programa de Apoio ao Desenvolvimento Tecnológico da Indústria de Semicondutores (Padis)", "RdG_IND_PADIS",
         "IND_PADIS"},
        {"Regime Especial de Incentivos para o Desenvolvimento da Infraestrutura (Reidi)", "RdG_IND_REIDI",
         "IND_REIDI"},
        {"Regime Especial de Tributação para Desenvolvimento da Atividade de Exibição Cinematográfica (Recine)",
         "RdG_IND_RECINE", "IND_RECINE"},
        {"Regime Especial Tributário para a Indústria de Defesa (Retid)", "RdG_IND_RETID", "IND_RETID"},
        {"Habilita para outros tipos de benefícios fiscais", "RdG_IND_OUTROS", "IND_OUTROS"},
    };
    // Two columns of questions, the special regimes in a group of their own below them: the page
    // reads as a form and fits the window without a long scroll.
    auto* l = new QVBoxLayout(pgQuestionario);
    auto* colunas = new QGridLayout();
    colunas->setHorizontalSpacing(12);
    grbRegimesEspeciais = nomeado(new QGroupBox(tr("Regimes Especiais"), pgQuestionario), "grbRegimesEspeciais");
    auto* regimes = new QGridLayout(grbRegimesEspeciais);
    // The table has 39 questions and 7 of them are regimes, so the first 32 are general.
    const int gerais = int(std::size(questoes)) - int(RegimesEspeciais().size());
    // Rounds up so that an odd number still fits in two columns: 32 questions give 16 rows and 33
    // would give 17. Rounding down would push the last one into a third column.
    const int porColuna = (gerais + 1) / 2;
    int i = 0;
    for (const Questao& q : questoes) {
        const bool regime = i >= gerais;
        // Regime questions become children of the group box, so hiding the box hides its captions
        // and answers with it.
        QWidget* pai = regime ? static_cast<QWidget*>(grbRegimesEspeciais) : pgQuestionario;
        // This local name hides the legenda() helper inside the loop, so the label and its word
        // wrap are set up by hand.
        auto* legenda = new QLabel(tr(q.legenda), pai);
        legenda->setWordWrap(true);
        legenda->setObjectName(QString("lbl_") + q.controle);
        auto* r = nomeado(new ui::DBRadioGroup(pai), q.controle);
        r->setFlat(true);
        r->bind(ds, q.coluna);
        // "Sim" has to stay first: the handler of cxDBRadioPJHab in conecta takes index 0 as yes.
        // The column receives S or N.
        r->setItems({{tr("Sim"), "S"}, {tr("Não"), "N"}}, 2);
        // A fixed width keeps the answers compact, and the spare width goes to the captions, whose
        // columns are the ones stretched below.
        r->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        if (r->layout())
            r->layout()->setContentsMargins(4, 0, 4, 0);   // a row of the form, not a framed box
        if (regime) {
            // Seven regimes give four rows. Index 4, Recine, lands at row 0 in the second pair of
            // columns, and index 6, the last, at row 2 of that pair.
            const int k = i - gerais, metade = (int(RegimesEspeciais().size()) + 1) / 2;
            regimes->addWidget(legenda, k % metade, (k / metade) * 2);
            regimes->addWidget(r, k % metade, (k / metade) * 2 + 1);
        } else {
            // The remainder is the row and the quotient the pair of columns: question 0 goes to
            // row 0, column 0, and question 16 to row 0, column 2. Each answer sits one column to
            // the right of its caption.
            colunas->addWidget(legenda, i % porColuna, (i / porColuna) * 2);
            colunas->addWidget(r, i % porColuna, (i / porColuna) * 2 + 1);
        }
        ++i;
        // Keeps each answer group and its caption under the control's name, so rules can reach a
        // question by name without a field for each.
        Perguntas.insert(q.controle, r);
        LegendasPerguntas.insert(q.controle, legenda);
    }
    for (QGridLayout* g : {colunas, regimes}) {
        g->setColumnStretch(0, 1);
        g->setColumnStretch(2, 1);
    }
    l->addLayout(colunas);
    l->addWidget(grbRegimesEspeciais);
    l->addStretch(1);
    // The questions that rules need directly are taken from the maps into fields. A name missing
    // from the table would give a null pointer, which the setObjectName calls on the captions and
    // the connections in conecta would then use, so a control renamed in the table must be renamed
    // here too.
    cxDBRadioCSLL = Perguntas.value("cxDBRadioCSLL");
    lblCSLL = LegendasPerguntas.value("cxDBRadioCSLL");
    // Replaces the name "lbl_cxDBRadioCSLL" given in the loop; lblPJHab below is renamed in the
    // same way. Searching for these two labels by the general pattern finds nothing.
    lblCSLL->setObjectName("lblCSLL");
    cxDBRadioOptRTT = Perguntas.value("cxDBRadioOptRTT");
    cxDBRadioDifFCont = Perguntas.value("cxDBRadioDifFCont");
    cxDBRadioPJHab = Perguntas.value("cxDBRadioPJHab");
    lblPJHab = LegendasPerguntas.value("cxDBRadioPJHab");
    lblPJHab->setObjectName("lblPJHab");
    rdgIndLucExp = Perguntas.value("rdgIndLucExp");
}

// --- "Fechamento" --------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::montaFechamento()
{
    ui::DataSource* ds = &m_lista->DS_MainTable;
    auto* l = new QVBoxLayout(pgFechamento);
    auto* topo = new QWidget(pgFechamento);
    auto* lt = new QHBoxLayout(topo);
    lt->setContentsMargins(0, 0, 0, 0);
    txtDataFechamento = nomeado(new ui::DBText(topo), "txtDataFechamento");
    txtDataFechamento->bind(ds, "DATA_FECHAMENTO");
    txtUsuarioFechamento = nomeado(new ui::DBText(topo), "txtUsuarioFechamento");
    txtUsuarioFechamento->bind(ds, "USUARIO_FECHAMENTO");
    // The field name speaks of printing, but the button is captioned "Fechar" and sits beside the
    // closing date and user.
    B_ImprimirApuracao = nomeado(new QToolButton(topo), "B_ImprimirApuracao");
    B_ImprimirApuracao->setText(tr("Fechar"));
    B_ImprimirApuracao->setMinimumWidth(90);
    lt->addWidget(legenda(tr("Data Fechamento"), topo));
    lt->addWidget(txtDataFechamento);
    lt->addSpacing(16);
    lt->addWidget(legenda(tr("Usuário"), topo));
    lt->addWidget(txtUsuarioFechamento);
    lt->addStretch(1);
    lt->addWidget(B_ImprimirApuracao);
    l->addWidget(topo);

    // Builds one box with a version label and a path field, and sets the window's fields through
    // the reference parameters. Neither is bound to the closing, so their content has to be set by
    // code.
    auto grupo = [&](QGroupBox*& caixa, const char* nome, const QString& titulo, QLabel*& versao,
                     const char* nomeVersao, QLineEdit*& caminho, const char* nomeCaminho) {
        caixa = nomeado(new QGroupBox(titulo, pgFechamento), nome);
        auto* f = new QFormLayout(caixa);
        versao = nomeado(new QLabel(caixa), nomeVersao);
        caminho = nomeado(new QLineEdit(caixa), nomeCaminho);
        f->addRow(tr("Versão"), versao);
        f->addRow(tr("Caminho"), caminho);
        l->addWidget(caixa);
    };
    grupo(grbECD, "grbECD", tr("ECD"), txtVersaoECD, "txtVersaoECD", edtCaminhoECD, "edtCaminhoECD");
    grupo(grbECF, "grbECF", tr("ECF"), txtVersaoECF, "txtVersaoECF", edtCaminhoECF, "edtCaminhoECF");
    l->addStretch(1);
}

// --- the lists of the lookups ----------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::abreListas()
{
    // Both queries contain :VERSAO, so it needs a value before the first open. With no version
    // given yet, the comparison with '0007' does not hold and the special codes show their
    // ordinary wording until reabreListasVersao runs.
    for (db::Dataset* d : {&qryIndicadorSituacaoEspecial, &qryIndicadorInicioPeriodo})
        d->bind("VERSAO", QString());
    // Names the dataset of each lookup created in montaAssinantes and montaParametros.
    for (db::Dataset* d :
         {&qryIndicadorSituacaoEspecial, &qryIndicadorInicioPeriodo, &qryInidicadorTipoECF, &qryFormaTributacao,
          &qryFormaTributacaoDetalhe, &qryQualificacaoPessoaJuridica, &qryFormaApuracaoEstimativaMensal,
          &qryPatrimonioRemanescente, &qryCodQualificacao, &qryAvalicaoEstoque, &qryIndRecReceita,
          &qryPlanoContasRefetenciado, &qryCodQualifContador, &qryCodQualifProcurador, &Q_CONTADOR_UF}) {
        // Closing first lets the method run again on open lists, so that they read their tables
        // afresh.
        d->close();
        d->open();
    }
}

// Applies the layout version of a closing to the two lists whose texts depend on it. With '0007'
// or later, code 7 of the special situations and code 3 of the period starts change wording; the
// other lists stay open untouched.
void TF_ApuracaoContabilDetalhe::reabreListasVersao(const QString& versaoECF)
{
    for (db::Dataset* d : {&qryIndicadorSituacaoEspecial, &qryIndicadorInicioPeriodo}) {
        // The rows already read keep the old wording, so the dataset is closed, given the new
        // version and queried again, in that order.
        d->close();
        d->bind("VERSAO", versaoECF);
        d->open();
    }
}

// --- wiring ----------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::conecta()
{
    edtDataInicial->onEnter = [this] { edtDataInicialEnter(); };
    edtDataInicial->onExit = [this] { edtDataInicialExit(); };
    // Leaving the special situation date runs the same handler as leaving the start date, so a
    // change in that handler affects both fields.
    edtDataSituacaoEspecial2->onExit = [this] { edtDataInicialExit(); };
    onClick(B_ImprimirApuracao, [this] { B_ImprimirApuracaoClick(); });
    // Connected by hand and not through connectGuarded because the handler needs the page index
    // from the signal; the guard call is therefore written inside the lambda.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int i) { ui::guard(this, [&] { PageControl2Change(i); }); });

    ui::connectGuarded(cmbIndicadorTipoECF, &ui::DBLookupCombo::picked, this, [this] { AtivaCamposSCP(); });
    ui::connectGuarded(cmbIndicadorSituacaoEspecial, &ui::DBLookupCombo::picked, this,
                       [this] { AtivaDataSituacaoEspecial(); });
    // The bookkeeping type depends on both the taxation form and the revenue criterion, so either
    // one triggers the rule, when a value is picked and again when the field is left.
    for (ui::DBLookupCombo* c : {cmbFormaTributacao, cmbIndRecReceita}) {
        ui::connectGuarded(c, &ui::DBLookupCombo::picked, this, [this] { AtivaTipoEscrituracao(); });
        // onExit is a single callback, not a signal: assigning another function to it later
        // replaces this one.
        c->onExit = [this] { AtivaTipoEscrituracao(); };
    }
    // A second handler on the same signal, in addition to the one from the loop, so picking a
    // taxation form triggers both rules.
    ui::connectGuarded(cmbFormaTributacao, &ui::DBLookupCombo::picked, this, [this] { gerenciaCriterioReceita(); });
    // The form of taxation for the period decides about the IRPJ and CSLL page, which is checked
    // again both on leaving the field and on picking a value.
    cmbFormaTributacaoPeriodoDetalhe->onExit = [this] { ExibeAbaIRPJCSLL(); };
    ui::connectGuarded(cmbFormaTributacaoPeriodoDetalhe, &ui::DBLookupCombo::picked, this,
                       [this] { ExibeAbaIRPJCSLL(); });
    // Index 0 is "Sim", so the special regimes are asked for only when the answer is yes; with any
    // other index the method receives false.
    ui::connectGuarded(cxDBRadioPJHab, &ui::DBRadioGroup::changed, this,
                       [this] { ExibeRegimesEspeciais(cxDBRadioPJHab->itemIndex() == 0); });
    // The rule links the two answers, so a change in either one runs it. It gets no argument
    // telling which question changed.
    for (ui::DBRadioGroup* r : {cxDBRadioOptRTT, cxDBRadioDifFCont})
        ui::connectGuarded(r, &ui::DBRadioGroup::changed, this, [this] { regraRTT(); });
    // Each signer's qualification has its own rule, run when a value is picked from the list.
    ui::connectGuarded(lkpCodQualificacaoCont, &ui::DBLookupCombo::picked, this,
                       [this] { RegraQualificacaoContador(); });
    ui::connectGuarded(lkpCodQualificacaoProcurador, &ui::DBLookupCombo::picked, this,
                       [this] { RegraQualificacaoProcurador(); });
}
