#include "TF_ExportacaoECD_Anteriores.h"

#include "platform/hostdb/SharedRoutines.h"

#include <QFormLayout>

namespace {

QString t(const char* s) { return QString::fromUtf8(s); }

} // namespace

// ---- 8.00 to 5.00: the layout 9.00 window with its caption ----

TF_ExportacaoECD_80::TF_ExportacaoECD_80(QWidget* parent) : TF_ExportacaoECD_90(parent)
{
    setObjectName("F_ExportacaoECD_80");
    applyTexts();
}
QString TF_ExportacaoECD_80::Titulo() const { return t("Escrituração Contábil Digital Versão 8.0"); }

TF_ExportacaoECD_70::TF_ExportacaoECD_70(QWidget* parent) : TF_ExportacaoECD_90(parent)
{
    setObjectName("F_ExportacaoECD_70");
    applyTexts();
}
QString TF_ExportacaoECD_70::Titulo() const { return t("Escrituração Contábil Digital Versão 7.0"); }

TF_ExportacaoECD_60::TF_ExportacaoECD_60(QWidget* parent) : TF_ExportacaoECD_90(parent)
{
    setObjectName("F_ExportacaoECD_60");
    applyTexts();
}
QString TF_ExportacaoECD_60::Titulo() const { return t("Escrituração Contábil Digital Versão 6.0"); }

TF_ExportacaoECD_50::TF_ExportacaoECD_50(QWidget* parent) : TF_ExportacaoECD_90(parent)
{
    setObjectName("F_ExportacaoECD_50");
    applyTexts();
}
QString TF_ExportacaoECD_50::Titulo() const { return t("Escrituração Contábil Digital Versão 5.0"); }

// ---- 4.00 ----

TF_ExportacaoECD_40::TF_ExportacaoECD_40(QWidget* parent) : TF_ExportacaoECD_90(parent)
{
    setObjectName("F_ExportacaoECD_40");
    QWidget* b = body();
    auto* form = new QFormLayout();
    bodyLayout()->addLayout(form);
    ComboBox2 = new QComboBox(b);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->addItems({t("01 - Banco Central "), t("02 - Superintendência de Seguros Privados - Susep"),
                         t("03 - Comissão de Valores Mobiliários - CVM"),
                         t("04 -Agência Nacional de Transportes Terrestres - ANTT")});
    ComboBox2->setCurrentIndex(0);
    m_lblInstituicao = new QLabel(b);
    form->addRow(m_lblInstituicao, ComboBox2);
    cxRadioGroup2 = new ui::DBRadioGroup(b);
    cxRadioGroup2->setObjectName("cxRadioGroup2");
    cxRadioGroup2->setItems({{t("Escrituração da Matriz"), "0"}, {t("Escrituração da Filial"), "1"}}, 2);
    cxRadioGroup2->setItemIndex(0);
    m_lblDescentralizacao = new QLabel(b);
    form->addRow(m_lblDescentralizacao, cxRadioGroup2);

    // The four finalities of these layouts; the hash of the replaced book is typed here, enabled
    // for every finality but the original.
    rdgFinalidade->setItems({{t("0 - Original"), 0},
                             {t("1 - Substituta com NIRE"), 1},
                             {t("2 - Substituta sem NIRE"), 2},
                             {t("3 - Substituta com troca de NIRE"), 3}},
                            2);
    rdgFinalidade->setItemIndex(0);
    edtHash->setVisible(true);
    if (auto* lblHash = findChild<QLabel*>("lblHash"))
        lblHash->setVisible(true);
    connect(rdgFinalidade, &ui::DBRadioGroup::changed, this,
            [this] { edtHash->setEnabled(rdgFinalidade->itemIndex() != 0); });
    applyTexts();
    m_lblInstituicao->setText(t("Instituição Responsável Cadastro"));
    m_lblDescentralizacao->setText(t("Indicador Descentralização"));
}

QString TF_ExportacaoECD_40::Titulo() const { return t("Escrituração Contábil Digital Versão 4.0"); }

void TF_ExportacaoECD_40::retranslate()
{
    TF_ExportacaoECD_90::retranslate();
    m_lblInstituicao->setText(t("Instituição Responsável Cadastro"));
    m_lblDescentralizacao->setText(t("Indicador Descentralização"));
}

void TF_ExportacaoECD_40::preencheEntradas(ecd::EcdInput& in) const
{
    in.finalidade = std::max(0, rdgFinalidade->itemIndex());
    in.hash = edtHash->text();
    in.tipoEcd = std::max(0, CB_IndicadorTipoECD->currentIndex());
    in.codScp = EdCodigoSCP->text();
    in.instituicao = ComboBox2->currentIndex();
}

// ---- 3.00 ----

TF_ExportacaoECD_30::TF_ExportacaoECD_30(QWidget* parent) : TF_ExportacaoECD_40(parent)
{
    setObjectName("F_ExportacaoECD_30");
    applyTexts();
}

QString TF_ExportacaoECD_30::Titulo() const { return t("Escrituração Contábil Digital Versão 3.0"); }

void TF_ExportacaoECD_30::FormShow()
{
    TF_ExportacaoECD_40::FormShow();
    // Opened by a closing the window serves the closing's company; on its own, the session's.
    if (!ecd::detalheApuracao())
        selecionaEmpresa(EmpresaAtual());
}

// ---- 1.00 ----

TF_exportacaoECD::TF_exportacaoECD(QWidget* parent) : TF_ExportacaoECD_30(parent)
{
    setObjectName("F_exportacaoECD");
    for (QWidget* w : std::initializer_list<QWidget*>{rdgFinalidade, edtHash, CB_IndicadorTipoECD, EdCodigoSCP})
        w->setVisible(false);
    for (const char* nome : {"lblHash", "lblIndicadorTipoECD", "lblCodigoSCP"})
        if (auto* l = findChild<QLabel*>(nome))
            l->setVisible(false);
    applyTexts();
}

QString TF_exportacaoECD::Titulo() const { return t("Escrituração Contábil Digital"); }

void TF_exportacaoECD::preencheEntradas(ecd::EcdInput& in) const
{
    in.instituicao = ComboBox2->currentIndex();
}
