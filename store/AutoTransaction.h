#pragma once

#include "FbApi.h"

// A transaction that starts by itself when a data set needs it and commits by itself when
// the last open data set on it closes.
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

private:
    fb::Attachment* m_att;
    fb::TransactionOptions m_options;
    fb::Transaction m_tra;
    int m_users = 0;
};
