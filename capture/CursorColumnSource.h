#pragma once

#include "ColumnSource.h"

#include <QString>

class TableCursor;

// A bound edit's column: one column of the current row of a table cursor of the store.
class CursorColumnSource final : public TColumnSource {
    Q_OBJECT
public:
    CursorColumnSource(TableCursor& cursor, const QString& column, QObject* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;
    int width() const override;
    bool isEditing() const override;
    bool beginEdit() override;

    TableCursor& cursor() const { return m_cursor; }
    const QString& column() const { return m_column; }

private:
    TableCursor& m_cursor;
    QString m_column;
};
