// The decimal separator of the current language. The menus show float values
// with it; the C runtime's own numeric locale plays no part.
#include "core/com_locale.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include "core/dvar.h"

namespace
{
// "loc_language" values that write a decimal comma: french, german, italian,
// spanish, russian, polish, czech.
bool Com_LanguageUsesDecimalComma(int language)
{
    switch (language)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 14:
        return true;
    default:
        return false;
    }
}
} // namespace

char Com_GetLocaleDecimalPoint()
{
    return Com_LanguageUsesDecimalComma(Dvar_GetInt("loc_language")) ? ',' : '.';
}

void Com_FormatFloatForLocale(float value, char *buffer)
{
    snprintf(buffer, COM_FLOAT_TEXT_SIZE, "%.*f", 2, (double)value);
    buffer[COM_FLOAT_TEXT_SIZE - 1] = 0;

    // A process whose C locale writes another radix gets '.' back first, so
    // that the language alone decides.
    const char *runtimePoint = localeconv()->decimal_point;
    if (runtimePoint && runtimePoint[0] && runtimePoint[0] != '.' && !runtimePoint[1])
    {
        char *p = strchr(buffer, runtimePoint[0]);
        if (p)
            *p = '.';
    }

    if (Com_GetLocaleDecimalPoint() == ',')
    {
        char *p = strchr(buffer, '.');
        if (p)
            *p = ',';
    }
}
