#include "TF_MotivoLancamentoExtemporaneo.h"

#include <QVBoxLayout>

TF_MotivoLancamentoExtemporaneo::TF_MotivoLancamentoExtemporaneo(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName("F_MotivoLancamentoExtemporaneo");
    setWindowTitle(QString::fromUtf8("Motivo Lançamento Extemporaneo"));
    setKeyPreview(true);
    btnCancelar = addToolButton("btnCancelar");
    btnCancelar->setText("&Cancelar");
    btnConfirmar = addToolButton("btnConfirmar");
    btnConfirmar->setText("&Confirmar");
    Memo1 = new QPlainTextEdit(body());
    Memo1->setObjectName("Memo1");
    bodyLayout()->addWidget(Memo1, 1);
    onClick(btnCancelar, [this] { closeWith(QDialog::Rejected); });
    onClick(btnConfirmar, [this] { closeWith(QDialog::Accepted); });
    resize(480, 240);
}
