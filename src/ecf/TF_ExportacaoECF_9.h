#pragma once
// The ECF generator of layout 0009: turns one closed accounting closing into the SPED ECF file
// (blocks 0, J, K, L, M, V, W, Y and 9). It never shows a window; the closing's ECF action and the
// command line call GerarArquivoECF. The generators of the earlier layouts (GeradoresEcf.h) are
// this one with their layout's rules (LayoutRules.h).
#include "EscreveLinhaDelimitada.h"
#include "LayoutRules.h"
#include "sped/RecordWriter.h"
#include "PeriodosApuracao.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <set>

namespace db { class Query; }

namespace ecf {

class SaldosEcf;

// Values of the closing's 0000 row that later records take as parameters (the driving row).
struct LinhaMestre {
    bool presente = false;
    QDate dataInicial;
    QDate dataFinal;
    QString formaApuracao;     // "A" / "T"
    QString mesBalRed;         // the closing's ECF_MES_BAL_RED when annual, else " "
    QString formaTribPer;
    QVariant formaTributacao;  // 1..9
    QString tipEscPre;
    QString justificativa;     // ECF_JUSTITICATIVA_DIFERENCA: K915/K935 are written when not empty
    const LayoutRules* regras = nullptr;  // the layout's period bounds

    ParametrosPeriodo periodos() const;
    bool tributacaoReal() const { return formaTribPer == QLatin1String("R") || formaTribPer == QLatin1String("E"); }
};

class TF_ExportacaoECF_9 {
public:
    explicit TF_ExportacaoECF_9(db::Connection& conn = db::Connection::dataBase());
    virtual ~TF_ExportacaoECF_9();

    // The layout this generator writes ("0009").
    const QString& versao() const { return m_regras.version; }

    // Writes the whole file of the closing `IdApuracao` of company `CodigoEmpresa` at `Arquivo`.
    // The file replaces an earlier one only when the run is complete; any failure raises its
    // exception and leaves an earlier file untouched. A closing whose company lacks what record
    // 0000 needs is refused with RecusaEcf before anything is written.
    void GerarArquivoECF(double IdApuracao, double CodigoEmpresa, const QString& Arquivo);

    // Block M into the open file; returns the lines written per record type (M990 included).
    QHash<QString, int> GeraLalurLacs(const QString& arquivo, sped::RecordWriter& saida, double codigoEmpresa,
                                      double idApuracao);

    // Progress notices ("Bloco K", ...) for a window or the command line; optional.
    void setProgresso(std::function<void(const QString&)> f) { m_progresso = std::move(f); }

    // Lines of the file of the last run.
    int totalLinhas() const { return m_totalLinhas; }

protected:
    // The generator of an earlier layout ("0001" .. "0008"): the frame of 0009 with that layout's
    // rules and record table.
    TF_ExportacaoECF_9(const QString& versao, db::Connection& conn);

private:
    // The closing, its company and the company's postal code with its city, without which the file
    // has no record 0000: refused (RecusaEcf) with what is missing and where to mend it, before
    // anything is written.
    void verificaCadastro();
    void bloco0();
    void preparaSaldos();
    QVector<Linha> linhasL100(const QDate& d1, const QDate& d2);
    QVector<Linha> linhasL300(const QDate& d1, const QDate& d2);
    void blocoJ();
    void blocoK();
    void blocoL();
    void blocoM();
    void blocosVWY();
    // The closing-entry date of a period: the end of the first year-end closing found in it.
    QDate dataEncerramento(const QDate& inicio, const QDate& fim);
    // The unmapped accounts named as a referential code (L100 TIPO "S" of layouts up to 0006).
    void linhasL100SemMapeamento(const QDate& d1, const QDate& d2, QVector<Linha>& out);

    // Writes one line of record `registro` (count 0, "|", type 1) and counts it.
    void escreve(const Linha& linha, const QString& registro);
    // Writes every row of an open query as records `registro`; returns the number of rows.
    int escreveLinhas(db::Query& q, const QString& registro);
    void avisa(const QString& texto);

    db::Connection& m_conn;
    const LayoutRules& m_regras;
    sped::RecordWriter* m_arq = nullptr;
    int m_totalLinhas = 0;
    LinhaMestre m_mestre;
    qlonglong m_idApuracao = 0;
    qlonglong m_codigoEmpresa = 0;
    std::set<qint64> m_filiais;         // the branch key list (0: head office)
    std::unique_ptr<SaldosEcf> m_saldos;
    QDate m_hoje;                       // server date
    std::function<void(const QString&)> m_progresso;
};

} // namespace ecf
