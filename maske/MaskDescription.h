#pragma once

#include <QString>

class TMaskeRecord;

// The format of a masked field in words, for screen readers and automation tools that cannot
// see the coloured template: "TT.MM.JJJJ" for a date, "ganze Zahl von 1 bis 2160" for a
// bounded whole number. Empty for no mask and for kinds without a format to tell.
QString describeMaskFormat(const TMaskeRecord* mask);

// Short German texts of what a masked field expects, for a key or a text it refuses. The
// engine's routines fill them in where they refuse; a masked edit shows them next to the
// field.
namespace refusal {
// "Tag 45 gibt es nicht", "Monat 13 gibt es nicht".
QString noSuchDay(long long day);
QString noSuchMonth(long long month);
// "Tag 31 gibt es im November nicht".
QString dayNotInMonth(long long day, long long month);
// "Den 29. Februar gibt es 2011 nicht".
QString noLeapDay(long long year);
// "Stunde 25 gibt es nicht", "Minute 60 gibt es nicht", "Sekunde 60 gibt es nicht".
QString noSuchHour(long long hours);
QString noSuchMinute(long long minutes);
QString noSuchSecond(long long seconds);
// "Höchstens 2160", "Mindestens 1".
QString atMost(double value);
QString atLeast(double value);
// "Das Feld ist voll (TT.MM.JJJJ)".
QString fieldFull(const TMaskeRecord& mask);
// "Höchstens 10 Zeichen".
QString atMostChars(int count);
// "Erwartet: TT.MM.JJJJ", "Erwartet: ganze Zahl von 1 bis 2160".
QString expected(const TMaskeRecord& mask);
// "„a“ passt nicht: TT.MM.JJJJ" for a character the field cannot take at the caret.
QString doesNotFit(QChar c, const TMaskeRecord& mask);
// "„ş“ kann nicht gespeichert werden": a character the program's texts (Windows-1252)
// cannot hold.
QString cannotStore(QChar c);
} // namespace refusal
