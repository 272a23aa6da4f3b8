#include "GrupoECF.h"

#include "framework/VerificacaoArquivo.h"
#include "ecf/GeradoresEcf.h"

#include "closing/GrupoECD.h"
#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "ecf/AcaoEcf.h"
#include "framework/FormBase.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>

namespace closing {

namespace {

QString t(const char* s) { return QString::fromUtf8(s); }
const char* Caption = "Apuração Contábil";

} // namespace

GrupoECF* MontaGrupoECF(TF_ApuracaoContabilDetalhe& janela) { return new GrupoECF(janela); }

GrupoECF::GrupoECF(TF_ApuracaoContabilDetalhe& janela) : QObject(&janela), m_janela(janela)
{
    setObjectName("GrupoECF");
    monta();
}

void GrupoECF::monta()
{
    QGroupBox* g = m_janela.grbECF;
    ui::DataSource* ds = &m_janela.Lista()->DS_MainTable;
    auto* f = qobject_cast<QFormLayout*>(g->layout());

    rdgRetificadoraECF = new QGroupBox(t("Finalidade Escrituração"), g);
    rdgRetificadoraECF->setObjectName("rdgRetificadoraECF");
    opcoesRetificadoraECF = new QButtonGroup(rdgRetificadoraECF);
    auto* opcoes = new QHBoxLayout(rdgRetificadoraECF);
    int i = 0;
    for (const char* texto : {"ECF Original", "ECF Retificadora", "ECF original com mudança de forma de tributação"}) {
        auto* r = new QRadioButton(t(texto), rdgRetificadoraECF);
        opcoesRetificadoraECF->addButton(r, i++);
        opcoes->addWidget(r);
    }
    opcoesRetificadoraECF->button(0)->setChecked(true);

    txtUltimaDataGeracaoECF = new ui::DBText(g);
    txtUltimaDataGeracaoECF->setObjectName("txtUltimaDataGeracaoECF");
    txtUltimaDataGeracaoECF->bind(ds, "ULTIMA_DATA_GERACAO_ECF");
    txtUsuarioECF = new ui::DBText(g);
    txtUsuarioECF->setObjectName("txtUsuarioECF");
    txtUsuarioECF->bind(ds, "USUARIO_ECF");
    edtJustificativaECFDiferenca = new ui::DBEdit(g);
    edtJustificativaECFDiferenca->setObjectName("edtJustificativaECFDiferenca");
    edtJustificativaECFDiferenca->bind(ds, "ECF_JUSTITICATIVA_DIFERENCA");
    auto botao = [g](const char* nome, const QString& texto) {
        auto* b = new QToolButton(g);
        b->setObjectName(nome);
        b->setText(texto);
        return b;
    };
    btnCaminhoECF = botao("btnCaminhoECF", "...");
    btnGerarECF = botao("btnGerarECF", t("Gerar"));
    btnExportarECF = botao("btnExportarECF", t("Exportar"));
    m_janela.edtCaminhoECF->installEventFilter(this);

    // The path box joins a row with its picker and the two actions.
    int linha = -1;
    QFormLayout::ItemRole papel;
    f->getWidgetPosition(m_janela.edtCaminhoECF, &linha, &papel);
    if (linha >= 0) {
        const QFormLayout::TakeRowResult tirada = f->takeRow(linha);
        if (tirada.labelItem)
            delete tirada.labelItem->widget();
        delete tirada.labelItem;
        delete tirada.fieldItem;
    }
    auto* caminho = new QHBoxLayout();
    caminho->addWidget(m_janela.edtCaminhoECF, 1);
    caminho->addWidget(btnCaminhoECF);
    caminho->addWidget(btnGerarECF);
    caminho->addWidget(btnExportarECF);
    f->addRow(rdgRetificadoraECF);
    f->addRow(t("Caminho"), caminho);
    f->addRow(t("Última Data Geração"), txtUltimaDataGeracaoECF);
    f->addRow(t("Usuário"), txtUsuarioECF);
    f->addRow(t("Justificativa Diferênça ECF x ECD"), edtJustificativaECFDiferenca);

    ui::onClick(btnCaminhoECF, this, [this] { btnCaminhoECFClick(); });
    ui::onClick(btnGerarECF, this, [this] { btnGerarECFClick(); });
    ui::onClick(btnExportarECF, this, [this] { btnExportarECFClick(); });
}

bool GrupoECF::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_janela.edtCaminhoECF && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
        ui::guard(o, [this] { btnCaminhoECFClick(); });
        return true;
    }
    return QObject::eventFilter(o, e);
}

void GrupoECF::btnCaminhoECFClick()
{
    const QString arquivo = EscolheArquivoLivro("ECF", m_janela.Registro().field("DATA_INICIAL").asDate(),
                                                m_janela.edtCaminhoECF->text());
    if (!arquivo.isEmpty())
        m_janela.edtCaminhoECF->setText(arquivo);
}

const std::vector<GrupoECF::Gerador>& GrupoECF::Geradores()
{
    static const std::vector<Gerador> tabela = {
        {"0001", "TF_ExportacaoECF", [] { return std::make_unique<ecf::TF_ExportacaoECF>(); }},
        {"0002", "TF_ExportacaoECF_2", [] { return std::make_unique<ecf::TF_ExportacaoECF_2>(); }},
        {"0003", "TF_ExportacaoECF_3", [] { return std::make_unique<ecf::TF_ExportacaoECF_3>(); }},
        {"0004", "TF_ExportacaoECF_4", [] { return std::make_unique<ecf::TF_ExportacaoECF_4>(); }},
        {"0005", "TF_ExportacaoECF_5", [] { return std::make_unique<ecf::TF_ExportacaoECF_5>(); }},
        {"0006", "TF_ExportacaoECF_6", [] { return std::make_unique<ecf::TF_ExportacaoECF_6>(); }},
        {"0007", "TF_ExportacaoECF_7", [] { return std::make_unique<ecf::TF_ExportacaoECF_7>(); }},
        {"0008", "TF_ExportacaoECF_8", [] { return std::make_unique<ecf::TF_ExportacaoECF_8>(); }},
        {"0009", "TF_ExportacaoECF_9", [] { return std::make_unique<ecf::TF_ExportacaoECF_9>(); }},
    };
    return tabela;
}

void GrupoECF::btnGerarECFClick()
{
    db::Dataset& r = m_janela.Registro();
    ecf::AcaoEcf::Janela janela;
    janela.gravaRegistro = [&] {
        if (!r.isEditing())
            return;
        m_janela.Grava();
        if (!r.isEditing())
            r.edit();
    };
    janela.mostraMensagem = [this](bool ativa) {
        m_janela.mostraMensagem(ativa, QStringLiteral("ECF"));
        QApplication::processEvents();
    };
    janela.progresso = [](const QString&) { QApplication::processEvents(); };
    janela.informa = [](const QString& texto) { ui::Dialogs::information(texto); };
    janela.verificacao = [this](const QString& texto, const check::Report& v) {
        MostraVerificacao(texto, check::reportText(v), &m_janela);
    };
    janela.criaGerador = [](const QString& versao) -> std::unique_ptr<ecf::TF_ExportacaoECF_9> {
        for (const Gerador& g : Geradores())
            if (g.versao == versao)
                return g.cria();
        return nullptr;
    };

    ecf::AcaoEcf::Resultado res;
    try {
        res = ecf::AcaoEcf(r.connection()).gerar(m_janela.IdApuracao(), m_janela.edtCaminhoECF->text(), janela);
    } catch (const ecf::RecusaEcf& e) {
        // Refusals, also of a run that may not start (another run of the closing, an output that
        // may not be written, a login without the right): an error box, nothing generated.
        if (e.motivo() == ecf::RecusaEcf::Motivo::VersaoIndisponivel) {
            ui::Dialogs::information(e.message());
            throw db::Abort();
        }
        ui::Dialogs::error(e.message(), ui::Answer::Ok, t(Caption));
        if (e.motivo() == ecf::RecusaEcf::Motivo::SemCaminho)
            m_janela.edtCaminhoECF->setFocus();
        throw db::Abort();
    }
    if (res.situacao != ecf::AcaoEcf::Situacao::Gerado) {
        // A version outside the layouts: nothing generated, nothing stamped; said as the command
        // line says it.
        ui::Dialogs::warning(ecf::AcaoEcf::MensagemVersaoForaDaFaixa(res.versao), ui::Answer::Ok, t(Caption));
        return;
    }
    // The action stored the file and the stamps; the record takes the same stamps so that its save
    // keeps them.
    if (!r.isEditing())
        r.edit();
    r.setValue("USUARIO_ECF", res.usuario);
    r.setValue("ULTIMA_DATA_GERACAO_ECF", res.data);
    m_janela.Grava();
    if (!r.isEditing())
        r.edit();
}

void GrupoECF::btnExportarECFClick()
{
    QLineEdit* caminho = m_janela.edtCaminhoECF;
    if (caminho->text().isEmpty()) {
        ui::Dialogs::error(t(ecf::AcaoEcf::MsgSemCaminho), ui::Answer::Ok, t(Caption));
        caminho->setFocus();
        return;
    }
    if (!m_janela.ApuracaoFechada(m_janela.IdApuracao()))
        return;
    btnExportarECF->setEnabled(false);
    auto reativa = qScopeGuard([this] { btnExportarECF->setEnabled(true); });
    fw::BusyCursor ampulheta;
    if (!ecf::AcaoEcf(m_janela.Registro().connection()).exportar(m_janela.IdApuracao(), caminho->text().trimmed())) {
        ui::Dialogs::warning(t(ecf::AcaoEcf::MsgSemArquivo), ui::Answer::Ok, t(Caption));
        return;
    }
    ui::Dialogs::information(t(ecf::AcaoEcf::MsgExportado));
}

} // namespace closing
