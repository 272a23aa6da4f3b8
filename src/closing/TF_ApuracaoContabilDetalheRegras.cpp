// The closing detail window's rules: the opening, the period rule, the locking of a closed
// closing, closing and reopening, the change of the period form, the change of tab and the
// enabling of the general fields.
#include "TF_ApuracaoContabilDetalhe.h"

#include "closing/ConsultasApuracao.h"
#include "closing/FechamentoApuracao.h"
#include "closing/RegistroApuracao.h"
#include "closing/TF_ApuracaoContabil.h"
#include "platform/db/Error.h"
#include "platform/ui/Styling.h"
#include "sped/GenerationRun.h"

#include <QFile>
#include <QAbstractButton>
#include <QFormLayout>
#include <QLayout>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

void pinta(QWidget* w, const QColor& cor) { ui::setBackground(w, cor); }

QColor corBotao() { return QPalette().color(QPalette::Button); }

bool dataDe(const ui::DBDateEdit* e, QDate& d)
{
    if (e->isEmpty())
        return false;
    d = e->date();
    return d.isValid();
}

} // namespace

void TF_ApuracaoContabilDetalhe::executa(const std::vector<std::function<void()>>& ganchos)
{
    for (const auto& g : ganchos)
        if (g)
            g();
}

// --- reads ---------------------------------------------------------------------------------------

bool TF_ApuracaoContabilDetalhe::ApuracaoFechada(double idApuracao) const { return closing::ApuracaoFechada(idApuracao); }

bool TF_ApuracaoContabilDetalhe::ExisteApuracaoAnterior() const
{
    db::Dataset& t = Registro();
    return closing::ExisteApuracaoAnterior(IdApuracao(), t.value("CODIGO_EMPRESA").toDouble(),
                                           t.field("DATA_INICIAL").asDate());
}

bool TF_ApuracaoContabilDetalhe::ExisteApuracaoPosterior() const
{
    db::Dataset& t = Registro();
    return closing::ExisteApuracaoPosterior(IdApuracao(), t.value("CODIGO_EMPRESA").toDouble(),
                                            t.field("DATA_FINAL").asDate());
}

void TF_ApuracaoContabilDetalhe::mostraMensagem(bool ativa, const QString& tipoArquivo)
{
    F_Mensagem->mostraMensagem(ativa, tipoArquivo);
}

// --- opening ---------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::FormShow()
{
    db::Dataset& t = Registro();
    // 1. focus on the first field
    TF_DetailGrid5::FormShow();
    // 2. the change of the period form asks before the books' periods go
    t.setValidator("ECF_FORMA_APURACAO", [this](db::Field& f, const QVariant& v) { ValidaOuApagaApuracao(f, v); });
    // 3. paths and versions start empty
    edtCaminhoECD->clear();
    edtCaminhoECF->clear();
    txtVersaoECD->clear();
    txtVersaoECF->clear();
    // 4. the start date as shown, the closed state as stored
    NewDataInicial = OldDataInicial = edtDataInicial->text();
    apFechada = ApuracaoFechada(IdApuracao());
    txtEmpresa->setText(m_lista->RazaoSocialEmpresa());
    // 5. the lists
    abreListas();
    executa(AoAbrirConsultas);
    // 6. first tabs, locking
    m_mudandoAba = true;
    PageControl1->setCurrentWidget(pgParametros);
    PageControl2->setCurrentIndex(IdxGerais);
    m_abaAnterior = IdxGerais;
    m_mudandoAba = false;
    AtivaDesativaCampos();
    // 7, 8. layout versions of the period and the lists that depend on them
    mostraVersoes();
    // 10. masks of the tax numbers
    for (closing::CampoCnpjCpf* c : CamposCnpjCpf) {
        c->setMascaras(m_lista->MASK_CPF, m_lista->MASK_CNPJ);
        c->aplicaMascara();
    }
    // 11, 12. enabling rules, legally responsible signatory, qualifications
    AtivaCamposSCP();
    AtivaDataSituacaoEspecial();
    AtivaTipoEscrituracao();
    grpResponsavelLegal->setExclusive(false);
    rdbRespAssinante1->setChecked(t.value("ECF_CONTADOR_RESP_LEGAL").toString() == "S");
    rdbRespAssinante2->setChecked(t.value("ECF_PROCURADOR_RESP_LEGAL").toString() == "S");
    grpResponsavelLegal->setExclusive(true);
    RegraQualificacaoContador();
    RegraQualificacaoProcurador();
    gerenciaCriterioReceita();
    // 13. the IRPJ and CSLL tab
    ExibeAbaIRPJCSLL();
    // 15. header branches, special regimes
    Lbl_CNPJConsolidada->setText(m_lista->CgcEmpresa());
    MostraApuracaoConsolidadaCNPJ(t.value("CODIGO_EMPRESA").toDouble());
    ExibeRegimesEspeciais(t.value("ECF_IND_PJ_HAB").toString() == "S");
    // 9, 14, 16: the consolidation, LALUR/LACS and L210 tabs prepare themselves.
    executa(AoMostrar);
    // Every page opens at its top; the "ECD" and "ECF" groups line their fields up.
    for (QScrollArea* rolagem : findChildren<QScrollArea*>()) {
        rolagem->verticalScrollBar()->setValue(0);
        rolagem->horizontalScrollBar()->setValue(0);
    }
    AlinhaRotulos({grbECD, grbECF});
}

void TF_ApuracaoContabilDetalhe::AlinhaRotulos(std::initializer_list<QWidget*> grupos)
{
    QList<QWidget*> rotulos;
    int largura = 0;
    for (QWidget* g : grupos) {
        auto* f = g ? qobject_cast<QFormLayout*>(g->layout()) : nullptr;
        if (!f)
            continue;
        for (int linha = 0; linha < f->rowCount(); ++linha)
            if (QLayoutItem* item = f->itemAt(linha, QFormLayout::LabelRole); item && item->widget()) {
                item->widget()->setMinimumWidth(0);
                rotulos << item->widget();
                largura = std::max(largura, item->widget()->sizeHint().width());
            }
    }
    for (QWidget* r : rotulos)
        r->setMinimumWidth(largura);
}

void TF_ApuracaoContabilDetalhe::FormClose()
{
    TF_DetailGrid5::FormClose();
    m_lista->MainTable.clearValidator("ECF_FORMA_APURACAO");
    executa(AoFechar);
}

void TF_ApuracaoContabilDetalhe::mostraVersoes()
{
    QDate inicio;
    if (!dataDe(edtDataInicial, inicio))
        return;
    const int situacao = int(Registro().field("ECF_SIT_ESPECIAL").asInteger());
    txtVersaoECD->setText(closing::VersaoECD(inicio));
    txtVersaoECF->setText(closing::VersaoECF(inicio, situacao));
    reabreListasVersao(txtVersaoECF->text());
}

// --- the period ------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::edtDataInicialEnter() { OldDataInicial = edtDataInicial->text(); }

void TF_ApuracaoContabilDetalhe::edtDataInicialExit()
{
    QDate inicio;
    if (!dataDe(edtDataInicial, inicio))
        return;
    db::Dataset& t = Registro();
    // 1. the end of the period
    const QDate fim = closing::DataFinalPeriodo(inicio, int(t.field("ECF_SIT_ESPECIAL").asInteger()),
                                                t.field("ECD_DATA_SIT_ESP").asDate(), false);
    if (t.isEditing() && !apFechada)
        t.setValue("DATA_FINAL", fim);
    // 2, 4. versions and the lists that depend on them
    mostraVersoes();
    // 3.
    NewDataInicial = edtDataInicial->text();
    AtivaDesativaCampos();
    // 5. a changed start date: the CSLL question of its year, with the year's first answer
    if (NewDataInicial != OldDataInicial)
        MontaPerguntaCSLL(NewDataInicial.mid(6, 4).toInt(), t.isEditing());
}

void TF_ApuracaoContabilDetalhe::MontaPerguntaCSLL(int ano, bool defineValor)
{
    const closing::OpcoesCSLL o = closing::OpcoesAliquotaCSLL(ano);
    lblCSLL->setText(o.legenda);
    QVector<ui::DBRadioGroup::Item> itens;
    for (int i = 0; i < o.itens.size(); ++i)
        itens.push_back({o.itens[i], o.valores[i]});
    cxDBRadioCSLL->setItems(itens, o.colunas);
    cxDBRadioCSLL->setMinimumWidth(o.largura);
    if (defineValor)
        Registro().setValue("ECF_IND_ALIQ_CSLL", o.valorInicial);
    cxDBRadioCSLL->reload();
}

// --- a refused field ----------------------------------------------------------------------------------

QWidget* TF_ApuracaoContabilDetalhe::ControleDoCampo(const QString& coluna) const
{
    const QString c = coluna.toUpper();
    if (c == "ECF_CONTADOR_RESP_LEGAL")
        return rdbRespAssinante1;
    if (c == "ECF_PROCURADOR_RESP_LEGAL")
        return rdbRespAssinante2;
    for (QWidget* w : findChildren<QWidget*>())
        if (ui::DataControl* dc = ui::DataControl::of(w); dc && dc->link()->isBound() && dc->link()->fieldName() == c)
            return w;
    return nullptr;
}

void TF_ApuracaoContabilDetalhe::MostraCampo(QWidget* controle)
{
    if (!controle || !isVisible())
        return;
    m_mudandoAba = true;
    auto volta = qScopeGuard([this] { m_mudandoAba = false; });
    // From the outside in: a tab page is a child of the stack inside its tab widget.
    QList<QWidget*> cadeia;
    for (QWidget* p = controle; p && p != this; p = p->parentWidget())
        cadeia.prepend(p);
    for (QWidget* p : cadeia) {
        QWidget* pilha = p->parentWidget();
        auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr;
        if (!abas || abas->indexOf(p) < 0)
            continue;
        abas->setCurrentWidget(p);
        if (abas == PageControl2)
            m_abaAnterior = abas->indexOf(p);
    }
    for (QWidget* p = controle->parentWidget(); p && p != this; p = p->parentWidget())
        if (auto* rolagem = qobject_cast<QScrollArea*>(p)) {
            if (rolagem->widget() && rolagem->widget()->layout())
                rolagem->widget()->layout()->activate();
            rolagem->ensureWidgetVisible(controle);
        }
    // A control that takes no focus itself (an option group) gives it to its chosen or first option.
    QWidget* foco = controle;
    if (controle->focusPolicy() == Qt::NoFocus) {
        for (QAbstractButton* b : controle->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && (foco == controle || b->isChecked()))
                foco = b;
    }
    if (foco->isVisible() && foco->isEnabled())
        foco->setFocus(Qt::OtherFocusReason);
}

// --- locking ---------------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::AtivaDesativaCampos()
{
    // 1.
    apFechada = ApuracaoFechada(IdApuracao());
    const QColor trava = apFechada ? ui::colors::scrollBar() : ui::colors::window();
    B_ImprimirApuracao->setText(apFechada ? tr("Reabrir") : tr("Fechar"));
    const bool aberta = !apFechada;
    // 2.
    for (QWidget* w : findChildren<QWidget*>()) {
        const int tag = w->property("tag").toInt();
        ui::DataControl* dc = ui::DataControl::of(w);
        if (dc && !dc->link()->isBound())
            continue;
        if (auto* c = qobject_cast<ui::ReadOnlyCombo*>(w); c && dc) {
            if (aberta)
                c->setEnabled(true);
            c->setReadOnly(apFechada);
            pinta(c, trava);
        } else if (auto* d = qobject_cast<ui::DBDateEdit*>(w)) {
            if (d == edtDataFinal)
                continue;
            if (aberta)
                d->setEnabled(true);
            d->setReadOnly(apFechada);
            pinta(d, trava);
        } else if (auto* e = qobject_cast<ui::DBEdit*>(w)) {
            if (e->objectName() == "edtJustificativaECFDiferenca")
                continue;
            if (aberta)
                e->setEnabled(true);
            if (tag == 0) {
                e->setReadOnly(apFechada);
                pinta(e, trava);
            }
        } else if (auto* m = qobject_cast<ui::DBMemo*>(w)) {
            if (aberta)
                m->setEnabled(true);
            m->setReadOnly(apFechada);
            pinta(m, trava);
        } else if (auto* k = qobject_cast<ui::DBCheckBox*>(w)) {
            k->setEnabled(aberta);
        } else if (auto* r = qobject_cast<ui::DBRadioGroup*>(w)) {
            r->setEnabled(aberta);
            r->setReadOnly(apFechada);
        } else if (auto* b = qobject_cast<QToolButton*>(w); b && tag > 0 && b->objectName() != "SPB_CopyL210") {
            b->setEnabled(aberta);
        }
    }
    rdbRespAssinante1->setEnabled(aberta);
    rdbRespAssinante2->setEnabled(aberta);
    // Without the right to change a stored closing, its period form stays as stored (a change
    // would take the books' deletions with it when saved).
    if (NO_Update && Registro().state() != db::DataState::Insert) {
        rgFormaApuracao->setEnabled(false);
        rgFormaApuracao->setReadOnly(true);
    }
    // 3. the output paths stay usable
    for (QLineEdit* e : {edtCaminhoECD, edtCaminhoECF}) {
        e->setEnabled(true);
        e->setReadOnly(false);
    }
    // 4.
    if (aberta) {
        AtivaCamposSCP();
        AtivaDataSituacaoEspecial();
        AtivaTipoEscrituracao();
        RegraQualificacaoContador();
        RegraQualificacaoProcurador();
    }
    // 5. rules that depend on the start year
    QDate inicio;
    if (dataDe(edtDataInicial, inicio)) {
        if (inicio.year() >= 2016) {
            if (aberta) {
                gerenciaCriterioReceita();
            } else {
                cmbIndRecReceita->setEnabled(false);
                pinta(cmbIndRecReceita, ui::colors::menu());
            }
            cxDBRadioOptRTT->setEnabled(false);
            cxDBRadioDifFCont->setEnabled(false);
        } else {
            cmbIndRecReceita->setEnabled(false);
            pinta(cmbIndRecReceita, ui::colors::menu());
            cxDBRadioOptRTT->setEnabled(aberta);
            cxDBRadioDifFCont->setEnabled(aberta);
        }
    }
    // 6. the other tabs' own controls (extemporaneous entries, consolidation, ...)
    for (const auto& g : AoAtivarDesativarCampos)
        if (g)
            g(apFechada);
}

// --- closing and reopening ------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::B_ImprimirApuracaoClick()
{
    ExecutaOnExit();
    try {
        closing::FechaOuReabreApuracao(Registro(), apFechada, [this] { Grava(); });
    } catch (...) {
        AtivaDesativaCampos();
        throw;
    }
    AtivaDesativaCampos();
}

// --- change of the period form ---------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::ValidaOuApagaApuracao(db::Field& campo, const QVariant& novoValor)
{
    db::Dataset& t = *campo.dataset();
    const bool somenteLeitura = NO_Update && t.state() != db::DataState::Insert;
    auto confirma = [](const QString& pergunta) {
        return ui::Dialogs::warning(pergunta, ui::Answer::Yes | ui::Answer::No) == ui::Answer::Yes;
    };
    const bool aceita = !somenteLeitura && closing::ConfirmaNovaFormaApuracao(t, novoValor.toString(), confirma);
    if (aceita)
        return;
    m_mudandoAba = true;
    PageControl1->setCurrentWidget(pgParametros);
    PageControl2->setCurrentIndex(IdxGerais);
    m_abaAnterior = IdxGerais;
    m_mudandoAba = false;
    if (rgFormaApuracao->isVisible())
        rgFormaApuracao->setFocus(Qt::OtherFocusReason);
    throw db::Abort();
}

void TF_ApuracaoContabilDetalhe::OnCommit(int kind)
{
    if (kind == 0)
        closing::ApagaPeriodosDaFormaAnterior(Registro());
    else if (kind == 1 && m_apuracaoExcluida > 0)
        closing::ApagaDependentesApuracao(m_apuracaoExcluida, Registro().connection());
}

// --- deleting a closing ------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::ExcluiApuracao(db::Dataset& ds)
{
    if (!ds.isActive() || ds.currentRow() < 0)
        return;
    const double id = ds.value("ID_APURACAO_CONTABIL").toDouble();
    const QString pergunta =
        closing::PerguntaExclusaoApuracao(closing::LeDependentesApuracao(id, ds.connection()));
    const ui::Answer resposta = ui::Dialogs::confirmation(pergunta, ui::Answer::Yes | ui::Answer::No);
    m_apuracaoExcluida = id;
    auto esquece = qScopeGuard([this] { m_apuracaoExcluida = 0; });
    ExcluiRegistro(ds, false, resposta);
}

// --- change of tab -----------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::PageControl2Change(int indice)
{
    if (m_mudandoAba)
        return;
    struct Volta {
        TF_ApuracaoContabilDetalhe* w;
        void operator()(int i) const
        {
            w->m_mudandoAba = true;
            w->PageControl2->setCurrentIndex(i);
            w->m_mudandoAba = false;
        }
    } volta{this};
    db::Dataset& t = Registro();
    // 1. a start date first
    QDate inicio;
    bool temData = false;
    try {
        temData = dataDe(edtDataInicial, inicio);
    } catch (const db::Error&) {
        temData = false;
    }
    if (!temData) {
        volta(IdxGerais);
        m_abaAnterior = IdxGerais;
        ui::Dialogs::warning(tr("ATENÇÃO! Informe a data inicial."));
        if (edtDataInicial->isVisible())
            edtDataInicial->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
    m_abaAnterior = indice;
    // 2. a new consolidated closing takes the consolidation rows of the company's last closing
    if (indice == IdxConsolidacao && t.state() == db::DataState::Insert
        && t.value("ESCRITURACAO_CONSOLIDADA").toInt() == 1) {
        closing::PreparaConsolidacaoNovaApuracao(t, m_lista->v_ultima_apuracao, [this] { Grava(); });
        executa(AoGerarConsolidacao);
    }
    // 3, 4. the IRPJ and CSLL tab prepares itself
    for (const auto& g : AoMudarAba)
        if (g)
            g(indice);
}

// --- enabling rules of the general fields ---------------------------------------------------------

void TF_ApuracaoContabilDetalhe::AtivaCamposSCP()
{
    if (apFechada)
        return;
    db::Dataset& t = Registro();
    const bool scp = t.isActive() && !t.field("ECF_ECD_TIPO").isNull() && t.field("ECF_ECD_TIPO").asInteger() != 0;
    HabilitaCampo(edtCodigoSCP, scp);
    HabilitaCampo(edtQtdeSCP, scp);
    if (!scp && t.isEditing()) {
        t.setValue("ECF_ECD_COD_SCP", QVariant());
        t.setValue("ECF_IND_QTE_SCP", QVariant());
    }
}

void TF_ApuracaoContabilDetalhe::AtivaDataSituacaoEspecial()
{
    if (apFechada)
        return;
    db::Dataset& t = Registro();
    const bool especial = t.isActive() && t.field("ECF_SIT_ESPECIAL").asInteger() != 0;
    HabilitaCampo(edtDataSituacaoEspecial2, especial);
    if (!especial && t.isEditing())
        t.setValue("ECD_DATA_SIT_ESP", QVariant());
}

void TF_ApuracaoContabilDetalhe::AtivaTipoEscrituracao()
{
    if (apFechada)
        return;
    db::Dataset& t = Registro();
    const QString forma = t.isActive() ? t.field("ECF_FORMA_TRIBUTACAO").asString() : QString();
    const bool presumido = QStringList({"3", "4", "5", "7"}).contains(forma);
    cmbEscrituracao->setEnabled(presumido);
    pinta(cmbEscrituracao, presumido ? ui::colors::window() : ui::colors::menu());
    if (!presumido && t.isEditing())
        t.setValue("ECF_TIP_ESC_PRE", QVariant());
}

void TF_ApuracaoContabilDetalhe::gerenciaCriterioReceita()
{
    db::Dataset& t = Registro();
    auto desliga = [this] {
        cmbIndRecReceita->setEnabled(false);
        pinta(cmbIndRecReceita, ui::colors::menu());
    };
    if (!t.isEditing() || !t.field("DATA_FECHAMENTO").isNull()) {
        desliga();
        return;
    }
    const db::Field forma = t.field("ECF_FORMA_TRIBUTACAO");
    if (forma.isNull()) {
        desliga();
        return;
    }
    if (QList<qlonglong>({1, 2, 6, 8, 9}).contains(forma.asInteger())) {
        t.setValue("ECF_IND_REC_RECEITA", QVariant());
        desliga();
        return;
    }
    if (!cmbIndRecReceita->isEnabled())
        t.setValue("ECF_IND_REC_RECEITA", 1);
    cmbIndRecReceita->setEnabled(true);
    pinta(cmbIndRecReceita, ui::colors::window());
}

void TF_ApuracaoContabilDetalhe::ExibeAbaIRPJCSLL()
{
    const QString forma = Registro().isActive() ? Registro().value("ECF_FORMA_TRIB_PER").toString() : QString();
    PageControl2->setTabVisible(IdxIRPJCSLL, forma == "R" || forma == "E");
}

void TF_ApuracaoContabilDetalhe::ExibeRegimesEspeciais(bool visivel)
{
    for (const QString& nome : RegimesEspeciais()) {
        Perguntas.value(nome)->setVisible(visivel);
        LegendasPerguntas.value(nome)->setVisible(visivel);
    }
    grbRegimesEspeciais->setVisible(visivel);
}

void TF_ApuracaoContabilDetalhe::regraRTT()
{
    db::Dataset& t = Registro();
    if (t.isEditing() && cxDBRadioOptRTT->itemIndex() == 0)
        t.setValue("ECF_DIF_FCONT", QVariant());
}

// --- signatories -----------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::regraQualificacao(const QVariant& idEscolhido, const char* campoCodigo,
                                                    QWidget* crc, QWidget* uf, QWidget* validade)
{
    db::Dataset& t = Registro();
    if (!t.isEditing() || !t.field("DATA_FECHAMENTO").isNull())
        return;
    // The code of the entry chosen in the list, else the code as stored.
    QVariant codigo = closing::CodigoQualificacao(idEscolhido, false);
    if (codigo.isNull())
        codigo = t.value(campoCodigo);
    const bool contador = codigo.toString().contains("900");
    for (QWidget* w : {uf, validade, crc}) {
        w->setEnabled(contador);
        pinta(w, contador ? QColor(Qt::white) : corBotao());
    }
}

void TF_ApuracaoContabilDetalhe::RegraQualificacaoContador()
{
    regraQualificacao(Registro().value("ID_ECF_COD_QUALIFICACAO"), "ECF_CONTADOR_COD_QUALIF", edtCRC, lkpContadorUF,
                      edtContadorValidadeCRC);
}

void TF_ApuracaoContabilDetalhe::RegraQualificacaoProcurador()
{
    regraQualificacao(Registro().value("ID_ECF_PROC_COD_QUALIFICACAO"), "ECF_PROCURADOR_COD_QUALIF",
                      edtCRC_Procurador, lpkProcuradorUFCRC, edtProcuradorValidadeCRC);
}

// --- header branches -------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::MostraApuracaoConsolidadaCNPJ(double codigoEmpresa)
{
    const QStringList cnpjs = closing::CnpjFiliais(codigoEmpresa);
    const bool varios = cnpjs.size() > 1;
    Memo_CNPJConsolidada->setPlainText(varios ? cnpjs.join(", ") : QString());
    GpB_ApuracaoConsolidada->setVisible(varios);
}

// --- generated files -------------------------------------------------------------------------------

void TF_ApuracaoContabilDetalhe::gravaArquivo(QLineEdit* caminho, sped::Book livro)
{
    QFile arquivo(caminho->text().trimmed());
    if (caminho->text().trimmed().isEmpty() || !arquivo.exists())
        return;
    if (!arquivo.open(QIODevice::ReadOnly))
        throw db::Error(tr("Não foi possível ler o arquivo %1.").arg(arquivo.fileName()));
    sped::storeBook(Registro().connection(), qint64(IdApuracao()), livro, arquivo);
}

void TF_ApuracaoContabilDetalhe::GravaArquivoECD() { gravaArquivo(edtCaminhoECD, sped::Book::ECD); }

void TF_ApuracaoContabilDetalhe::GravaArquivoECF() { gravaArquivo(edtCaminhoECF, sped::Book::ECF); }
