#include "MaskDescription.h"

#include "VELKMaske.h"

#include <QLocale>

namespace {

QString number(double value) {
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value, 'g', 15);
}

// Both bounds belong to the allowed range.
QString bounds(const TMaskeRecord& mask) {
    if (mask.HasMinimum() && mask.HasMaximum())
        return QStringLiteral(" von %1 bis %2").arg(number(mask.Minimum()), number(mask.Maximum()));
    if (mask.HasMinimum())
        return QStringLiteral(" ab %1").arg(number(mask.Minimum()));
    if (mask.HasMaximum())
        return QStringLiteral(" bis %1").arg(number(mask.Maximum()));
    return {};
}

} // namespace

QString describeMaskFormat(const TMaskeRecord* mask) {
    if (!mask)
        return {};
    switch (mask->Kind()) {
    case mkDate:
    case mkTime:
    case mkTimeStamp:
        // Without a partial mask the field follows its kind's built-in template.
        return mask->Layout().PartialMask();
    case mkInteger:
        return QStringLiteral("ganze Zahl") + bounds(*mask);
    case mkReal:
        return QStringLiteral("Zahl") + bounds(*mask);
    case mkText:
        return mask->PartialMask();
    default:
        return {};
    }
}
