/*
 * Keeps the mask record lazily: Str, MaskKind and PartialMask answer with an empty text or mkNone
 * while there is no record, whereas SetStr and MaskeRecord create it on first use.
 */
#include "VELKBasis.h"

TVELKMaske::TVELKMaske() = default;
TVELKMaske::~TVELKMaske() = default;

QString TVELKMaske::Str() const {
    return m_record ? m_record->GetMaskString() : QString();
}

void TVELKMaske::SetStr(const QString& maskString) {
    MaskeRecord().SetMaskString(maskString);
    if (OnMaskChange)
        OnMaskChange(this);
}

TMaskeRecord& TVELKMaske::MaskeRecord() {
    if (!m_record)
        m_record = std::make_unique<TMaskeRecord>();
    return *m_record;
}

quint8 TVELKMaske::MaskKind() const {
    return m_record ? m_record->Kind() : quint8(mkNone);
}

QString TVELKMaske::PartialMask() const {
    return m_record ? m_record->PartialMask() : QString();
}
