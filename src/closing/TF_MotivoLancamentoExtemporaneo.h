#pragma once
// "Motivo Lançamento Extemporaneo": the reason typed for an extemporaneous entry. "&Confirmar"
// ends with the OK result, "&Cancelar" (and Esc) with the cancel result. The text may be empty.
#include "framework/TF_Global_Form5.h"

#include <QPlainTextEdit>

class TF_MotivoLancamentoExtemporaneo : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_MotivoLancamentoExtemporaneo(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QToolButton* btnCancelar;
    QToolButton* btnConfirmar;
};
