#pragma once
// The balances of ECF blocks J, K and L, computed set-wise once per file: one account aggregate
// (src/ecd/AccountAggregate.h) over the closing's dates cut at every calculation period's bounds,
// and one grouped scan of the journal items for the result movements. A period is a run of
// consecutive sub-periods, so the cumulative months and the quarters come from the same figures.
#include "PeriodosApuracao.h"
#include "ecd/AccountAggregate.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <set>
#include <vector>

namespace ecf {

// A row of the referential chart (PLANO_CONTAS_REFERENCIAL).
struct Referencial {
    qint64 id = 0;
    QString codigo;
    QString descricao;
    QString tipo;        // "A" analytic, "S" synthetic
    QDate inicioValidade;
    QDate fimValidade;   // invalid: open
    // Valid over [d1, d2]: starts on or before d1 and ends (`semFim` when open) on or after d2.
    bool validoEm(const QDate& d1, const QDate& d2, const QDate& semFim) const;
};

class SaldosEcf {
public:
    // `periodos`: every period the file needs figures for (the closing's own dates included).
    SaldosEcf(db::Connection& c, qint64 empresa, const ecd::BranchSet& filiais, const QVector<PeriodoApuracao>& periodos);

    const ecd::Chart& plano() const { return m_plano; }

    // Figures of each account (with its descendants that `inclui` accepts) over [inicio, fim], which
    // must be one of the periods given. The filter is a name for the cache: "todas", "k155", ...
    const std::vector<ecd::Balance>& totais(const QDate& inicio, const QDate& fim, const QString& filtro,
                                            const std::function<bool(const ecd::Account&)>& inclui);
    // The account alone over [inicio, fim].
    ecd::Balance proprio(int conta, const QDate& inicio, const QDate& fim) const;

    // Entry movement of the result accounts over [inicio, fim] (a period given): per account key,
    // debits and credits of the items of active result accounts, closing entries (ORIGEM 9) left
    // out, mappings current or ended in the start year. Only accounts with items are present.
    struct Movimento {
        ecd::Cents debito = 0;
        ecd::Cents credito = 0;
        ecd::Cents valor() const { return debito - credito; }
    };
    std::map<int, Movimento> movimentoResultado(const QDate& inicio, const QDate& fim) const;

    // The referential chart by key, and the mappings of each account (chart index).
    const Referencial* referencial(qint64 id) const;
    const QVector<qint64>& mapeamentosAtuais(int conta) const;   // ANO_FIM null
    const QVector<qint64>& mapeamentos(int conta) const;         // every mapping row

private:
    std::pair<int, int> faixa(const QDate& inicio, const QDate& fim) const;

    db::Connection& m_conn;
    ecd::Chart m_plano;
    std::unique_ptr<ecd::AccountAggregate> m_agregado;
    QHash<QString, std::vector<std::vector<ecd::Balance>>> m_porFiltro;  // filter -> sub-period -> account
    QHash<QString, std::vector<ecd::Balance>> m_cache;                    // filter|start|end -> account
    // Result movements per sub-period: account index -> (sub-period -> movement, count).
    std::vector<std::map<int, std::pair<Movimento, int>>> m_resultado;
    QHash<qint64, Referencial> m_referencial;
    QHash<int, QVector<qint64>> m_atuais;
    QHash<int, QVector<qint64>> m_todos;
};

} // namespace ecf
