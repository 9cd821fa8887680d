/*
 * Starts the transaction lazily on first use and commits it when the last registered reader
 * releases; forget drops all users and rolls back quietly.
 */
#include "AutoTransaction.h"

fb::Transaction& AutoTransaction::get() {
    if (!m_tra.isActive()) {
        if (!m_att || !m_att->isAttached())
            throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
        m_tra.start(*m_att, m_options);
    }
    return m_tra;
}

void AutoTransaction::release() {
    // A release with no users left does nothing and commits nothing.
    if (m_users > 0 && --m_users == 0)
        commit();
}

void AutoTransaction::commit() {
    m_tra.commit();
}
void AutoTransaction::commitRetaining() {
    m_tra.commitRetaining();
}
void AutoTransaction::rollback() {
    m_tra.rollback();
}
void AutoTransaction::rollbackRetaining() {
    m_tra.rollbackRetaining();
}

void AutoTransaction::forget() {
    m_users = 0;
    try {
        m_tra.rollback();
    } catch (...) {
    }
}
