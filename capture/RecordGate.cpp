#include "RecordGate.h"

#include "RecordValue.h"

#include "MaskDescription.h"
#include "RecordRules.h"
#include "VELKMaske.h"

#include <memory>

namespace {

const RecordField& field(const char* control) {
    return *recordField(control);
}

// The field where a refused value is put right.
const RecordField* correctedIn(const RecordField& f) {
    if (*f.mirrorOf)
        return recordField(f.mirrorOf);
    if (f.has(Computed))
        return recordField("DBEdit_GebDatum");
    if (f.has(Disabled) || f.has(ReadOnly))
        return nullptr;
    return &f;
}

std::unique_ptr<TMaskeRecord> maskOf(const RecordField& f) {
    auto mask = std::make_unique<TMaskeRecord>(QString::fromLatin1(f.mask));
    if (f.has(PastYears))
        mask->SetYearCompletion(TYearCompletion::NotAfterThisYear);
    return mask;
}

} // namespace

QString FieldRefusal::message() const {
    return QStringLiteral("Der Wert im Feld \"%1\" kann nicht gespeichert werden!\r\n%2.\r\n\r\n"
                          "Bitte korrigieren Sie die Eingabe.")
        .arg(field->accessibleName(), reason);
}

QString fieldValueRefusal(const RecordField& f, const QString& text) {
    if (f.isChoice())
        return {};
    const QString why = RecordRules::textRefusal(text, f.maxChars, f.has(ExportField));
    if (!why.isEmpty())
        return why;
    if (!*f.mask)
        return {};
    // Accepted as finished input and already in the mask's own form, as a field leaves it.
    const auto mask = maskOf(f);
    QString normal;
    if (!MaskTextAccepted(text, mask.get(), normal) || normal != text)
        return QStringLiteral("Erwartet wird %1").arg(describeMaskFormat(mask.get()));
    return {};
}

std::optional<FieldRefusal> judgeRecord(const RecordValue& record, const QDate& today,
                                        const ChoiceCodes& codes) {
    for (const RecordField& f : recordFields()) {
        if (f.isChoice()) {
            // A code its list does not carry (written by another program or an old version)
            // shows as no choice; it is never stored as if it had been chosen.
            const QVariant v = record.value(f);
            const auto list = codes.constFind(QString::fromLatin1(f.codeList));
            bool ok = false;
            const int code = v.toString().toInt(&ok);
            if (v.isValid() && list != codes.cend() && (!ok || !list->contains(code)))
                return FieldRefusal{
                    &f,
                    QStringLiteral("Der Schlüssel %1 gehört zu keinem Eintrag der Auswahlliste")
                        .arg(v.toString()),
                    correctedIn(f)};
            continue;
        }
        const QString why = fieldValueRefusal(f, record.text(f));
        if (!why.isEmpty())
            return FieldRefusal{&f, why, correctedIn(f)};
    }
    // A copy holds what the field it copies holds.
    for (const RecordField& f : recordFields()) {
        if (!*f.mirrorOf)
            continue;
        const RecordField& source = field(f.mirrorOf);
        if (record.value(f) != record.value(source))
            return FieldRefusal{&f,
                                QStringLiteral("Er wird aus dem Feld \"%1\" übernommen und weicht davon ab")
                                    .arg(source.accessibleName()),
                                &source};
    }
    // The age is the one the two dates give, or none.
    const RecordField& birth = field("DBEdit_GebDatum");
    const RecordField& anaesthesia = field("DBEdit_An_Datum1");
    // The dates have passed their fields' judgement above, so none of them raises here.
    const std::optional<int> age = storableAge(record.text(birth), record.text(anaesthesia), today);
    for (const RecordField& f : recordFields()) {
        if (!f.has(Computed))
            continue;
        if (record.text(f) != (age ? QString::number(*age) : QString()))
            return FieldRefusal{
                &f,
                QStringLiteral("Das Alter wird aus Geburtsdatum und Anästhesiedatum berechnet "
                               "und passt nicht zu ihnen"),
                &birth};
    }
    return std::nullopt;
}
