/*
 * Both helpers work the widgets as a user would. chooseCode selects a combo entry by its code.
 * fillValidRecord sets each field in turn, calling the form's handlers for the gender and the
 * admission date right after setting them. An institution id or care level already present is left
 * as it is.
 */
#pragma once

// Fills the record open in the capture window so that it passes the plausibility check
// (ASA II with "Dringlich" 2: "Abschließen" also shows the advisory note).

#include "CaptureControls.h"
#include "ChoiceBinding.h"
#include "FrmSURK_QZ.h"
#include "RecordForm.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QComboBox>
#include <QtTest/QTest>

inline void chooseCode(QComboBox* combo, int code) {
    // A negative index means the list has no such code; QVERIFY2 then fails the test and returns
    // from chooseCode only, naming the combo.
    const int i = ComboIndexOfCode(combo, code);
    QVERIFY2(i >= 0, qPrintable(combo->objectName()));
    combo->setCurrentIndex(i);
}

inline void fillValidRecord(TFormSURK_QZ3& f, const CaptureControls& c) {
    chooseCode(c.CoB_Geschlecht1, 2);
    f.form().CoB_Geschlecht1Exit();
    c.DBEdit_Name->SetText(QStringLiteral("Muster"));
    c.DBEdit_GebDatum->SetText(QStringLiteral("01.02.1970"));
    c.DBEdit_An_Datum1->SetText(QStringLiteral("08.10.2010"));
    f.form().DBEdit_An_Datum1Exit();
    if (c.DBEdit_Einr_ID->Text().isEmpty())
        c.DBEdit_Einr_ID->SetText(QStringLiteral("123456"));
    if (c.CoB_VersStufe->currentIndex() < 0)
        chooseCode(c.CoB_VersStufe, 1);
    chooseCode(c.CoB_Fallart, 1);
    chooseCode(c.CoB_Fachabteilung, 1);
    chooseCode(c.CoB_Dringlich, 2);
    chooseCode(c.CoB_ASA, 2);
    chooseCode(c.CoB_Tracer, 2);
    chooseCode(c.CoB_Verlegung, 2);
    for (const char* yes : {"RG_Herz", "RG_TIVA", "RG_kontroll_Beatm", "RG_Intratrach_LW"})
        c.group(yes)->setItemIndex(1);
    c.DBEdit_AN_DAUER->SetText(QStringLiteral("90"));
    c.DBEdit_Schnitt_Naht->SetText(QStringLiteral("60"));
    c.DBEdit_PUEW_DAUER->SetText(QStringLiteral("30"));
}
