/*
 * Turns a symbol back into its index in kSymbolAlphabet by arithmetic: 'C' gives 2 + 26 = 28.
 */
#include "common/shared_tables.h"

namespace tavrin {

int symbolValue(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '#') return 62;
  if (c == '$') return 63;
  return -1;
}

}  // namespace tavrin
