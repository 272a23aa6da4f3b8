#pragma once
// The windows that copy the parametrisation of one period of the closing to a period of the same
// or another open closing:
//  - TF_Copiar_Parametrizacao_M300 "Copiar parametrização do M300 e Registros Filhos" (the IRPJ
//    lines with their accounts, entries and Part B postings);
//  - TF_Copiar_Parametrizacao_M350 "Copiar parametrização do M350 e Registros Filhos" (the CSLL);
//  - TF_Copiar_Parametrizacao_L210 "Copiar parametrização do L210".
//
// The copy (the package routines copiaperiodolalur, copiaperiodolacs, Copia_Periodos_L210) and the
// recomputation of the destination period's totals run in one transaction: a failure leaves the
// destination as it was. A closed destination, an unknown one and a period onto itself are refused.
#include "framework/FormBase.h"
#include "platform/db/Dataset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

class TF_Copiar_Parametrizacao : public fw::FormBase {
    Q_OBJECT
public:
    enum class Livro { M300, M350, L210 };

    // `apuracao`: the closing of the detail window (the origin); `trimestre`: the period tab active
    // there (0 to 3).
    TF_Copiar_Parametrizacao(Livro livro, db::Dataset& apuracao, int trimestre, QWidget* parent = nullptr);

    QLineEdit* EDT_Apuracao;
    QLabel* LBLDataApuracao;
    QComboBox* CMB_Periodo;
    QLineEdit* EDT_ApuracaoDestino;
    QToolButton* B_ApuracaoDestino;
    QLabel* LBLDescApuracaoDestino;
    QComboBox* CMB_PeriodoDestino;
    QToolButton* B_Copiar;
    QToolButton* B_Sair;

    void PreencheOrigem();
    void B_ApuracaoDestinoClick();
    void EDT_ApuracaoDestinoExit();
    void B_CopiarClick();
    // Reads the destination closing (refusing an unknown or closed one); `listaPeriodos` rebuilds
    // the destination's period list.
    void CarregaDestino(bool listaPeriodos);

    // Period codes as the copy routines take them ("A", "T1" to "T4").
    QString codigoOrigem() const;
    QString codigoDestino() const;
    // Whether a copy ran to the end in this window.
    bool copiou() const { return m_copiou; }

protected:
    void FormShow() override;

private:
    void recusa(const QString& texto, bool erro);
    bool destinoPossuiValores();

    Livro m_livro;
    db::Dataset& m_apuracao;
    int m_trimestre;
    double FIdApuracaoContabilDestino = 0;
    QDate FDataInicialDestino;
    QDate FDataFinalDestino;
    double FIdEmpresa = 0;
    bool m_copiou = false;
};

class TF_Copiar_Parametrizacao_M300 : public TF_Copiar_Parametrizacao {
    Q_OBJECT
public:
    TF_Copiar_Parametrizacao_M300(db::Dataset& apuracao, int trimestre, QWidget* parent = nullptr)
        : TF_Copiar_Parametrizacao(Livro::M300, apuracao, trimestre, parent) {}
};

class TF_Copiar_Parametrizacao_M350 : public TF_Copiar_Parametrizacao {
    Q_OBJECT
public:
    TF_Copiar_Parametrizacao_M350(db::Dataset& apuracao, int trimestre, QWidget* parent = nullptr)
        : TF_Copiar_Parametrizacao(Livro::M350, apuracao, trimestre, parent) {}
};

class TF_Copiar_Parametrizacao_L210 : public TF_Copiar_Parametrizacao {
    Q_OBJECT
public:
    TF_Copiar_Parametrizacao_L210(db::Dataset& apuracao, int trimestre, QWidget* parent = nullptr)
        : TF_Copiar_Parametrizacao(Livro::L210, apuracao, trimestre, parent) {}
};
