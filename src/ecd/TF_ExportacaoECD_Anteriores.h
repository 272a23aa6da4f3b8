#pragma once
// The ECD generator windows of the layouts before 9.00. Layouts 8.00 to 5.00 are the layout 9.00
// window with their caption; layouts 4.00, 3.00 and 1.00 have no closing of their own: the caller
// gives the company, the period and the output, and the window adds the responsible institution
// ("Instituição Responsável Cadastro", for the 0007 line written when the book has none) and the
// decentralisation indicator, and, for 4.00 and 3.00, the book's finality with the hash of the
// replaced book, which record 0000 carries.
#include "TF_ExportacaoECD_90.h"

class TF_ExportacaoECD_80 : public TF_ExportacaoECD_90 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_80(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("8.00"); }
    QString Titulo() const override;
};

class TF_ExportacaoECD_70 : public TF_ExportacaoECD_90 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_70(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("7.00"); }
    QString Titulo() const override;
};

class TF_ExportacaoECD_60 : public TF_ExportacaoECD_90 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_60(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("6.00"); }
    QString Titulo() const override;
};

class TF_ExportacaoECD_50 : public TF_ExportacaoECD_90 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_50(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("5.00"); }
    QString Titulo() const override;
};

// Layout 4.00, and the base of 3.00 and 1.00.
class TF_ExportacaoECD_40 : public TF_ExportacaoECD_90 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_40(QWidget* parent = nullptr);

    QComboBox* ComboBox2;             // "Instituição Responsável Cadastro"
    ui::DBRadioGroup* cxRadioGroup2;  // "Indicador Descentralização"

protected:
    QString Leiaute() const override { return QStringLiteral("4.00"); }
    QString Titulo() const override;
    void preencheEntradas(ecd::EcdInput& in) const override;
    void retranslate() override;

private:
    QLabel* m_lblInstituicao;
    QLabel* m_lblDescentralizacao;
};

class TF_ExportacaoECD_30 : public TF_ExportacaoECD_40 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_30(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("3.00"); }
    QString Titulo() const override;
    // Opened on its own, the window starts at the session's company itself (not its head office).
    void FormShow() override;
};

// Layout 1.00: no finality, hash, ECD type or SCP; any period.
class TF_exportacaoECD : public TF_ExportacaoECD_30 {
    Q_OBJECT
public:
    explicit TF_exportacaoECD(QWidget* parent = nullptr);

protected:
    QString Leiaute() const override { return QStringLiteral("1.00"); }
    QString Titulo() const override;
    QString TipoArquivo() const override { return QStringLiteral("ECD..."); }
    void preencheEntradas(ecd::EcdInput& in) const override;
};
