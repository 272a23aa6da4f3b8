#include "TF_Copiar_Parametrizacao.h"

#include "framework/JanelasPesquisa.h"
#include "lalur/Totalizadores.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/LalurPeriods.h"
#include "platform/hostdb/Routines.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>

namespace {

QString periodoTexto(const QDate& inicio, const QDate& fim)
{
    return inicio.toString("dd/MM/yyyy") + " a " + fim.toString("dd/MM/yyyy");
}

QStringList trimestres()
{
    return {QString::fromUtf8("1o Trimestre"), QString::fromUtf8("2o Trimestre"), QString::fromUtf8("3o Trimestre"),
            QString::fromUtf8("4o Trimestre")};
}

} // namespace

TF_Copiar_Parametrizacao::TF_Copiar_Parametrizacao(Livro livro, db::Dataset& apuracao, int trimestre, QWidget* parent)
    : fw::FormBase(parent), m_livro(livro), m_apuracao(apuracao), m_trimestre(trimestre)
{
    switch (livro) {
    case Livro::M300:
        setObjectName("F_Copiar_Parametrizacao_M300");
        setWindowTitle(tr("Copiar parametrização do M300 e Registros Filhos"));
        break;
    case Livro::M350:
        setObjectName("F_Copiar_Parametrizacao_M350");
        setWindowTitle(tr("Copiar parametrização do M350 e Registros Filhos"));
        break;
    case Livro::L210:
        setObjectName("F_Copiar_Parametrizacao_L210");
        setWindowTitle(tr("Copiar parametrização do L210"));
        break;
    }
    B_Copiar = addToolButton("B_Copiar");
    B_Copiar->setText(tr("Copiar"));
    B_Copiar->setToolTip(tr("Copiar Parametrização"));
    B_Sair = addToolButton("B_Sair");
    B_Sair->setText(tr("&Sair"));
    markClosingButton(B_Sair);

    auto* origem = new QGroupBox(tr("Origem"), body());
    auto* fo = new QFormLayout(origem);
    EDT_Apuracao = new QLineEdit(origem);
    EDT_Apuracao->setObjectName("EDT_Apuracao");
    EDT_Apuracao->setEnabled(false);
    LBLDataApuracao = new QLabel(origem);
    LBLDataApuracao->setObjectName("LBLDataApuracao");
    auto* ho = new QHBoxLayout;
    ho->addWidget(EDT_Apuracao);
    ho->addWidget(LBLDataApuracao, 1);
    CMB_Periodo = new QComboBox(origem);
    CMB_Periodo->setObjectName("CMB_Periodo");
    fo->addRow(tr("Apuração"), ho);
    fo->addRow(tr("Período"), CMB_Periodo);

    auto* destino = new QGroupBox(tr("Destino"), body());
    auto* fd = new QFormLayout(destino);
    EDT_ApuracaoDestino = new QLineEdit(destino);
    EDT_ApuracaoDestino->setObjectName("EDT_ApuracaoDestino");
    EDT_ApuracaoDestino->setValidator(new QIntValidator(1, 999999999, EDT_ApuracaoDestino));
    B_ApuracaoDestino = new QToolButton(destino);
    B_ApuracaoDestino->setObjectName("B_ApuracaoDestino");
    B_ApuracaoDestino->setText("...");
    B_ApuracaoDestino->setFocusPolicy(Qt::NoFocus);
    LBLDescApuracaoDestino = new QLabel(destino);
    LBLDescApuracaoDestino->setObjectName("LBLDescApuracaoDestino");
    auto* hd = new QHBoxLayout;
    hd->addWidget(EDT_ApuracaoDestino);
    hd->addWidget(B_ApuracaoDestino);
    hd->addWidget(LBLDescApuracaoDestino, 1);
    CMB_PeriodoDestino = new QComboBox(destino);
    CMB_PeriodoDestino->setObjectName("CMB_PeriodoDestino");
    CMB_PeriodoDestino->addItems(trimestres() << tr("Ano"));
    fd->addRow(tr("Apuração"), hd);
    fd->addRow(tr("Período"), CMB_PeriodoDestino);

    bodyLayout()->addWidget(origem);
    bodyLayout()->addWidget(destino);
    bodyLayout()->addStretch(1);
    resize(480, 260);

    onClick(B_Copiar, [this] { B_CopiarClick(); });
    onClick(B_Sair, [this] { close(); });
    onClick(B_ApuracaoDestino, [this] { B_ApuracaoDestinoClick(); });
    ui::connectGuarded(EDT_ApuracaoDestino, &QLineEdit::editingFinished, this, [this] { EDT_ApuracaoDestinoExit(); });
}

void TF_Copiar_Parametrizacao::FormShow() { PreencheOrigem(); }

void TF_Copiar_Parametrizacao::PreencheOrigem()
{
    EDT_Apuracao->setText(QString::number(qlonglong(m_apuracao.value("ID_APURACAO_CONTABIL").toDouble())));
    LBLDataApuracao->setText(periodoTexto(m_apuracao.value("DATA_INICIAL").toDate(), m_apuracao.value("DATA_FINAL").toDate()));
    const bool anual = m_apuracao.value("ECF_FORMA_APURACAO").toString() == QLatin1String("A");
    CMB_Periodo->clear();
    if (anual) {
        CMB_Periodo->addItem(tr("Ano"));
    } else {
        CMB_Periodo->addItems(trimestres());
        CMB_Periodo->setCurrentIndex(qBound(0, m_trimestre, 3));
    }
    CMB_Periodo->setEnabled(m_livro == Livro::M300 || (m_livro == Livro::M350 && !anual));
}

void TF_Copiar_Parametrizacao::recusa(const QString& texto, bool erro)
{
    if (erro)
        ui::Dialogs::error(texto);
    else
        ui::Dialogs::warning(texto);
    if (EDT_ApuracaoDestino->isVisible() && EDT_ApuracaoDestino->isEnabled())
        EDT_ApuracaoDestino->setFocus(Qt::OtherFocusReason);
    throw db::Abort();
}

void TF_Copiar_Parametrizacao::B_ApuracaoDestinoClick()
{
    const QVariant id = PesquisaGlobal5()->Open(
        QString::fromUtf8("SELECT ID_APURACAO_CONTABIL AS \"Apuração\", DATA_INICIAL AS \"Data Inicial\",\n"
                          "       DATA_FINAL AS \"Data Final\", CODIGO_EMPRESA AS \"Código Empresa\"\n"
                          "  FROM APURACAO_CONTABIL WHERE DATA_FECHAMENTO IS NULL"),
        1, 1, 4, pgWordSearch, QString::fromUtf8("Apuração"));
    if (id.isNull())
        return;
    EDT_ApuracaoDestino->setText(QString::number(qlonglong(id.toDouble())));
    CarregaDestino(true);
}

void TF_Copiar_Parametrizacao::EDT_ApuracaoDestinoExit()
{
    if (!EDT_ApuracaoDestino->text().trimmed().isEmpty())
        CarregaDestino(true);
}

void TF_Copiar_Parametrizacao::CarregaDestino(bool listaPeriodos)
{
    bool ok = false;
    const qlonglong id = EDT_ApuracaoDestino->text().trimmed().toLongLong(&ok);
    db::Query q("SELECT ECF_FORMA_APURACAO, DATA_INICIAL, DATA_FINAL, DATA_FECHAMENTO, CODIGO_EMPRESA\n"
                "  FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID_APURACAO_CONTABIL",
                m_apuracao.connection());
    q.bind("ID_APURACAO_CONTABIL", double(id));
    if (!ok || !q.open())
        recusa(tr("Apuração não encontrada! Por favor, verifique."), true);
    if (!q.value("DATA_FECHAMENTO").isNull())
        recusa(tr("Apuração de Destino esta Fechada! Por favor, verifique."), true);
    FIdApuracaoContabilDestino = double(id);
    FIdEmpresa = q.value("CODIGO_EMPRESA").toDouble();
    FDataInicialDestino = q.value("DATA_INICIAL").toDate();
    FDataFinalDestino = q.value("DATA_FINAL").toDate();
    const bool anual = q.value("ECF_FORMA_APURACAO").toString() == QLatin1String("A");
    LBLDescApuracaoDestino->setText(periodoTexto(FDataInicialDestino, FDataFinalDestino));
    if (!listaPeriodos)
        return;
    CMB_PeriodoDestino->clear();
    if (anual) {
        CMB_PeriodoDestino->addItem(tr("Ano"));
    } else {
        QStringList itens = trimestres();
        // The L210 of a closing is not copied onto its own quarter.
        if (m_livro == Livro::L210 && FIdApuracaoContabilDestino == m_apuracao.value("ID_APURACAO_CONTABIL").toDouble()
            && CMB_Periodo->currentIndex() >= 0 && CMB_Periodo->currentText() != tr("Ano"))
            itens.removeAt(CMB_Periodo->currentIndex());
        CMB_PeriodoDestino->addItems(itens);
    }
    CMB_PeriodoDestino->setEnabled(!anual);
    CMB_PeriodoDestino->setCurrentIndex(0);
}

QString TF_Copiar_Parametrizacao::codigoOrigem() const
{
    if (m_apuracao.value("ECF_FORMA_APURACAO").toString() == QLatin1String("A"))
        return QStringLiteral("A");
    return QString("T%1").arg(qMax(0, CMB_Periodo->currentIndex()) + 1);
}

QString TF_Copiar_Parametrizacao::codigoDestino() const
{
    const QString primeiro = CMB_PeriodoDestino->currentText().left(1);
    return primeiro == QLatin1String("A") ? primeiro : "T" + primeiro;
}

bool TF_Copiar_Parametrizacao::destinoPossuiValores()
{
    static const char* tabelas[] = {"APURACAO_LALUR", "APURACAO_LACS", "APURACAO_L210"};
    const hostdb::lalur::Periodo p =
        hostdb::lalur::periodoPorCodigo(m_apuracao.connection(), qlonglong(FIdApuracaoContabilDestino), codigoDestino());
    return db::Query::scalar(QString("SELECT COUNT(*) FROM %1 WHERE ID_APURACAO_CONTABIL = :ID_APURACAO_CONTABIL\n"
                                     "   AND DATA_INICIAL = :DATA_INICIAL AND DATA_FINAL = :DATA_FINAL\n"
                                     "   AND COALESCE(VALOR, 0) <> 0")
                                 .arg(tabelas[int(m_livro)]),
                             {{"ID_APURACAO_CONTABIL", FIdApuracaoContabilDestino}, {"DATA_INICIAL", p.inicio},
                              {"DATA_FINAL", p.fim}},
                             m_apuracao.connection())
               .toInt() > 0;
}

void TF_Copiar_Parametrizacao::B_CopiarClick()
{
    if (EDT_ApuracaoDestino->text().trimmed().isEmpty())
        recusa(tr("Por favor, informe a apuração de destino!"), false);
    CarregaDestino(false);
    const double origem = m_apuracao.value("ID_APURACAO_CONTABIL").toDouble();
    if (FIdApuracaoContabilDestino == origem && CMB_Periodo->currentText() == CMB_PeriodoDestino->currentText()) {
        ui::Dialogs::warning(tr("Os períodos de apuração não podem ser iguais! Por favor, verifique."));
        throw db::Abort();
    }
    if (destinoPossuiValores()
        && ui::Dialogs::warning(tr("Já possui valores informados no periodo destino, deseja prosseguir?"),
                                ui::Answer::Yes | ui::Answer::No)
               != ui::Answer::Yes)
        return;

    static const char* rotinas[] = {"copiaperiodolalur", "copiaperiodolacs", "Copia_Periodos_L210"};
    db::Connection& c = m_apuracao.connection();
    const QString codOrigem = codigoOrigem(), codDestino = codigoDestino();
    // The copy and the destination's totals together: a failure leaves the destination as it was.
    db::inTransaction(c, [&] {
        hostdb::Routines::call(QString("ORVEX_FIS.PKG_APURACAO_CONTABIL.") + rotinas[int(m_livro)],
                               {origem, codOrigem, FIdApuracaoContabilDestino, codDestino}, c);
        const hostdb::lalur::Periodo p = hostdb::lalur::periodoPorCodigo(c, qlonglong(FIdApuracaoContabilDestino), codDestino);
        switch (m_livro) {
        case Livro::M300:
            lalur::AtualizaTotalizadoresLaLur(FIdEmpresa, p.inicio, p.fim, FIdApuracaoContabilDestino, c);
            break;
        case Livro::M350:
            lalur::AtualizaTotalizadoresLacs(FIdEmpresa, p.inicio, p.fim, FIdApuracaoContabilDestino, c);
            break;
        case Livro::L210:
            lalur::AtualizaTotalizadoresL210(FIdEmpresa, p.inicio, p.fim, FIdApuracaoContabilDestino, c);
            break;
        }
    });
    m_copiou = true;
    ui::Dialogs::information(tr("Cópia efetuada com sucesso!"));
}
