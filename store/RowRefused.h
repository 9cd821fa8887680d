#pragma once

#include "SurkError.h"

// A value of the record being stored that its field refuses: nothing has been written. The
// text is the German message for the user; control and page name where the value is
// corrected (object names of the record form).
class RowRefusedError : public SurkError {
public:
    RowRefusedError(const QString& message, const QString& control, const QString& page)
        : SurkError(message), m_control(control), m_page(page) {}
    const QString& control() const { return m_control; }
    const QString& page() const { return m_page; }

private:
    QString m_control;
    QString m_page;
};
