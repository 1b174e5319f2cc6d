// u_getIntPropertyValue for the one enumerated property Quorvane asks for, the East Asian width, read the way ICU's
// own uprops.cpp reads it from the compiled-in property vectors. uprops.cpp itself cannot be taken: it reaches into
// case mapping, bidi, normalisation and the script tables, most of ICU's common library. Any other property answers
// 0 here; the Linux build uses the system's whole ICU.
#include "uprops.h"
#include "unicode/uchar.h"

U_CAPI int32_t U_EXPORT2 u_getIntPropertyValue(UChar32 c, UProperty which) {
    if (which == UCHAR_EAST_ASIAN_WIDTH)
        return static_cast<int32_t>((u_getUnicodeProperties(c, 0) & UPROPS_EA_MASK) >> UPROPS_EA_SHIFT);
    return 0;
}
