#pragma once

namespace envio {

class Field;
struct Column;

// The most characters a value of a field can be typed with: a text field's size, no more than the size the
// server declares for the column it is written to (`declared`, when known), or the digits and sign of the
// widest integer. 0 when a field takes text of any length.
int fieldTextLimit(const Field& field, const Column* declared = nullptr);

} // namespace envio
