#pragma once

#include <QChar>
#include <QString>

class TMaskeRecord;

// Judgements of typed text: prefix checks for masks without partial mask, and the
// check-and-complete routines for masks with one. None of them shows a message.
//
// Each takes an optional why: on a refusal it tells in a short German text what is expected
// ("Tag 31 gibt es im November nicht", "Höchstens 2160"); it is left alone on acceptance.

struct TMaskBound {
    bool Active = false;
    double Value = 0;
};

bool LeapYear(int year);

// Each passes only when every beginning of the text passes too; the empty text passes.
bool CheckDatePrefix(const QString& text, QChar dateSeparator);
bool CheckTimePrefix(const QString& text, QChar timeSeparator);
bool CheckTimeStampPrefix(const QString& text, QChar timeSeparator, QChar dateSeparator);
bool CheckIntegerPrefix(const QString& text, const TMaskBound& lower, const TMaskBound& upper,
                        QString* why = nullptr);
bool CheckRealPrefix(const QString& text, const TMaskBound& lower, const TMaskBound& upper,
                     QChar decimalSeparator, QString* why = nullptr);

// caret: characters before the typed character (it stands at caret + 1), or -1 for finished
// input. On acceptance result holds the completed text and caret + 1 lies right after the
// completed part; result is left alone for an empty text.
void CompleteDate(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                  QString* why = nullptr);
// Whether a finished date text (the whole text, as the field is left) is made of the date's
// parts in their order: digits and separators only, no empty part before a filled one and
// no three-digit year in a four-digit place. A part missing at the end is fine.
bool CheckFinishedDate(const QString& text, const TMaskeRecord& mask, QString* why = nullptr);
void CompleteTime(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                  QString* why = nullptr);
void CompleteTimeStamp(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted,
                       QString& result, QString* why = nullptr);
// caret: characters up to and including the typed one, or below 0 for finished input (then
// the minimum is enforced too).
void CheckNumber(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                 QString* why = nullptr);
