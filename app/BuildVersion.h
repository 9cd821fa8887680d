#pragma once

#include <QString>

// The build's version as the about box and the configuration tool show it: the project's
// version with the source revision and its date, for example
// "1.0 (Revision 7ee30e8a1c vom 01.02.2025)". Generated at build time.
QString buildVersionText();
