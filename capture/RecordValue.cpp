/*
 * Holds a record as two hashes of column values, one for the master row and one for the data row,
 * and builds from them the forms that opening, storing and checking need. Every write goes through
 * setValue, which upper-cases the column name and brings the value into one form, so values from
 * fromRows, newRecord and editor input meet alike and operator== can compare the hashes entry by
 * entry. openedForChange, derived and toStore each return a changed copy, with toStore built on
 * derived. checkInput turns the values into the plausibility check's input, and judge hands the
 * whole record to judgeRecord.
 */
#include "RecordValue.h"

#include "Cp1252.h"
#include "SurkError.h"
#include "VELKMaske.h"

namespace {

const QString kEintragId = QStringLiteral("EINTRAG_ID");
const QString kIsChecked = QStringLiteral("IS_CHECHKED");

// A column's value in the value's own form (see RecordValue.h).
QVariant normal(const QVariant& v) {
    // An invalid and a null QVariant both become the invalid QVariant, so NULL has a single form.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QByteArray:
    case QMetaType::QString: {
        // Bytes are decoded from Windows-1252 first; only trailing blanks are chopped, so "AB  "
        // becomes "AB" while leading blanks stay.
        QString s = v.typeId() == QMetaType::QByteArray ? cp1252::decode(v.toByteArray()) : v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Every integer type and bool becomes an int, so a stored short 1, a qlonglong 1 and true
        // all compare equal.
        return static_cast<int>(v.toLongLong());
    default:
        // Any other type, such as a date or a double, is kept as its text.
        return v.toString();
    }
}

const RecordField& field(const char* control) {
    // The control name must be one that recordField finds, since its result is dereferenced
    // without a check.
    return *recordField(control);
}

} // namespace

// Master columns land in the Stammdata row and data columns in the Data row, each through
// setValue, so keys in any case and byte text end up upper-cased and decoded.
RecordValue RecordValue::fromRows(const QVariantHash& master, const QVariantHash& data) {
    RecordValue r;
    for (auto it = master.cbegin(); it != master.cend(); ++it)
        r.setValue(RecordTable::Stammdata, it.key(), it.value());
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        r.setValue(RecordTable::Data, it.key(), it.value());
    return r;
}

RecordValue RecordValue::newRecord(int id, const SiteValues& site, const QDate& today) {
    RecordValue r;
    r.setId(id);
    r.setValue(RecordTable::Stammdata, kIsChecked, 0);
    r.setValue(RecordTable::Stammdata, QStringLiteral("IS_EXPORTED"), 0);
    r.setValue(RecordTable::Stammdata, QStringLiteral("IS_DELETED"), 0);
    r.setValue(RecordTable::Stammdata, QStringLiteral("EING_DATUM"),
               today.toString(QStringLiteral("dd.MM.yyyy")));
    r.setValue(RecordTable::Data, QStringLiteral("VERSION"), kDataSetVersion);
    // The record number is the id as text, e.g. id 42 gives "42".
    r.setValue(RecordTable::Data, QStringLiteral("DATENSATZNR"), QString::number(id));
    r.setValue(RecordTable::Data, QStringLiteral("ERFASSSYS"), kErfassSys);
    // Site values are written only when the site has them; otherwise the column stays absent and
    // reads as NULL.
    if (!site.einrId.isEmpty())
        r.setValue(field("DBEdit_Einr_ID"), site.einrId);
    if (site.hasCareLevel())
        r.setValue(field("CoB_VersStufe"), site.versStufe);
    for (const RecordField& f : recordFields())
        if (f.kind == FieldKind::YesNo)
            r.setValue(f, 0);
    return r;
}

int RecordValue::id() const {
    // An absent EINTRAG_ID reads as 0 through number.
    return number(RecordTable::Stammdata, kEintragId);
}

void RecordValue::setId(int id) {
    setValue(RecordTable::Stammdata, kEintragId, id);
    setValue(RecordTable::Data, kEintragId, id);
}

bool RecordValue::isCompleted() const {
    // Only the value 1 counts; NULL reads as 0.
    return number(RecordTable::Stammdata, kIsChecked) == 1;
}

QString RecordValue::exportDate() const {
    return text(RecordTable::Stammdata, QStringLiteral("EXPORT_DATE")).trimmed();
}

QVariant RecordValue::value(RecordTable table, const QString& column) const {
    // The name is upper-cased exactly as setValue stores it, so "eintrag_id" and "EINTRAG_ID"
    // reach one entry; an absent column gives an invalid QVariant.
    return m_rows[index(table)].value(column.toUpper());
}

void RecordValue::setValue(RecordTable table, const QString& column, const QVariant& v) {
    m_rows[index(table)].insert(column.toUpper(), normal(v));
}

void RecordValue::setValue(const RecordField& f, const QVariant& v) {
    // Only an Edit field on a non-text column given a QString takes this path; every other value
    // is stored as given, after normal.
    if (f.kind == FieldKind::Edit && !f.isText() && v.typeId() == QMetaType::QString) {
        // A number typed as text; one that is no number stays text and is refused by the gate.
        const QString t = v.toString().trimmed();
        bool ok = false;
        const int n = t.toInt(&ok);
        // Worked cases: " 12 " stores int 12, "" or "   " stores NULL, and "1a" stays the
        // untrimmed text "1a".
        setValue(f.table, f.columnName(),
                 t.isEmpty() ? QVariant()
                 : ok        ? QVariant(n)
                             : QVariant(v.toString()));
        return;
    }
    setValue(f.table, f.columnName(), v);
}

QString RecordValue::text(RecordTable table, const QString& column) const {
    const QVariant v = value(table, column);
    return v.isValid() ? v.toString() : QString();
}

int RecordValue::number(RecordTable table, const QString& column) const {
    const QVariant v = value(table, column);
    // The value is read through its trimmed text, so " 7" gives 7, while text that is no number,
    // such as "x", gives 0 just like NULL.
    return v.isValid() ? v.toString().trimmed().toInt() : 0;
}

bool RecordValue::operator==(const RecordValue& other) const {
    // A column missing on one side is NULL there.
    for (int t = 0; t < 2; ++t) {
        // Both directions are checked so that a key present only in other is caught too; comparing
        // through value() makes an absent key equal to a stored NULL.
        for (auto it = m_rows[t].cbegin(); it != m_rows[t].cend(); ++it)
            if (other.m_rows[t].value(it.key()) != it.value())
                return false;
        for (auto it = other.m_rows[t].cbegin(); it != other.m_rows[t].cend(); ++it)
            if (m_rows[t].value(it.key()) != it.value())
                return false;
    }
    return true;
}

RecordValue RecordValue::openedForChange(const SiteValues& site) const {
    RecordValue r = *this;
    for (const RecordField& f : recordFields())
        if (f.kind == FieldKind::YesNo && !r.value(f).isValid())
            r.setValue(f, 0);
    // An empty record number is refilled from the data row's EINTRAG_ID, e.g. 42 gives "42"; a
    // missing id gives "0".
    if (r.text(RecordTable::Data, QStringLiteral("DATENSATZNR")).trimmed().isEmpty())
        r.setValue(RecordTable::Data, QStringLiteral("DATENSATZNR"),
                   QString::number(r.number(RecordTable::Data, kEintragId)));
    if (r.text(RecordTable::Data, QStringLiteral("ERFASSSYS")).trimmed().isEmpty())
        r.setValue(RecordTable::Data, QStringLiteral("ERFASSSYS"), kErfassSys);
    // VERSION is always overwritten, unlike the two technical fields above.
    r.setValue(RecordTable::Data, QStringLiteral("VERSION"), kDataSetVersion);
    const RecordField& einrId = field("DBEdit_Einr_ID");
    if (r.text(einrId).trimmed().isEmpty() && !site.einrId.isEmpty())
        r.setValue(einrId, site.einrId);
    const RecordField& level = field("CoB_VersStufe");
    // A stored level of NULL, 0 or less counts as none and takes the site's level.
    if (r.number(level.table, level.columnName()) <= 0 && site.hasCareLevel())
        r.setValue(level, site.versStufe);
    // The flag is reset here, so the opened record counts as not completed until toStore sets it
    // again.
    r.setValue(RecordTable::Stammdata, kIsChecked, 0);
    return r;
}

QStringList RecordValue::siteLockedFields(const SiteValues& site, const RecordValue* stored) {
    const RecordField& einrId = field("DBEdit_Einr_ID");
    const RecordField& level = field("CoB_VersStufe");
    QStringList locked;
    // With a stored record a field is locked only when its stored value equals the site's, e.g.
    // stored "A1" against site "B2" stays editable; without one, a field is locked whenever the
    // site has a value.
    if (stored ? stored->text(einrId).trimmed() == site.einrId : !site.einrId.isEmpty())
        locked << einrId.controlName();
    if (stored ? stored->number(level.table, level.columnName()) == site.versStufe : site.hasCareLevel())
        locked << level.controlName();
    return locked;
}

RecordValue RecordValue::derived(const QDate& today) const {
    RecordValue r = *this;
    // A field whose mirrorOf names a control takes that control's value, read from this record
    // rather than from r.
    for (const RecordField& f : recordFields())
        if (*f.mirrorOf)
            r.setValue(f.table, f.columnName(), value(field(f.mirrorOf)));
    std::optional<int> age;
    try {
        age = storableAge(text(field("DBEdit_GebDatum")), text(field("DBEdit_An_Datum1")), today);
    } catch (const SurkError&) {
        // A date that is no calendar date gives no age; the gate names the date.
    }
    // Every Computed field gets the age, or NULL when no age came out.
    for (const RecordField& f : recordFields())
        if (f.has(Computed))
            r.setValue(f.table, f.columnName(), age ? QVariant(*age) : QVariant());
    // Unless the data row's RG_AVB_vorh column holds 1 (NULL reads as 0), every adverse-event
    // field is cleared to NULL.
    if (number(RecordTable::Data, field("RG_AVB_vorh").columnName()) != 1)
        for (const RecordField& f : recordFields())
            if (f.isAdverseEvent())
                r.setValue(f, QVariant());
    return r;
}

RecordValue RecordValue::toStore(const QDate& today, bool completed) const {
    // The derived values come first; the entry date and the completion flag then override whatever
    // the copy held.
    RecordValue r = derived(today);
    r.setValue(RecordTable::Stammdata, QStringLiteral("EING_DATUM"),
               today.toString(QStringLiteral("dd.MM.yyyy")));
    r.setValue(RecordTable::Stammdata, kIsChecked, completed ? 1 : 0);
    return r;
}

CheckInput RecordValue::checkInput() const {
    CheckInput in;
    for (const RecordField& f : recordFields()) {
        const QVariant v = value(f);
        if (f.checkCode) {
            bool ok = false;
            const int code = v.toString().trimmed().toInt(&ok);
            *f.checkCode(in) = !v.isValid() ? (f.kind == FieldKind::YesNo ? 0 : -1) : ok ? code : -1;
        }
        if (f.checkText)
            *f.checkText(in) = text(f);
    }
    return in;
}

CheckEnvironment RecordValue::checkEnvironment() const {
    return checkEnvironmentFor(checkInput());
}

std::optional<FieldRefusal> RecordValue::judge(const QDate& today, const ChoiceCodes& codes) const {
    return judgeRecord(*this, today, codes);
}
