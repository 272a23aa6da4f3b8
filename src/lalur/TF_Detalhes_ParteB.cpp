#include "TF_Detalhes_ParteB.h"

#include "framework/JanelasPesquisa.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <cmath>

using lalur::formataValor;

namespace {

bool vazio(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

QString sinal(double v) { return v < 0 ? QStringLiteral("C") : v > 0 ? QStringLiteral("D") : QString(); }

double centavos(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

TF_Detalhes_ParteB::TF_Detalhes_ParteB(const lalur::ContextoLinha& linha, QWidget* parent)
    : TF_Detalhes_ParteB(lalur::Tributo::IRPJ, linha, parent)
{
}

TF_Detalhes_ParteB::TF_Detalhes_ParteB(lalur::Tributo tributo, const lalur::ContextoLinha& linha, QWidget* parent)
    : TF_DetailGrid5(parent), m_t(lalur::TabelasParteA::de(tributo)), m_linha(linha)
{
    const bool irpj = tributo == lalur::Tributo::IRPJ;
    setObjectName(irpj ? "F_Detalhes_ParteB" : "F_Detalhes_ParteB_Lacs");
    setWindowTitle(irpj ? tr("Detalhes Parte B - LALUR") : tr("Detalhes Parte B - LACS"));
    monta();
}

TF_Detalhes_ParteB_Lacs::TF_Detalhes_ParteB_Lacs(const lalur::ContextoLinha& linha, QWidget* parent)
    : TF_Detalhes_ParteB(lalur::Tributo::CSLL, linha, parent)
{
}

TF_Detalhes_ParteB::~TF_Detalhes_ParteB()
{
    if (m_lancamentos)
        m_lancamentos->beforePost.remove(m_antesGravar);
}

void TF_Detalhes_ParteB::monta()
{
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    auto nomeia = [](auto* w, const char* nome) {
        w->setObjectName(nome);
        return w;
    };
    auto par = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b, 1);
        return h;
    };
    edtCodigoConta = nomeia(new ui::DBEdit(body()), "edtCodigoConta");
    edtCodigoConta->bind(&DS_Lancamento, "CODIGO_CONTA");
    edtCodigoConta->onExit = [this] { edtCodigoContaExit(); };
    btnPesquisaConta = nomeia(new QToolButton(body()), "btnPesquisaConta");
    btnPesquisaConta->setText("...");
    btnPesquisaConta->setFocusPolicy(Qt::NoFocus);
    lblDescricaoConta = nomeia(new QLabel(body()), "lblDescricaoConta");
    lblDescricaoConta->setWordWrap(true);
    auto* codigo = new QHBoxLayout;
    codigo->addWidget(edtCodigoConta);
    codigo->addWidget(btnPesquisaConta);
    codigo->addWidget(lblDescricaoConta, 1);
    lblSaldoInicial = nomeia(new QLabel(body()), "lblSaldoInicial");
    lblTipoSaldoInicial = nomeia(new QLabel(body()), "lblTipoSaldoInicial");
    lblLancamentos = nomeia(new QLabel(body()), "lblLancamentos");
    lblTipoLancamentos = nomeia(new QLabel(body()), "lblTipoLancamentos");
    lblDisponivel = nomeia(new QLabel(body()), "lblDisponivel");
    lblTipoDisponivel = nomeia(new QLabel(body()), "lblTipoDisponivel");
    for (QLabel* l : {lblSaldoInicial, lblLancamentos, lblDisponivel}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(120);
    }
    edtValor = nomeia(new ui::DBEdit(body()), "edtValor");
    edtValor->bind(&DS_Lancamento, "VALOR");
    cmbTipo = nomeia(new ui::DBComboBox(body()), "cmbTipo");
    cmbTipo->addItems({"C", "D"});
    cmbTipo->bind(&DS_Lancamento, "TIPO");

    auto* f = new QFormLayout;
    f->addRow(tr("Código Padrão da Parte B"), codigo);
    f->addRow(tr("Saldo Inicial"), par(lblSaldoInicial, lblTipoSaldoInicial));
    f->addRow(tr("Lançamentos Já Realizados"), par(lblLancamentos, lblTipoLancamentos));
    f->addRow(tr("Saldo Disponível"), par(lblDisponivel, lblTipoDisponivel));
    f->addRow(tr("Valor do Lançamento na Parte B"), par(edtValor, cmbTipo));
    bodyLayout()->addLayout(f);
    bodyLayout()->addStretch(1);
    resize(600, 260);
    onClick(btnPesquisaConta, [this] { btnPesquisaContaClick(); });
}

void TF_Detalhes_ParteB::liga(db::Dataset& lancamentos)
{
    if (m_lancamentos == &lancamentos)
        return;
    m_lancamentos = &lancamentos;
    DS_Lancamento.setDataset(&lancamentos);
    m_antesGravar = lancamentos.beforePost.add([this](db::Dataset& d) { ValidaLancamento(d); });
}

void TF_Detalhes_ParteB::Inclui(db::Dataset& lancamentos)
{
    liga(lancamentos);
    NovoRegistro(lancamentos);
}

void TF_Detalhes_ParteB::Altera(db::Dataset& lancamentos)
{
    liga(lancamentos);
    AlteraRegistro(lancamentos);
}

void TF_Detalhes_ParteB::FormShow()
{
    // The account is chosen only while a new posting is typed.
    const bool novo = m_lancamentos && m_lancamentos->state() == db::DataState::Insert;
    edtCodigoConta->setEnabled(novo);
    btnPesquisaConta->setEnabled(novo);
    FirstTabField = novo ? static_cast<QWidget*>(edtCodigoConta) : edtValor;
    TF_DetailGrid5::FormShow();
    lblDescricaoConta->setText(m_lancamentos ? m_lancamentos->value("DESCRICAO").toString() : QString());
    AtualizaSaldos();
}

QVariant TF_Detalhes_ParteB::idLancamento() const
{
    // A posting not stored yet excepts nothing (no key is negative).
    const QVariant id = m_lancamentos ? m_lancamentos->value(m_t.chaveParteB) : QVariant();
    return id.isNull() ? QVariant(-1.0) : id;
}

// The closing's accounts of the tax without a posting on this line (the posting being edited excepted).
static QString sqlContasLivres(const lalur::TabelasParteA& t, const QString& colunas, const QString& filtro)
{
    return QString("SELECT %1\n"
                   "  FROM APURACAO_LALUR_CONTAS_PARTEB P\n"
                   " WHERE P.ID_APURACAO_CONTABIL = :ID_APURACAO_CONTABIL AND P.TIPO_TRIBUTO = :TIPO_TRIBUTO%2\n"
                   "   AND NOT EXISTS (SELECT 1 FROM %3 X WHERE X.%4 = P.ID_LALUR_CONTAS_PARTEB\n"
                   "                      AND X.%5 = :ID_LINHA AND X.%6 <> :ID_LANCAMENTO)")
        .arg(colunas, filtro, t.parteB, t.contaParteB, t.chaveLinha, t.chaveParteB);
}

void TF_Detalhes_ParteB::btnPesquisaContaClick()
{
    if (!m_lancamentos || m_lancamentos->state() != db::DataState::Insert)
        return;
    TF_PesquisaGlobal5* pesquisa = PesquisaGlobal5();
    const QMap<QString, QVariant> parametros = {{"ID_APURACAO_CONTABIL", m_linha.idApuracao},
                                                {"TIPO_TRIBUTO", m_t.codigoTributo},
                                                {"ID_LINHA", m_linha.idLinha},
                                                {"ID_LANCAMENTO", idLancamento()}};
    const int gancho = pesquisa->Query.beforeOpen.add([parametros](db::Dataset& d) {
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            d.bind(it.key(), it.value());
    });
    QVariant codigo;
    try {
        codigo = pesquisa->Open(sqlContasLivres(m_t,
                                                "P.CODIGO_CONTA AS \"Código\", P.DESCRICAO AS \"Descrição\",\n"
                                                "       P.SALDO_INICIAL AS \"Saldo Inicial\"",
                                                {}),
                                1, 2, 3, pgWordSearch, "Código");
    } catch (...) {
        pesquisa->Query.beforeOpen.remove(gancho);
        throw;
    }
    pesquisa->Query.beforeOpen.remove(gancho);
    if (codigo.isNull())
        return;
    m_lancamentos->setValue("CODIGO_CONTA", codigo);
    edtCodigoConta->reload();
    edtCodigoContaExit();
}

void TF_Detalhes_ParteB::edtCodigoContaExit()
{
    if (!m_lancamentos || m_lancamentos->state() != db::DataState::Insert)
        return;
    const QString codigo = m_lancamentos->value("CODIGO_CONTA").toString().trimmed();
    if (codigo.isEmpty())
        return;
    db::Query q(sqlContasLivres(m_t, "P.ID_LALUR_CONTAS_PARTEB AS CONTA, P.DESCRICAO",
                                "\n   AND P.CODIGO_CONTA = :CODIGO_CONTA"),
                m_lancamentos->connection());
    q.bind("ID_APURACAO_CONTABIL", m_linha.idApuracao)
        .bind("TIPO_TRIBUTO", m_t.codigoTributo)
        .bind("ID_LINHA", m_linha.idLinha)
        .bind("ID_LANCAMENTO", idLancamento())
        .bind("CODIGO_CONTA", codigo);
    if (!q.open()) {
        ui::Dialogs::warning(tr("Código de Conta Inválido"));
        m_lancamentos->setValue("CODIGO_CONTA", QVariant());
        m_lancamentos->setValue("DESCRICAO", QVariant());
        lblDescricaoConta->clear();
        edtCodigoConta->reload();
        if (edtCodigoConta->isVisible())
            edtCodigoConta->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
    m_lancamentos->setValue(m_t.contaParteB, q.value("CONTA"));
    m_lancamentos->setValue("DESCRICAO", q.value("DESCRICAO"));
    lblDescricaoConta->setText(q.value("DESCRICAO").toString());
    q.close();
    AtualizaSaldos();
}

void TF_Detalhes_ParteB::AtualizaSaldos()
{
    m_saldos = {};
    for (QLabel* l : {lblSaldoInicial, lblTipoSaldoInicial, lblLancamentos, lblTipoLancamentos, lblDisponivel,
                      lblTipoDisponivel})
        l->clear();
    if (!m_lancamentos || !m_lancamentos->isActive() || m_lancamentos->currentRow() < 0)
        return;
    const QString codigo = m_lancamentos->value("CODIGO_CONTA").toString().trimmed();
    if (codigo.isEmpty() || m_linha.idApuracao <= 0)
        return;
    db::Connection& c = m_lancamentos->connection();
    db::Query conta("SELECT ID_LALUR_CONTAS_PARTEB AS CONTA, SALDO_INICIAL, TIPO FROM APURACAO_LALUR_CONTAS_PARTEB\n"
                    " WHERE ID_APURACAO_CONTABIL = :ID_APURACAO_CONTABIL AND TIPO_TRIBUTO = :TIPO_TRIBUTO\n"
                    "   AND CODIGO_CONTA = :CODIGO_CONTA",
                    c);
    conta.bind("ID_APURACAO_CONTABIL", m_linha.idApuracao).bind("TIPO_TRIBUTO", m_t.codigoTributo).bind("CODIGO_CONTA", codigo);
    if (!conta.open())
        return;
    const QVariant chave = conta.value("CONTA");
    const double saldoInicial = conta.value("SALDO_INICIAL").toDouble();
    const QString tipoConta = conta.value("TIPO").toString().trimmed();
    conta.close();
    if (m_lancamentos->isEditing() && m_lancamentos->value(m_t.contaParteB) != chave)
        m_lancamentos->setValue(m_t.contaParteB, chave);
    const double saldoIni = tipoConta == QLatin1String("C") ? -saldoInicial : saldoInicial;

    // What the closing's lines of the same period (day and month, in the closing's year) posted on
    // the account, the posting being edited excepted.
    const int ano = m_linha.fimApuracao.isValid() ? m_linha.fimApuracao.year() : m_linha.fim.year();
    const QDate inicio(ano, m_linha.inicio.month(), m_linha.inicio.day());
    const QDate fim(ano, m_linha.fim.month(), m_linha.fim.day());
    const double lancado = centavos(
        db::Query::scalar(QString("SELECT SUM(CASE WHEN P.TIPO = 'C' THEN -P.VALOR ELSE P.VALOR END)\n"
                                  "  FROM %1 P JOIN %2 L ON L.%3 = P.%3\n"
                                  " WHERE P.%4 = :CONTA AND L.ID_APURACAO_CONTABIL = :ID_APURACAO_CONTABIL\n"
                                  "   AND L.DATA_INICIAL = :INICIO AND L.DATA_FINAL = :FIM AND P.%5 <> :ID_LANCAMENTO")
                              .arg(m_t.parteB, m_t.linha, m_t.chaveLinha, m_t.contaParteB, m_t.chaveParteB),
                          {{"CONTA", chave}, {"ID_APURACAO_CONTABIL", m_linha.idApuracao}, {"INICIO", inicio},
                           {"FIM", fim}, {"ID_LANCAMENTO", idLancamento()}},
                          c)
            .toDouble());
    const double disponivel = centavos(lancado < 0 ? -(saldoIni + lancado) : saldoIni + lancado);
    m_saldos = {saldoIni, lancado, disponivel};

    lblSaldoInicial->setText(formataValor(saldoInicial));
    lblTipoSaldoInicial->setText(tipoConta);
    lblLancamentos->setText(formataValor(std::fabs(lancado)));
    lblTipoLancamentos->setText(sinal(lancado));
    lblDisponivel->setText(formataValor(disponivel));
    lblTipoDisponivel->setText(disponivel == 0 ? QString() : lancado == 0 ? tipoConta : sinal(lancado));
}

void TF_Detalhes_ParteB::ValidaLancamento(db::Dataset& d)
{
    AtualizaSaldos();
    if (vazio(d.value(m_t.contaParteB))) {
        ui::Dialogs::warning(tr("Código de Conta Inválido"));
        if (edtCodigoConta->isVisible() && edtCodigoConta->isEnabled())
            edtCodigoConta->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
    if (vazio(d.value("VALOR")))
        throw db::Error(tr("Obrigatório informar o valor!"));
    if (vazio(d.value("TIPO")))
        throw db::Error(tr("Obrigatório informar se é crédito ou débito!"));
}
