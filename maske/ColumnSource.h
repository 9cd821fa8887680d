#pragma once

#include <QObject>
#include <QString>

// Where a bound masked edit keeps its value: one column of the current row of a record. The
// edit reads and writes only through it, so the edit widgets need no database; the record
// form implements it over its table cursors.
class TColumnSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The column's text in the current row without the blanks that pad it; empty for NULL,
    // no current row or a table that is not open.
    virtual QString text() const = 0;
    // Writes the text into the current row; only while editing. SurkError when the column
    // cannot hold it.
    virtual void setText(const QString& text) = 0;
    // The most characters the column holds; 0 when unknown or not a text column.
    virtual int width() const = 0;
    virtual bool isEditing() const = 0;
    // Puts the current row into editing unless it is already; false when that is not
    // possible now (no current row, or the row cannot be changed).
    virtual bool beginEdit() = 0;

Q_SIGNALS:
    // The value may have changed from elsewhere: another row became current, the row was
    // stored or discarded, or the program set the column. The edit shows it again.
    void reloaded();
};
