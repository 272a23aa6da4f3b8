#pragma once
// The book's own arithmetic, checked as its records stream by: the ECD's entries against their
// items, the periodic balances against the items and against each other, the balance sheet
// against itself, the consolidation's K300; the ECF's K155/K156 balances.
#include "Context.h"

#include <QHash>
#include <vector>

namespace check {

class BookArithmetic {
public:
    BookArithmetic(Sink& sink, const sped::Layout& layout);
    // A record with the layout's number of fields.
    void record(const Record& r);
    void finish();

private:
    struct Period {
        int first = 0, last = 0;  // YYYYMMDD
        qint64 line = 0;
        Cents debits = 0, credits = 0;
    };
    struct AccountPeriod {
        Cents debits = 0, credits = 0;          // I155
        Cents itemDebits = 0, itemCredits = 0;  // the I250 items of the period
        qint64 line = 0;                        // the I155, else the first item
        bool hasBalance = false;
    };
    struct Entry {
        qint64 line = 0;
        Cents value = 0, debits = 0, credits = 0;
        int period = -1;
        bool open = false;
    };
    struct StatementLine {
        QByteArray code, parent;
        int level = 0;
        char group = 0;
        bool detail = false;
        Cents opening = 0, closing = 0;
        qint64 line = 0;
    };

    int fieldIndex(const char* record, const char* field) const;
    int accountId(QByteArrayView account, QByteArrayView costCentre);
    void periodicBalance(const Record& r);
    void balanceArithmetic(const Record& r, const char* ini, const char* indIni, const char* deb, const char* cred,
                           const char* fin, const char* indFin);
    void closePeriod();
    void entryHeader(const Record& r);
    void entryItem(const Record& r);
    void closeEntry();
    void statementLine(const Record& r);
    void closeStatement();
    void consolidated(const Record& r);

    Sink& m_sink;
    const sped::Layout& m_layout;
    std::vector<Period> m_periods;
    QHash<QByteArray, int> m_accounts;
    QHash<quint64, AccountPeriod> m_byPeriod;
    QHash<int, Cents> m_lastClosing;  // per account, the closing balance of its latest I155
    Entry m_entry;
    bool m_hasEntries = false;
    std::vector<StatementLine> m_statement;
    QByteArray m_key;
};

} // namespace check
