#pragma once

class TVELKCostomEdit;

// A date field that takes a date after today (the record may still hold it, but "Abschließen"
// refuses it) says so beside the field when it is left: "Liegt in der Zukunft (heute ist der
// 15.06.2024)". The text stays as typed; a completion told at the same leave keeps its hint.
void hintAtFutureDate(TVELKCostomEdit* edit);
