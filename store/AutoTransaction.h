#pragma once

#include "FbApi.h"

// A transaction that starts by itself when a data set needs it and commits by itself when
// the last open data set on it closes. The data module reads its lists and rows in one of
// these, read only and read committed, so it ends whenever no read is under way.
class AutoTransaction {
public:
    explicit AutoTransaction(fb::Attachment* att = nullptr) : m_att(att) {}

    void setAttachment(fb::Attachment* att) { m_att = att; }
    // Parameters of the transactions started from now on.
    void setOptions(const fb::TransactionOptions& options) { m_options = options; }

    // The running transaction, started if necessary.
    fb::Transaction& get();
    bool isActive() const { return m_tra.isActive(); }

    // Open data sets register themselves; the last release commits.
    void acquire() { ++m_users; }
    void release();
    int users() const { return m_users; }

    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Lets go of the transaction and of every user, without asking the server (its connection
    // has broken: the server ends the transaction itself).
    void forget();

private:
    fb::Attachment* m_att;
    fb::TransactionOptions m_options;
    fb::Transaction m_tra;
    int m_users = 0;
};

// One read in an AutoTransaction, which ends when its last reader is done. done() lets go at
// once and lets an error of the commit through; otherwise the destructor lets go quietly (the
// error that ended the read is the one that counts).
class ReadUse {
public:
    explicit ReadUse(AutoTransaction* tra) : m_tra(tra) { m_tra->acquire(); }
    ~ReadUse() {
        if (!m_tra)
            return;
        try {
            m_tra->release();
        } catch (...) {
        }
    }
    ReadUse(const ReadUse&) = delete;
    ReadUse& operator=(const ReadUse&) = delete;

    void done() {
        AutoTransaction* tra = m_tra;
        m_tra = nullptr;
        tra->release();
    }

private:
    AutoTransaction* m_tra;
};
