/*
 * Adapts one named column of a table cursor's current row to the TColumnSource interface of a
 * bound edit. Three cursor signals become reloaded: a new current row, a return to Browse or
 * Inactive, and a change of this column, matched without regard to case. Reads give an empty text
 * or width 0 when there is no active cursor, no row or no such column. beginEdit starts editing
 * only from Browse with a current row.
 */
#include "CursorColumnSource.h"

#include "SurkError.h"
#include "TableCursor.h"

CursorColumnSource::CursorColumnSource(TableCursor& cursor, const QString& column, QObject* parent)
    : TColumnSource(parent), m_cursor(cursor), m_column(column) {
    connect(&cursor, &TableCursor::currentRowChanged, this, &TColumnSource::reloaded);
    // After a post or cancel the row holds what counts; a change into editing keeps the typing.
    connect(&cursor, &TableCursor::stateChanged, this, [this](CursorState state) {
        if (state == CursorState::Browse || state == CursorState::Inactive)
            Q_EMIT reloaded();
    });
    connect(&cursor, &TableCursor::fieldChanged, this, [this](const QString& changed) {
        if (changed.compare(m_column, Qt::CaseInsensitive) == 0)
            Q_EMIT reloaded();
    });
}

QString CursorColumnSource::text() const {
    if (!m_cursor.isActive() || !m_cursor.hasCurrentRow() || m_cursor.columnIndex(m_column) < 0)
        return {};
    return m_cursor.text(m_column);
}

void CursorColumnSource::setText(const QString& text) {
    m_cursor.setText(m_column, text);
}

int CursorColumnSource::width() const {
    if (m_cursor.columnIndex(m_column) < 0)
        return 0;
    return m_cursor.column(m_column).width;
}

bool CursorColumnSource::isEditing() const {
    return m_cursor.isEditing();
}

bool CursorColumnSource::beginEdit() {
    if (m_cursor.isEditing())
        return true;
    if (m_cursor.state() != CursorState::Browse || !m_cursor.hasCurrentRow())
        return false;
    // A SurkError from edit is turned into false instead of escaping, and success is judged by the
    // cursor's state afterwards.
    try {
        m_cursor.edit();
    } catch (const SurkError&) {
        return false;
    }
    return m_cursor.isEditing();
}
