// References from the layouts to assets whose layouts live in other files:
// rule-4 references through the type's row of the dispatcher.
#include "database/db_layout.h"

void DB_LoadAssetPtrOfType(void **field, XAssetType type)
{
    if (!*field)
        return;
    if ((unsigned)type >= ASSET_TYPE_COUNT)
        DB_ZoneCorrupt();
    const DbAssetDispatch &row = db_assetDispatch[type];
    // A type that consumes nothing cannot be the target of a reference, and
    // one whose layout is not built yet refuses any non-null field.
    if (row.nothing || !row.load)
        DB_ZoneCorrupt();
    row.load(field);
}
