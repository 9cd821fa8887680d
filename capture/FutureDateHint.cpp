/*
 * Watches a date field's leave: text that RecordDate reads as a valid date later than today shows
 * a hint naming today's date, placed after any hint already shown for this same field.
 */
#include "FutureDateHint.h"

#include "CheckDatensatz.h"
#include "Clock.h"
#include "InputHint.h"
#include "VELKComponents.h"

void hintAtFutureDate(TVELKCostomEdit* edit) {
    QObject::connect(edit, &TVELKCostomEdit::exited, edit, [edit] {
        const QDate date = RecordDate(edit->Text());
        const QDate today = appclock::today();
        // Text that gives no valid date, and today itself, show no hint.
        if (!date.isValid() || date <= today)
            return;
        QString text = QStringLiteral("Liegt in der Zukunft (heute ist der %1)")
                           .arg(today.toString(QStringLiteral("dd.MM.yyyy")));
        // "Ergänzt zu ..." of the same leave stays readable in front of it.
        if (const TInputHint* shown = TInputHint::of(edit->window());
            shown && shown->isVisible() && shown->field() == edit)
            text = shown->text() + QStringLiteral(" – ") + text;
        edit->showHint(text);
    });
}
