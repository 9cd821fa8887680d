#pragma once

#include <QString>

class TMaskeRecord;

// The format of a masked field in words, for screen readers and automation tools that cannot
// see the coloured template: "TT.MM.JJJJ" for a date, "ganze Zahl von 1 bis 2160" for a
// bounded whole number. Empty for no mask and for kinds without a format to tell.
QString describeMaskFormat(const TMaskeRecord* mask);
