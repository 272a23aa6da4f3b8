#include "TF_Lalur_IdentificacaoConta_Detalhes.h"

#include "framework/JanelasPesquisa.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>

namespace {

bool vazio(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

void recusa(const QString& texto, QWidget* foco)
{
    ui::Dialogs::warning(texto);
    if (foco && foco->isVisible() && foco->isEnabled())
        foco->setFocus(Qt::OtherFocusReason);
    throw db::Abort();
}

} // namespace

TF_Lalur_IdentificacaoConta_Detalhes::TF_Lalur_IdentificacaoConta_Detalhes(db::Dataset& apuracao,
                                                                           const QString& tributo, QWidget* parent)
    : TF_DetailGrid5(parent), m_apuracao(apuracao), m_tributo(tributo)
{
    setObjectName("F_Lalur_IdentificacaoConta_Detalhes");
    setWindowTitle(tr("Detalhes Identificação da Conta na parte B do e-Lalur e do e-Lacs"));
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    auto* f = new QFormLayout;
    auto nomeia = [](auto* w, const char* nome) {
        w->setObjectName(nome);
        return w;
    };
    edtCodigoConta = nomeia(new ui::DBEdit(body()), "edtCodigoConta");
    edtCodigoConta->bind(&DS_Conta, "CODIGO_CONTA");
    edtDescricao = nomeia(new ui::DBEdit(body()), "edtDescricao");
    edtDescricao->bind(&DS_Conta, "DESCRICAO");
    edtDataCriacao = nomeia(new ui::DBDateEdit(body()), "edtDataCriacao");
    edtDataCriacao->bind(&DS_Conta, "DATA_CRIACAO");
    edtDataCriacao->onExit = [this] { edtDataCriacaoExit(); };
    edtCodigoTabelaRFB = nomeia(new ui::DBEdit(body()), "edtCodigoTabelaRFB");
    edtCodigoTabelaRFB->bind(&DS_Conta, "CODIGO_TABELA_RFB");
    edtCodigoTabelaRFB->onExit = [this] { edtCodigoTabelaRFBExit(); };
    btnPesquisaTabelaRFB = nomeia(new QToolButton(body()), "btnPesquisaTabelaRFB");
    btnPesquisaTabelaRFB->setText("...");
    btnPesquisaTabelaRFB->setFocusPolicy(Qt::NoFocus);
    lblDescricaoTabelaRFB = nomeia(new QLabel(body()), "lblDescricaoTabelaRFB");
    lblDescricaoTabelaRFB->setWordWrap(true);
    auto* codigo = new QHBoxLayout;
    codigo->addWidget(edtCodigoTabelaRFB);
    codigo->addWidget(btnPesquisaTabelaRFB);
    codigo->addWidget(lblDescricaoTabelaRFB, 1);
    edtDataLimite = nomeia(new ui::DBDateEdit(body()), "edtDataLimite");
    edtDataLimite->bind(&DS_Conta, "DATA_LIMITE");
    edtSaldoInicial = nomeia(new ui::DBEdit(body()), "edtSaldoInicial");
    edtSaldoInicial->bind(&DS_Conta, "SALDO_INICIAL");
    cmbTipo = nomeia(new ui::DBComboBox(body()), "cmbTipo");
    cmbTipo->addItems({"C", "D"});
    cmbTipo->bind(&DS_Conta, "TIPO");
    lblTipo = nomeia(new QLabel(body()), "lblTipo");
    lblTipo->setWordWrap(true);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(cmbTipo);
    tipo->addWidget(lblTipo, 1);
    edtCNPJ = nomeia(new ui::DBEdit(body()), "edtCNPJ");
    edtCNPJ->bind(&DS_Conta, "CNPJ");
    edtCNPJ->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,14}"), edtCNPJ));
    edtCNPJ->setPlaceholderText("99999999999999");
    rdgTipoTributo = nomeia(new ui::DBRadioGroup(body()), "rdgTipoTributo");
    rdgTipoTributo->setTitle(tr("Tipo Tributo"));
    rdgTipoTributo->bind(&DS_Conta, "TIPO_TRIBUTO");
    rdgTipoTributo->setItems({{tr("Imposto de Renda Pessoa Jurídica"), "I"},
                              {tr("Contribuição Social sobre o Lucro Líquido"), "C"}},
                             1);

    f->addRow(tr("Código Conta no e-Lalur"), edtCodigoConta);
    f->addRow(tr("Descrição"), edtDescricao);
    f->addRow(tr("Data Criação"), edtDataCriacao);
    f->addRow(tr("Código Padrão da parte B"), codigo);
    f->addRow(tr("Data Limite para uso do Saldo da Conta"), edtDataLimite);
    f->addRow(tr("Saldo Inicial"), edtSaldoInicial);
    f->addRow(tr("Tipo"), tipo);
    f->addRow(tr("CNPJ"), edtCNPJ);
    f->addRow(rdgTipoTributo);
    bodyLayout()->addLayout(f);
    bodyLayout()->addStretch(1);
    FirstTabField = edtCodigoConta;
    resize(620, 420);

    onClick(btnPesquisaTabelaRFB, [this] { btnPesquisaTabelaRFBClick(); });
    connect(cmbTipo, &ui::DBComboBox::picked, this, [this] { mostraTipo(); });
}

TF_Lalur_IdentificacaoConta_Detalhes::~TF_Lalur_IdentificacaoConta_Detalhes()
{
    if (m_contas) {
        m_contas->afterInsert.remove(m_aposInserir);
        m_contas->beforePost.remove(m_antesGravar);
        m_contas->beforeDelete.remove(m_antesExcluir);
    }
}

void TF_Lalur_IdentificacaoConta_Detalhes::liga(db::Dataset& contas)
{
    if (m_contas == &contas)
        return;
    m_contas = &contas;
    DS_Conta.setDataset(&contas);
    m_aposInserir = contas.afterInsert.add([this](db::Dataset& d) { NovaConta(d); });
    m_antesGravar = contas.beforePost.add([this](db::Dataset& d) { ValidaConta(d); });
    m_antesExcluir = contas.beforeDelete.add([this](db::Dataset& d) { ValidaExclusao(d); });
}

void TF_Lalur_IdentificacaoConta_Detalhes::Inclui(db::Dataset& contas)
{
    liga(contas);
    NovoRegistro(contas);
}

void TF_Lalur_IdentificacaoConta_Detalhes::Altera(db::Dataset& contas)
{
    liga(contas);
    AlteraRegistro(contas);
}

void TF_Lalur_IdentificacaoConta_Detalhes::Exclui(db::Dataset& contas)
{
    liga(contas);
    ExcluiRegistro(contas, true);
}

void TF_Lalur_IdentificacaoConta_Detalhes::FormShow()
{
    TF_DetailGrid5::FormShow();
    lblDescricaoTabelaRFB->setText(m_contas ? m_contas->value("DESCRICAO_RFB").toString() : QString());
    mostraTipo();
    if (m_contas && m_contas->isEditing()) {
        const QDate d = m_contas->value("DATA_CRIACAO").toDate();
        const bool dentro = d.isValid() && d >= m_apuracao.value("DATA_INICIAL").toDate()
                            && d <= m_apuracao.value("DATA_FINAL").toDate();
        edtSaldoInicial->setEnabled(!dentro);
    }
}

void TF_Lalur_IdentificacaoConta_Detalhes::mostraTipo()
{
    const QString t = m_contas && m_contas->isActive() && m_contas->currentRow() >= 0
                          ? m_contas->value("TIPO").toString().trimmed()
                          : QString();
    if (t == QLatin1String("C"))
        lblTipo->setText(tr("Para valores que aumentam o lucro real em períodos subsequentes"));
    else if (t == QLatin1String("D"))
        lblTipo->setText(tr("Para prejuízos ou valores que reduzam o lucro real em períodos subsequentes."));
    else
        lblTipo->setText("-");
}

void TF_Lalur_IdentificacaoConta_Detalhes::NovaConta(db::Dataset& d)
{
    const QDate hoje = DataServidor(d.connection()).date();
    d.setValue("ID_LALUR_CONTAS_PARTEB", ProximoSequencial("SQ_APURACAO_LALUR_CONTAS", d.connection()));
    d.setValue("ID_APURACAO_CONTABIL", m_apuracao.value("ID_APURACAO_CONTABIL"));
    d.setValue("SALDO_INICIAL", 0);
    d.setValue("TIPO", "C");
    d.setValue("DATA_CRIACAO", hoje);
    d.setValue("DATA_LIMITE", hoje);
    if (!m_tributo.isEmpty())
        d.setValue("TIPO_TRIBUTO", m_tributo);
}

void TF_Lalur_IdentificacaoConta_Detalhes::ValidaConta(db::Dataset& d)
{
    if (vazio(d.value("CODIGO_CONTA")))
        recusa(tr("Por favor, informe o Código Conta!"), edtCodigoConta);
    if (vazio(d.value("DESCRICAO")))
        recusa(tr("Por favor, informe a Descrição!"), edtDescricao);
    if (d.value("DATA_CRIACAO").isNull())
        recusa(tr("Por favor, informe a Data de Criação!"), edtDataCriacao);
    if (d.value("ID_APURACAO_LALUR_TABELA_RFB").isNull())
        recusa(tr("Por favor, informe o Código Padrão da Parte B!"), edtCodigoTabelaRFB);
    if (vazio(d.value("SALDO_INICIAL")))
        recusa(tr("Por favor, informe o Saldo Inicial!"), edtSaldoInicial);
    if (vazio(d.value("TIPO")))
        recusa(tr("Por favor, informe o Tipo!"), cmbTipo);
    // The ECF names an account by its code: two accounts of one closing and tax with the same code
    // would be one account in the file.
    const QVariant repetida = db::Query::scalar(
        "SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB\n"
        " WHERE ID_APURACAO_CONTABIL = :ID AND TIPO_TRIBUTO = :TRIBUTO AND CODIGO_CONTA = :CODIGO\n"
        "   AND ID_LALUR_CONTAS_PARTEB <> :CONTA",
        {{"ID", d.value("ID_APURACAO_CONTABIL")}, {"TRIBUTO", d.value("TIPO_TRIBUTO")},
         {"CODIGO", d.value("CODIGO_CONTA").toString().trimmed()}, {"CONTA", d.value("ID_LALUR_CONTAS_PARTEB")}},
        d.connection());
    if (repetida.toInt() > 0)
        recusa(tr("Já existe uma conta da parte B com o código %1 nesta apuração!")
                   .arg(d.value("CODIGO_CONTA").toString().trimmed()),
               edtCodigoConta);
}

void TF_Lalur_IdentificacaoConta_Detalhes::ValidaExclusao(db::Dataset& d)
{
    const QVariant lancamentos = db::Query::scalar(
        "SELECT (SELECT COUNT(*) FROM APURACAO_LALUR_LANC_PARTEB WHERE ID_APURACAO_LALUR_C_PARTEB = :CONTA)\n"
        "     + (SELECT COUNT(*) FROM APURACAO_LACS_LANC_PARTEB WHERE ID_APURACAO_LACS_CONTAS_PARTEB = :CONTA)",
        {{"CONTA", d.value("ID_LALUR_CONTAS_PARTEB")}}, d.connection());
    if (lancamentos.toInt() > 0) {
        ui::Dialogs::warning(tr("Operação não permitida! A conta %1 possui lançamentos na parte B das demonstrações.")
                                 .arg(d.value("CODIGO_CONTA").toString().trimmed()));
        throw db::Abort();
    }
}

void TF_Lalur_IdentificacaoConta_Detalhes::btnPesquisaTabelaRFBClick()
{
    if (!m_contas || !m_contas->isEditing())
        return;
    // The codes in force on the closing's end date (a stored date of the closing, never typed
    // here), of every tax.
    const QString fim = QString("'%1'").arg(m_apuracao.value("DATA_FINAL").toDate().toString(Qt::ISODate));
    const QVariant codigo = PesquisaGlobal5()->Open(
        "SELECT CODIGO_TABELA_RFB AS \"Código\", SUBSTR(DESCRICAO, 1, 100) AS \"Descricão\",\n"
        "       CASE TRIBUTO WHEN 'I' THEN 'IRPJ' WHEN 'C' THEN 'CSLL' WHEN 'A' THEN 'Ambos' END AS \"Tributo\"\n"
        "  FROM APURACAO_LALUR_TABELA_RFB\n"
        " WHERE DATA_INICIO_VIGENCIA <= " + fim + " AND COALESCE(DATA_FIM_VIGENCIA, " + fim + ") >= " + fim,
        1, 2, 3, pgWordSearch, "Código");
    if (codigo.isNull())
        return;
    m_contas->setValue("CODIGO_TABELA_RFB", codigo);
    // The box shows the code picked, even over a code typed and refused before.
    edtCodigoTabelaRFB->reload();
    edtCodigoTabelaRFBExit();
}

void TF_Lalur_IdentificacaoConta_Detalhes::edtCodigoTabelaRFBExit()
{
    if (!m_contas || !m_contas->isEditing())
        return;
    lblDescricaoTabelaRFB->clear();
    const QString codigo = m_contas->value("CODIGO_TABELA_RFB").toString().trimmed();
    if (codigo.isEmpty()) {
        m_contas->setValue("ID_APURACAO_LALUR_TABELA_RFB", QVariant());
        return;
    }
    db::Query q("SELECT ID_APURACAO_LALUR_TABELA_RFB, DESCRICAO FROM APURACAO_LALUR_TABELA_RFB\n"
                " WHERE CODIGO_TABELA_RFB = :CODIGO ORDER BY DATA_INICIO_VIGENCIA DESC",
                m_contas->connection());
    q.bind("CODIGO", codigo);
    if (!q.open()) {
        ui::Dialogs::error(tr("Código não encontrado, por favor, verifique!"));
        if (edtCodigoTabelaRFB->isVisible())
            edtCodigoTabelaRFB->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
    m_contas->setValue("ID_APURACAO_LALUR_TABELA_RFB", q.value("ID_APURACAO_LALUR_TABELA_RFB"));
    m_contas->setValue("DESCRICAO_RFB", q.value("DESCRICAO"));
    lblDescricaoTabelaRFB->setText(q.value("DESCRICAO").toString());
}

void TF_Lalur_IdentificacaoConta_Detalhes::edtDataCriacaoExit()
{
    if (!m_contas || !m_contas->isEditing())
        return;
    const QDate d = m_contas->value("DATA_CRIACAO").toDate();
    // An account created inside the closing's period has no opening balance.
    const bool dentro = d.isValid() && d >= m_apuracao.value("DATA_INICIAL").toDate()
                        && d <= m_apuracao.value("DATA_FINAL").toDate();
    if (dentro)
        m_contas->setValue("SALDO_INICIAL", 0);
    edtSaldoInicial->setEnabled(!dentro);
}
