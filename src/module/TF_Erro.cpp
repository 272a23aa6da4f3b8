#include "TF_Erro.h"

#include "TF_ProcessarContabilizacaoInconsistencia.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("F_Erro");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("Image1");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    top->addWidget(Memo1, 1);
    main->addLayout(top, 1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setAutoRaise(true);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(bp);
    main->addWidget(SpeedButton1, 0, Qt::AlignRight);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QString());
    Copiarinformaestcnicas1->setObjectName("Copiarinformaestcnicas1");
    Fechar1 = PopupMenu1->addAction(QString());
    Fechar1->setObjectName("Fechar1");
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
    ui::onClick(SpeedButton1, this, [this] { done(QDialog::Accepted); });
    ui::onTrigger(Fechar1, this, [this] { SpeedButton1->click(); });
    ui::onTrigger(Copiarinformaestcnicas1, this, [this] { CopiarInformacoesTecnicas(); });
    resize(460, 220);
    applyTexts();
}

TF_Erro::~TF_Erro()
{
    if (m_installed)
        ui::ExceptionHandler::install(nullptr);
}

void TF_Erro::applyTexts()
{
    setWindowTitle(tr("Mensagem"));
    SpeedButton1->setText(tr("&OK"));
    Copiarinformaestcnicas1->setText(tr("Copiar informações técnicas"));
    Fechar1->setText(tr("Fechar"));
}

void TF_Erro::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        applyTexts();
    QDialog::changeEvent(e);
}

void TF_Erro::Instala()
{
    ui::ExceptionHandler::install([this](QObject* sender, const std::exception& e) { Translate(sender, e); });
    m_installed = true;
}

void TF_Erro::Translate(QObject*, const std::exception& E)
{
    const QString message = db::exceptionText(E);
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        inconsistenciaContabil();
        return;
    }
    sMensagemTecnica = message;
    QString texto;
    try {
        texto = hostdb::Routines::call("ORVEX.PKG_ERRO.MENSAGEM_ERRO", {message}).toString();
    } catch (...) {
        // Without the wording (the connection lost, say) the raw message is still shown.
        texto = message;
    }
    Memo1->setPlainText(texto);
    ui::Dialogs::runModal(*this);
}

void TF_Erro::inconsistenciaContabil()
{
    try {
        hostdb::Routines::call("ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
        std::exception_ptr failure;
        try {
            std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> w(new TF_ProcessarContabilizacaoInconsistencia());
            F_ProcessarContabilizacaoInconsistencia = w.get();
            w->Q_Inconsistencia.reopen();
            if (!w->Q_Inconsistencia.isEmpty())
                w->showModal();
        } catch (...) {
            failure = std::current_exception();
        }
        F_ProcessarContabilizacaoInconsistencia = nullptr;
        // The stored inconsistencies are cleared in every case.
        hostdb::Routines::call("ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA");
        db::Query::run("DELETE FROM INCONSISTENCIA_CONTABILIZACAO");
        if (failure)
            std::rethrow_exception(failure);
    } catch (const db::Abort&) {
    } catch (const std::exception& e) {
        ui::Dialogs::error(db::exceptionText(e));
    }
}

QString TF_Erro::InformacoesTecnicas() const
{
    const QStringList lines = {QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                               QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    return lines.join('\n') + '\n';
}

void TF_Erro::CopiarInformacoesTecnicas()
{
    QApplication::clipboard()->setText(InformacoesTecnicas());
}
