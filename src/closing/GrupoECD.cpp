#include "GrupoECD.h"

#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "ecd/AcaoEcd.h"
#include "ecd/TF_ExportacaoECD_Anteriores.h"
#include "platform/db/Query.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecentFolder.h"
#include "platform/ui/Styling.h"
#include "sped/GenerationRun.h"
#include "sped/Layouts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace closing {

namespace {

QString t(const char* s) { return QString::fromUtf8(s); }
const char* Caption = "Apuração Contábil";

const char* SqlMotivos =
    "SELECT '001' AS CODIGO_MOTIVO, '001 Mudanças de saldos das contas' AS DESCRICAO\n"
    "UNION ALL SELECT '002', '002 Alteração de assinatura'\n"
    "UNION ALL SELECT '003', '003 Alteração de demonstrações contábeis'\n"
    "UNION ALL SELECT '004', '004 Alteração da forma de escrituração contábil'\n"
    "UNION ALL SELECT '005', '005 Alteração do número do livro'\n"
    "UNION ALL SELECT '099', '099 Outros'";

const char* SqlQualifTermo =
    "SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO AS CODIGO_DESC, ID_ECF_COD_QUALIFICACAO\n"
    "  FROM V_ECF_COD_QUALIFICACAO\n"
    " WHERE CODIGO IN ('910', '920')\n"
    " ORDER BY CODIGO";

template <typename W>
W* nomeado(W* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

QToolButton* botao(QWidget* pai, const char* nome, const QString& texto, int tag = 0)
{
    auto* b = nomeado(new QToolButton(pai), nome);
    b->setText(texto);
    b->setProperty("tag", tag);
    return b;
}

} // namespace

QString NomeArquivoLivro(const QString& livro, const QDate& inicio)
{
    return inicio.isValid() ? QString("%1_%2.txt").arg(livro).arg(inicio.year()) : livro + ".txt";
}

QString EscolheArquivoLivro(const QString& livro, const QDate& inicio, const QString& atual)
{
    const QString digitado = QDir::fromNativeSeparators(atual.trimmed());
    // A full name of this machine only: a name of another system ("C:\\ECD.txt") or a bare one
    // would land in the program's working folder.
    const bool usaDigitado = QDir::isAbsolutePath(digitado) && QFileInfo(digitado).absoluteDir().exists()
                             && !QFileInfo(digitado).isDir();
    const QString proposta = usaDigitado ? QDir::toNativeSeparators(QFileInfo(digitado).absoluteFilePath())
                                         : ui::RecentFolder::proposed(NomeArquivoLivro(livro, inicio));
    const QString arquivo = ui::Dialogs::saveFile(t("Salvar como"), "Arquivo Texto (*.txt)|*.TXT|Todos (*.*)|*.*",
                                                  "TXT", proposta);
    ui::RecentFolder::remember(arquivo);
    return arquivo;
}

GrupoECD* MontaGrupoECD(TF_ApuracaoContabilDetalhe& janela) { return new GrupoECD(janela); }

GrupoECD::GrupoECD(TF_ApuracaoContabilDetalhe& janela) : QObject(&janela), m_janela(janela)
{
    setObjectName("GrupoECD");
    monta();
    ecd::setDetalheApuracao(this);
    janela.AoAbrirConsultas.push_back([this] {
        for (db::Dataset* d : {&qryMotivoSubstituicao, &qryCodQualifRespTermo}) {
            d->close();
            d->open();
        }
    });
    janela.AoMostrar.push_back([this] { rdgRetificadoraECDClick(); });
}

GrupoECD::~GrupoECD()
{
    if (ecd::detalheApuracao() == this)
        ecd::setDetalheApuracao(nullptr);
}

void GrupoECD::monta()
{
    QGroupBox* g = m_janela.grbECD;
    ui::DataSource* ds = &m_janela.Lista()->DS_MainTable;
    auto* f = qobject_cast<QFormLayout*>(g->layout());

    rdgRetificadoraECD = nomeado(new ui::DBRadioGroup(g), "rdgRetificadoraECD");
    rdgRetificadoraECD->setTitle(t("Finalidade Escrituração"));
    rdgRetificadoraECD->setItems({{"Original", 0}, {"Substituta", 1}}, 2);
    rdgRetificadoraECD->bind(ds, "ECD_FINALIDADE_ESCRITURACAO");
    txtUsuarioECD = nomeado(new ui::DBText(g), "txtUsuarioECD");
    txtUsuarioECD->bind(ds, "USUARIO_ECD");
    txtUltimaDataGeracaoECD = nomeado(new ui::DBText(g), "txtUltimaDataGeracaoECD");
    txtUltimaDataGeracaoECD->bind(ds, "ULTIMA_DATA_GERACAO_ECD");
    btnCaminhoECD = botao(g, "btnCaminhoECD", "...");
    btnGerarECD = botao(g, "btnGerarECD", t("Gerar"));
    btnExportarECD = botao(g, "btnExportarECD", t("Exportar"));
    m_janela.edtCaminhoECD->installEventFilter(this);

    auto* caminho = new QHBoxLayout();
    // The path box moves into a row with its picker and the two actions.
    int linhaCaminho = -1;
    QFormLayout::ItemRole papel;
    f->getWidgetPosition(m_janela.edtCaminhoECD, &linhaCaminho, &papel);
    if (linhaCaminho >= 0) {
        const QFormLayout::TakeRowResult tirada = f->takeRow(linhaCaminho);
        if (tirada.labelItem)
            delete tirada.labelItem->widget();
        delete tirada.labelItem;
        delete tirada.fieldItem;
    }
    caminho->addWidget(m_janela.edtCaminhoECD, 1);
    caminho->addWidget(btnCaminhoECD);
    caminho->addWidget(btnGerarECD);
    caminho->addWidget(btnExportarECD);
    // The rows in the order of the "ECF" group below, so that the two read alike.
    f->addRow(rdgRetificadoraECD);
    f->addRow(t("Caminho"), caminho);
    f->addRow(t("Última Data Geração"), txtUltimaDataGeracaoECD);
    f->addRow(t("Usuário"), txtUsuarioECD);

    pnlECDRespTermo = nomeado(new QFrame(g), "pnlECDRespTermo");
    auto* p = new QGridLayout(pnlECDRespTermo);
    p->setContentsMargins(0, 0, 0, 0);
    edtHashSubstituida = nomeado(new ui::DBEdit(pnlECDRespTermo), "edtHashSubstituida");
    edtHashSubstituida->bind(ds, "ECD_HASH_ESCRITU_SUBSTITUIDA");
    edtNomeArquivo = nomeado(new ui::DBEdit(pnlECDRespTermo), "edtNomeArquivo");
    edtNomeArquivo->bind(ds, "ECD_NOME_ARQUIVO_RTF");
    edtNomeArquivo->setReadOnly(true);
    ui::setBackground(edtNomeArquivo, ui::colors::menu());   // filled by its buttons only
    edtNomeArquivo->setProperty("tag", 10);   // keeps its read-only state when the closing opens
    btnBuscarTermo = botao(pnlECDRespTermo, "btnBuscarTermo", "...", 1);
    btnExcluirTermo = botao(pnlECDRespTermo, "btnExcluirTermo", "X", 1);
    cmbMotivoSubstituicao = nomeado(new ui::DBLookupCombo(pnlECDRespTermo), "cmbMotivoSubstituicao");
    qryMotivoSubstituicao.setSql(t(SqlMotivos));
    cmbMotivoSubstituicao->setListSource(&qryMotivoSubstituicao, "CODIGO_MOTIVO", "DESCRICAO");
    cmbMotivoSubstituicao->bind(ds, "CODIGO_MOTIVO_SUBSTITUICAO");
    dblkpQualificacaoResponsavelTermo =
        nomeado(new ui::DBLookupCombo(pnlECDRespTermo), "dblkpQualificacaoResponsavelTermo");
    qryCodQualifRespTermo.setSql(t(SqlQualifTermo));
    dblkpQualificacaoResponsavelTermo->setListSource(&qryCodQualifRespTermo, "ID_ECF_COD_QUALIFICACAO", "CODIGO_DESC");
    dblkpQualificacaoResponsavelTermo->bind(ds, "ID_ECD_RESP_TERMO_COD_QUALIF");
    auto edit = [&](const char* nome, const char* coluna) {
        auto* e = nomeado(new ui::DBEdit(pnlECDRespTermo), nome);
        e->bind(ds, coluna);
        return e;
    };
    edtCPFRespTermo = edit("edtCPFRespTermo", "ECD_RESP_TERMO_CNPJ_CPF");
    edtNomeRespTermo = edit("edtNomeRespTermo", "ECD_RESP_TERMO_NOME");
    edtCRCRespTermo = edit("edtCRCRespTermo", "ECD_RESP_TERMO_CRC");
    edtFoneRespTermo = edit("edtFoneRespTermo", "ECD_RESP_TERMO_FONE");
    edtEmailRespTermo = edit("edtEmailRespTermo", "ECD_RESP_TERMO_EMAIL");
    lkpUFRespTermo = nomeado(new ui::DBLookupCombo(pnlECDRespTermo), "lkpUFRespTermo");
    lkpUFRespTermo->setListSource(&m_janela.Q_CONTADOR_UF, "UF", "UF");
    lkpUFRespTermo->bind(ds, "ECD_RESP_TERMO_CRC_UF");
    edtValidadeRespTermo = nomeado(new ui::DBDateEdit(pnlECDRespTermo), "edtValidadeRespTermo");
    edtValidadeRespTermo->bind(ds, "ECD_RESP_TERMO_CRC_DATA");
    m_janela.RegistraCampoCnpjCpf(edtCPFRespTermo);

    int linha = 0;
    auto linhaDe = [&](const QString& legenda, QWidget* w, int colunas = 3) {
        p->addWidget(new QLabel(legenda, pnlECDRespTermo), linha, 0);
        p->addWidget(w, linha++, 1, 1, colunas);
    };
    linhaDe(t("Hash da Escrituração Substituída"), edtHashSubstituida);
    p->addWidget(new QLabel(t("Termo de Verificação para Fins de Substituição"), pnlECDRespTermo), linha, 0);
    p->addWidget(edtNomeArquivo, linha, 1);
    p->addWidget(btnBuscarTermo, linha, 2);
    p->addWidget(btnExcluirTermo, linha++, 3);
    linhaDe(t("Motivo da Substituição"), cmbMotivoSubstituicao);
    linhaDe(t("Responsável pelo Termo"), dblkpQualificacaoResponsavelTermo);
    linhaDe(t("CNPJ/CPF"), edtCPFRespTermo);
    linhaDe(t("Nome"), edtNomeRespTermo);
    linhaDe(t("CRC"), edtCRCRespTermo);
    linhaDe(t("UF"), lkpUFRespTermo);
    linhaDe(t("Validade"), edtValidadeRespTermo);
    linhaDe(t("Fone"), edtFoneRespTermo);
    linhaDe(t("e-mail"), edtEmailRespTermo);
    f->addRow(pnlECDRespTermo);
    pnlECDRespTermo->setVisible(false);

    ui::onClick(btnCaminhoECD, this, [this] { btnCaminhoECDClick(); });
    ui::onClick(btnGerarECD, this, [this] { btnGerarECDClick(); });
    ui::onClick(btnExportarECD, this, [this] { btnExportarECDClick(); });
    ui::onClick(btnBuscarTermo, this, [this] { btnBuscarTermoClick(); });
    ui::onClick(btnExcluirTermo, this, [this] { btnExcluirTermoClick(); });
    connect(rdgRetificadoraECD, &ui::DBRadioGroup::changed, this, [this] { rdgRetificadoraECDClick(); });
}

bool GrupoECD::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_janela.edtCaminhoECD && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
        ui::guard(o, [this] { btnCaminhoECDClick(); });
        return true;
    }
    return QObject::eventFilter(o, e);
}

// --- settings ----------------------------------------------------------------------------------------

void GrupoECD::rdgRetificadoraECDClick()
{
    pnlECDRespTermo->setVisible(rdgRetificadoraECD->itemIndex() == 1);
}

void GrupoECD::btnCaminhoECDClick()
{
    const QString arquivo = EscolheArquivoLivro("ECD", m_janela.Registro().field("DATA_INICIAL").asDate(),
                                                m_janela.edtCaminhoECD->text());
    if (!arquivo.isEmpty())
        m_janela.edtCaminhoECD->setText(arquivo);
}

void GrupoECD::btnBuscarTermoClick()
{
    db::Dataset& r = m_janela.Registro();
    if (!r.isEditing())
        return;
    const QString arquivo = ui::Dialogs::openFile(t("Termo de Verificação"), "RTF Files|*.rtf");
    if (arquivo.isEmpty())
        return;
    const QString nome = QFileInfo(arquivo).fileName();
    try {
        // The open database's files are never read: closing them would drop its locks.
        if (sped::isOpenDatabaseFile(r.connection(), arquivo))
            throw db::Error(t(" O arquivo escolhido é o banco de dados aberto."));
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw db::Error(f.errorString());
        const QByteArray conteudo = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw db::Error(f.errorString());
        db::Connection& c = r.connection();
        db::inTransaction(c, [&] {
            db::Query u("UPDATE APURACAO_CONTABIL SET ECD_ARQUIVO_RTF = :ARQUIVO, ECD_NOME_ARQUIVO_RTF = :NOME\n"
                        " WHERE ID_APURACAO_CONTABIL = :ID",
                        c);
            u.bind("ARQUIVO", conteudo).bind("NOME", nome).bind("ID", m_janela.IdApuracao());
            u.exec();
            // A closing not saved yet has no row to keep the term in.
            if (u.numRowsAffected() != 1)
                throw db::Error(t("Grave a apuração antes de anexar o Termo de Verificação."));
        });
    } catch (const db::Error& e) {
        ui::Dialogs::error(t("Ocorreu um erro ao anexar o arquivo. Por favor verifique.") + e.message(),
                           ui::Answer::Ok, t(Caption));
        throw db::Abort();
    }
    r.setValue("ECD_NOME_ARQUIVO_RTF", nome);
}

void GrupoECD::btnExcluirTermoClick()
{
    db::Dataset& r = m_janela.Registro();
    try {
        db::Connection& c = r.connection();
        db::inTransaction(c, [&] {
            db::Query::run("UPDATE APURACAO_CONTABIL SET ECD_ARQUIVO_RTF = NULL, ECD_NOME_ARQUIVO_RTF = NULL\n"
                           " WHERE ID_APURACAO_CONTABIL = :ID",
                           {{"ID", m_janela.IdApuracao()}}, c);
        });
    } catch (const db::Error& e) {
        ui::Dialogs::error(t("Ocorreu um erro ao excluir o arquivo anexado. Por favor verifique.") + e.message(),
                           ui::Answer::Ok, t(Caption));
        throw db::Abort();
    }
    if (!r.isEditing())
        r.edit();
    r.setValue("ECD_NOME_ARQUIVO_RTF", QVariant());
}

// --- generation ----------------------------------------------------------------------------------------

const std::vector<GrupoECD::Gerador>& GrupoECD::Geradores()
{
    static const std::vector<Gerador> tabela = {
        {"1.00", "TF_exportacaoECD", "A", [] { return new TF_exportacaoECD(); }},
        {"3.00", "TF_ExportacaoECD_30", "AC", [] { return new TF_ExportacaoECD_30(); }},
        {"4.00", "TF_ExportacaoECD_40", "AC", [] { return new TF_ExportacaoECD_40(); }},
        {"5.00", "TF_ExportacaoECD_50", "IAB", [] { return new TF_ExportacaoECD_50(); }},
        {"6.00", "TF_ExportacaoECD_60", "IAB", [] { return new TF_ExportacaoECD_60(); }},
        {"7.00", "TF_ExportacaoECD_70", "IAB", [] { return new TF_ExportacaoECD_70(); }},
        {"8.00", "TF_ExportacaoECD_80", "IAB", [] { return new TF_ExportacaoECD_80(); }},
        {"9.00", "TF_ExportacaoECD_90", "IAB", [] { return new TF_ExportacaoECD_90(); }},
    };
    return tabela;
}

void GrupoECD::btnGerarECDClick()
{
    db::Dataset& r = m_janela.Registro();
    // 1. closed
    if (!m_janela.ApuracaoFechada(m_janela.IdApuracao())) {
        ui::Dialogs::information(t(ecd::AcaoEcd::MsgNaoFechada));
        return;
    }
    // 2. a path
    if (m_janela.edtCaminhoECD->text().trimmed().isEmpty()) {
        ui::Dialogs::information(t(ecd::AcaoEcd::MsgSemCaminho));
        if (m_janela.edtCaminhoECD->isEnabled())
            m_janela.edtCaminhoECD->setFocus();
        throw db::Abort();
    }
    // 3. the term of a substitute book
    const QVariant finalidade = r.value("ECD_FINALIDADE_ESCRITURACAO");
    if (!finalidade.isNull() && finalidade.toInt() == 1 && r.value("ECD_NOME_ARQUIVO_RTF").toString().isEmpty()) {
        ui::Dialogs::information(t(ecd::AcaoEcd::MsgSemTermo));
        return;
    }
    // 4. the generator of the period's layout
    const QString versao = m_janela.txtVersaoECD->text();
    const Gerador* gerador = nullptr;
    for (const Gerador& g : Geradores())
        if (g.versao == versao)
            gerador = &g;
    // The layout registry says which layouts are generated (as for the command line); the table
    // gives each one's window.
    if (gerador && (!sped::generatedLayout(sped::Book::ECD, versao) || !gerador->cria)) {
        ui::Dialogs::information(t("A geração do SPED ECD no leiaute %1 não está disponível nesta versão do sistema.")
                                     .arg(versao));
        return;
    }
    // 5, 6. its inputs, shown modally, released
    m_carimbo.reset();
    if (gerador) {
        std::unique_ptr<TF_Print_Form5> janela(gerador->cria());
        entregaEntradas(*janela, gerador->entradas);
        janela->showModal();
    }
    // 7. save, back to edit; 8, 9. the stamps the stored book carries, shown in the record; a
    // window closed without a book stamps nothing.
    m_janela.Grava();
    if (!m_carimbo)
        return;
    if (!r.isEditing())
        r.edit();
    r.setValue("ULTIMA_DATA_GERACAO_ECD", m_carimbo->data);
    r.setValue("USUARIO_ECD", m_carimbo->usuario);
}

void GrupoECD::entregaEntradas(TF_Print_Form5& w, const QString& entradas)
{
    db::Dataset& r = m_janela.Registro();
    auto trava = [](QWidget* c) {
        c->setEnabled(false);
        ui::setBackground(c, ui::colors::menu());
    };
    auto* finalidade = w.findChild<ui::DBRadioGroup*>("rdgFinalidade");
    for (const QChar e : entradas) {
        if (e == 'I') {
            if (auto* j = dynamic_cast<TF_ExportacaoECD_90*>(&w))
                j->vIdApuracaoContabil = m_janela.IdApuracao();
        } else if (e == 'A') {
            if (auto* c = w.findChild<ui::DBLookupCombo*>("DBLookupComboBox1"))
                c->setKeyValue(r.value("CODIGO_EMPRESA"));
            auto* d1 = w.findChild<ui::DBDateEdit*>("cxDateEdit1");
            auto* d2 = w.findChild<ui::DBDateEdit*>("cxDateEdit2");
            d1->setDate(m_janela.edtDataInicial->date());
            d2->setDate(m_janela.edtDataFinal->date());
            auto* caminho = w.findChild<QLineEdit*>("EditCaminho");
            caminho->setText(m_janela.edtCaminhoECD->text());
            for (QWidget* c : std::initializer_list<QWidget*>{caminho, w.findChild<QWidget*>("SpeedButton2"), d1, d2})
                c->setEnabled(false);
        } else if (e == 'B') {
            finalidade->setItemIndex(rdgRetificadoraECD->itemIndex());
            finalidade->setEnabled(false);
            auto* tipo = w.findChild<QComboBox*>("CB_IndicadorTipoECD");
            const QVariant v = r.value("ECF_ECD_TIPO");
            tipo->setCurrentIndex(v.isNull() ? -1 : v.toInt());
            trava(tipo);
            auto* scp = w.findChild<QLineEdit*>("EdCodigoSCP");
            scp->setText(r.value("ECF_ECD_COD_SCP").toString());
            scp->setReadOnly(true);
            ui::setBackground(scp, ui::colors::menu());
            auto* hash = w.findChild<QLineEdit*>("edtHash");
            hash->setText(r.value("ECD_HASH_ESCRITU_SUBSTITUIDA").toString());
            hash->setReadOnly(true);
            ui::setBackground(hash, ui::colors::menu());
        } else if (e == 'C') {
            finalidade->setItemIndex(rdgRetificadoraECD->itemIndex() != 0 ? 1 : 0);
        }
    }
}

void GrupoECD::btnExportarECDClick()
{
    QLineEdit* caminho = m_janela.edtCaminhoECD;
    if (caminho->text().isEmpty()) {
        ui::Dialogs::error(t("É necessário informar o Caminho! Por favor, verifique!"), ui::Answer::Ok, t(Caption));
        caminho->setFocus();
        return;
    }
    if (!m_janela.ApuracaoFechada(m_janela.IdApuracao()))
        return;
    db::Connection& conn = m_janela.Registro().connection();
    const qint64 id = qint64(m_janela.IdApuracao());
    if (!sped::hasStoredBook(conn, id, sped::Book::ECD)) {
        ui::Dialogs::warning(t("Não foi encontrado o arquivo gerado para a transmissão do SPED ECD!"), ui::Answer::Ok,
                             t(Caption));
        return;
    }
    // Never over the open database, a device or a folder.
    try {
        sped::checkOutputPath(conn, caminho->text().trimmed());
    } catch (const db::Error& e) {
        ui::Dialogs::error(e.message(), ui::Answer::Ok, t(Caption));
        caminho->setFocus();
        return;
    }
    // The stored file ends with its own line break; it is written back as generated, and replaces
    // the file at the path only once complete.
    sped::exportBook(conn, id, sped::Book::ECD, caminho->text().trimmed());
    ui::Dialogs::information(t("Arquivo Exportado com sucesso!"));
}

// --- what the generator windows borrow -----------------------------------------------------------------

double GrupoECD::empresaApuracao() const { return m_janela.Registro().value("CODIGO_EMPRESA").toDouble(); }

void GrupoECD::mostraMensagem(bool ativa, const QString& tipoArquivo)
{
    m_janela.mostraMensagem(ativa, tipoArquivo);
    QApplication::processEvents();
}

void GrupoECD::GravaArquivoECD(const QString& arquivo)
{
    const ecd::AcaoEcd::Carimbo c =
        ecd::AcaoEcd(m_janela.Registro().connection()).gravaLivroGerado(m_janela.IdApuracao(), arquivo);
    m_carimbo = {c.usuario, c.data};
}

} // namespace closing
