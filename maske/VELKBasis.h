#pragma once

#include "VELKMaske.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The mask object each masked edit owns: the mask string and the colour of its template.
class TVELKMaske {
public:
    // Green: the colour value 32768 (0x008000, in BGR order as colour values are stored).
    static QColor DefaultColor() { return QColor(0, 128, 0); }

    TVELKMaske();
    ~TVELKMaske();
    TVELKMaske(const TVELKMaske&) = delete;
    TVELKMaske& operator=(const TVELKMaske&) = delete;

    // Empty while there is no record. Assigning creates the record, parses the string and
    // then calls OnMaskChange.
    QString Str() const;
    void SetStr(const QString& maskString);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color) { m_color = color; }

    // The record, created on first use.
    TMaskeRecord& MaskeRecord();
    // The record or null; never creates it.
    const TMaskeRecord* record() const { return m_record.get(); }

    // 0 (mkNone) when there is no record.
    quint8 MaskKind() const;
    // Empty when there is no record.
    QString PartialMask() const;

    // Set by the owning edit; called after Str was assigned.
    std::function<void(TVELKMaske* sender)> OnMaskChange;

private:
    std::unique_ptr<TMaskeRecord> m_record;
    QColor m_color = DefaultColor();
};

// Called when a masked field is left with an invalid text. Fehler comes in false; a handler
// that sets it true accepts the text in Str, which it may change.
using TAfterErrorEvent = std::function<void(QObject* sender, bool& Fehler, QString& Str)>;
