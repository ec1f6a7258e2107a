// The decimal separator of the current language ("loc_language"), as the
// menus show and accept float values.
#pragma once

enum
{
    COM_FLOAT_TEXT_SIZE = 1024,
};

// ',' for the languages that write a decimal comma, '.' for the others.
char Com_GetLocaleDecimalPoint();

// The value with two decimals and the language's separator, whatever the C
// runtime's own numeric locale is. buffer holds COM_FLOAT_TEXT_SIZE bytes.
void Com_FormatFloatForLocale(float value, char *buffer);
