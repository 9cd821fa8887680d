#pragma once

#include <QStringView>
#include <optional>

// A 32-bit signed integer written as decimal digits with an optional sign and nothing else;
// nothing when the text is empty, has other characters or does not fit.
std::optional<int> parseDecimalInt32(QStringView text);
